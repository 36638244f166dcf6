// A small HTTP client: one GET at a time, blocking the calling thread, with
// time-outs, the status code, and the body to memory or to a file.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace afx {

struct UrlParts {
    bool secure = false;       // https
    std::wstring host;
    unsigned short port = 0;   // 80 or 443 unless the address names one
    std::wstring path;         // from the first "/" on, without the query ("/" when none)
    std::wstring query;        // from "?" on, or empty
};

// Splits an http or https address; false for anything else.
bool SplitUrl(const std::wstring& url, UrlParts& parts);

// Ends a request from another thread at its next step: nothing more is
// sent, read or written, and no file is put in place; the request fails
// with ERROR_WINHTTP_OPERATION_CANCELLED. A step already waiting ends at its
// time-out (the handle is not closed under it: its value could meanwhile
// name another request's).
class HttpCancel {
public:
    void Cancel() { cancelled_.store(true, std::memory_order_release); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

struct HttpOptions {
    DWORD timeoutMs = 10000;               // each of connecting, sending, receiving (names resolve with the system's limits)
    size_t maxBodyBytes = 16u << 20;       // a longer body fails the request
    const HttpCancel* cancel = nullptr;    // not owned; outlives the request
};

struct HttpResponse {
    DWORD error = 0;       // 0 when a response arrived, else the failure (ERROR_WINHTTP_*, ERROR_INVALID_PARAMETER for a bad address)
    int status = 0;        // the HTTP status, 0 without a response
    std::string body;      // the body (HttpGet) or empty (HttpGetToFile)
    std::wstring path;     // the address path that was asked for
    bool ok() const { return error == 0; }
};

// GET with redirects followed; the body is kept in memory.
HttpResponse HttpGet(const std::wstring& url, const HttpOptions& options = {});

// GET; on status 200 the body replaces the file (written beside it first,
// so a failed download never leaves a partial file). Other statuses leave
// the file as it was.
HttpResponse HttpGetToFile(const std::wstring& url, const std::wstring& file, const HttpOptions& options = {});

}  // namespace afx
