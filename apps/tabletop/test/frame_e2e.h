// What the frame's end-to-end tests share: a player's folder with the
// frame, its libraries, its configuration and the test plug-in; the match
// service on a loopback port playing a script; the frame started with the
// lobby's command line; its boxes and panel read through the window driver.
#pragma once

#include "crypto/login_cipher.h"
#include "testkit/frame_panel.h"
#include "match_server.h"
#include "platform/match_service.h"
#include "platform/platform.h"
#include "testkit/child_process.h"
#include "testkit/frame_log.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <winsock2.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

namespace frame_e2e {

namespace fs = std::filesystem;
using platform::MatchScript;
using platform::MatchService;

inline fs::path BinDir() { return testkit::ModuleDir(); }

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The match service on a free loopback port, its lines kept quiet.
class LoopbackServer final : public platform::LogSink {
public:
    explicit LoopbackServer(MatchScript script) : server_(std::move(script), *this) {
        std::string error;
        started_ = server_.Start("127.0.0.1", 0, &error);
    }
    bool Started() const { return started_; }
    std::uint16_t Port() const { return server_.Port(); }
    MatchService& Service() { return server_.Service(); }
    void Line(const std::string&) override {}

private:
    platform::MatchServer server_;
    bool started_ = false;
};

// A player's folder: the frame, its libraries, the test plug-in and the
// game's configuration, made fresh for each test.
class PlayerFolder {
public:
    explicit PlayerFolder(const std::string& name) : dir_(BinDir() / ("tabletop-e2e-" + name)) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path bin = BinDir();
        for (const char* f : {"Tabletop.exe", "chat.dll", "skin.dll", "log.dll", "zorvclt.dll", "zorv_mem.dll",
                              "veleng2d.dll"})
            fs::copy_file(bin / f, dir_ / f);
        fs::copy_file(bin / "test-plugin" / "GameLogicBRDLL.dll", dir_ / "GameLogicBRDLL.dll");
        const fs::path res = bin / "tabletop-resources";
        for (const auto& e : fs::recursive_directory_iterator(res)) {
            const fs::path to = dir_ / fs::relative(e.path(), res);
            if (e.is_directory()) fs::create_directories(to);
            else fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        }
        Setting("logwrite", "1");
    }
    const fs::path& Dir() const { return dir_; }
    void Setting(const char* key, const char* value) {
        WritePrivateProfileStringA("Setting", key, value, (dir_ / "bullrush" / "setting.ini").string().c_str());
    }
    std::string Trace() const { return ReadFile(dir_ / "testplugin.trace"); }
    // The frame's log (its lines in the ANSI code page) as UTF-8.
    std::string Log() const { return testkit::table::FrameLog(dir_); }

private:
    fs::path dir_;
};

// The frame, started as the lobby starts it.
class Frame {
public:
    Frame(const PlayerFolder& folder, std::uint16_t port, const std::u16string& password = u"secret",
          const std::wstring& extra = L"", std::int64_t uid = MatchScript{}.me.id,
          const crypto::CipherSettings& cipher = {})
        : process_(CommandLine(folder, port, password, extra, uid, cipher), folder.Dir().wstring()) {}
    bool Started() const { return process_.Started(); }
    DWORD Pid() const { return process_.Pid(); }
    // The exit code, or STILL_ACTIVE when it did not end within the bound.
    DWORD WaitExit(DWORD boundMs = 15000) { return process_.ExitCode(boundMs); }
    HWND Main() { return wd::WaitForWindow(process_.Pid(), {}, 15000); }

private:
    static std::wstring CommandLine(const PlayerFolder& folder, std::uint16_t port, const std::u16string& password,
                                    const std::wstring& extra, std::int64_t uid, const crypto::CipherSettings& cipher) {
        const std::u16string hex = *crypto::EncryptToHex(password, cipher);
        const std::int32_t ip = platform::AddressWord("127.0.0.1");
        return L"\"" + (folder.Dir() / "Tabletop.exe").wstring() + L"\" /uid:" + std::to_wstring(uid) + L"/pwd:" +
               std::wstring(hex.begin(), hex.end()) + L"/ip:" + std::to_wstring(ip) + L"/port:" + std::to_wstring(port) +
               L"/nettype:1/matchid:7001" + extra + L"/feetype:0/feecnt:0";
    }

    testkit::ChildProcess process_;
};

// A frame of a player's folder against a match script: the settings are
// written, the service started, then the frame.
class Table {
public:
    using Settings = std::initializer_list<std::pair<const char*, const char*>>;
    explicit Table(const std::string& name, MatchScript script = {}, const std::wstring& extra = L"",
                   Settings settings = {})
        : folder(name), server(Configured(folder, settings, std::move(script))), frame(folder, server.Port(), u"secret", extra) {}

    // The frame's main window once it shows; null past the bound.
    HWND Main() { return frame.Main(); }
    MatchService::Seen Seen() { return server.Service().Observed(); }

    PlayerFolder folder;
    LoopbackServer server;
    Frame frame;

private:
    static MatchScript Configured(PlayerFolder& folder, Settings settings, MatchScript script) {
        for (const auto& [key, value] : settings) folder.Setting(key, value);
        return script;
    }
};

// Presses Enter on a box until it has gone (it is found once it has its
// caption, before it takes keys); false past the bound.
inline bool Dismiss(HWND box) {
    return box && wd::WaitUntil([&] {
        wd::PressKey(box, VK_RETURN);
        return wd::WaitUntil([&] { return !::IsWindow(box); }, 500);
    }, 20000);
}

// Confirms a message box of the frame by its caption.
inline bool Confirm(DWORD pid, const wchar_t* caption) { return Dismiss(wd::WaitForWindow(pid, {caption, L""}, 20000)); }

// The text a skinned box of the frame (by its caption) shows, read once it
// shows one, then the box confirmed; empty when no box came or it would not go.
inline std::wstring ConfirmBox(DWORD pid, const wchar_t* caption) {
    HWND box = wd::WaitForWindow(pid, {caption, L""}, 20000);
    if (!box) return L"";
    std::wstring text;
    wd::WaitUntil([&] { return !(text = wd::SeenText(wd::Control(box, 101))).empty(); }, 5000);
    return Dismiss(box) ? text : L"";
}

// A chat line typed into the panel's chat pane and sent with its button.
inline void SendChat(HWND panel, const std::wstring& line) {
    HWND pane = wd::Control(panel, 101);
    wd::SetText(wd::Control(pane, 3002), line);
    wd::Click(wd::Control(pane, 3000));
}

}  // namespace frame_e2e
