// Pages served over HTTP on a loopback port from a folder of their own, for
// the tests of the page controls; the folder goes with the object.
#pragma once

#include "http_server.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

class PageSite {
public:
    explicit PageSite(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::GetCurrentProcessId()))),
          http_(log_) {
        std::filesystem::create_directories(root_);
    }
    ~PageSite() {
        http_.Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    PageSite(const PageSite&) = delete;
    PageSite& operator=(const PageSite&) = delete;

    void Write(const std::string& file, const std::string& bytes) {
        std::ofstream(root_ / file, std::ios::binary) << bytes;
    }
    // Starts serving; the reason when it cannot.
    std::string Open() {
        std::string error;
        return http_.Open({"127.0.0.1", 0}, root_, &error) ? std::string() : "no page site: " + error;
    }
    std::wstring Url(const std::wstring& file) const {
        return L"http://127.0.0.1:" + std::to_wstring(http_.Port()) + L"/" + file;
    }

private:
    class QuietLog final : public platform::LogSink {
    public:
        void Line(const std::string&) override {}
    };

    std::filesystem::path root_;
    QuietLog log_;
    platform::HttpServer http_;
};
