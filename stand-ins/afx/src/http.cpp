/*
 * Downloads a URL with an HTTP GET through WinHTTP, either into a string or into a file. Both
 * public calls share Fetch, which splits the URL, opens session, connection and request handles,
 * sends, reads the status and then streams the body in 4 KB blocks to a Sink. The sink's begin
 * callback sees the status, and its write callback takes each block. Fetch checks the caller's
 * cancel object between steps and enforces a body size limit, and every failure is returned as a
 * code in the response. HttpGetToFile writes into a .part file and renames it over the target only
 * when everything succeeded.
 */
#include "afx/http.h"

#include <winsock2.h>
#include <winhttp.h>

#include <functional>
#include <vector>

namespace afx {

namespace {

// Owns one WinHTTP handle and closes it when destroyed; copying is disabled so no handle is closed
// twice.
class Handle {
public:
    explicit Handle(HINTERNET h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_) ::WinHttpCloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator HINTERNET() const { return h_; }

private:
    HINTERNET h_;
};

// The failure of the last call; a socket time-out is reported as the
// client's own time-out, whichever layer noticed it.
DWORD LastError() {
    const DWORD error = ::GetLastError();
    if (error == WSAETIMEDOUT) return ERROR_WINHTTP_TIMEOUT;
    // A zero code is replaced by a generic internal error, so a failure never leaves error at 0.
    return error ? error : ERROR_WINHTTP_INTERNAL_ERROR;
}

// Where a body goes: Begin learns the status before the first block; Write
// takes each block. Either returns false to stop with ERROR_WRITE_FAULT.
struct Sink {
    std::function<bool(int status)> begin;
    std::function<bool(const char* data, size_t size)> write;
};

// No cancel object means the request is never cancelled.
bool Cancelled(const HttpOptions& options) { return options.cancel && options.cancel->Cancelled(); }

// The failure of a step: the cancel when it came meanwhile.
DWORD StepError(const HttpOptions& options) {
    return Cancelled(options) ? static_cast<DWORD>(ERROR_WINHTTP_OPERATION_CANCELLED) : LastError();
}

// Each failure sets response.error and returns at once; the status is filled in once headers
// arrive, so a failure while reading the body carries both.
HttpResponse Fetch(const std::wstring& url, const HttpOptions& options, const Sink& sink) {
    HttpResponse response;
    if (Cancelled(options)) {
        response.error = ERROR_WINHTTP_OPERATION_CANCELLED;
        return response;
    }
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        response.error = ERROR_INVALID_PARAMETER;
        return response;
    }
    // The path is recorded before any network step, so even a failed response reports it.
    response.path = parts.path;
    // No proxy is used: the request goes straight to the host.
    Handle session(::WinHttpOpen(L"afx", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        response.error = LastError();
        return response;
    }
    // The same limit in milliseconds is used for connect, send and receive.
    const int timeout = static_cast<int>(options.timeoutMs);
    // Names are resolved on this thread with the system's own limits (the
    // platform's default): Wine resolves under a time-out on a thread pool
    // whose thread stays behind the request and, ending as the process
    // ends, can hang its end.
    const int resolve = 0;
    ::WinHttpSetTimeouts(session, resolve, timeout, timeout, timeout);
    // When the connect fails, request stays null and the check below reports the error; the
    // handles close in reverse order, request first.
    Handle connection(::WinHttpConnect(session, parts.host.c_str(), parts.port, 0));
    // WinHttpOpenRequest takes path and query as one object name, so path /a and query ?b=1 give
    // /a?b=1.
    const std::wstring object = parts.path + parts.query;
    Handle request(connection ? ::WinHttpOpenRequest(connection, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                     WINHTTP_DEFAULT_ACCEPT_TYPES, parts.secure ? WINHTTP_FLAG_SECURE : 0)
                              : nullptr);
    // Set on the request too: not every implementation passes the session's on.
    if (request) {
        ::WinHttpSetTimeouts(request, resolve, timeout, timeout, timeout);
        DWORD responseTimeout = options.timeoutMs;
        ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
    }
    // The cancel object is checked before sending and again before waiting for the response;
    // StepError reports a cancel ahead of whatever error the step left.
    if (!request || Cancelled(options) ||
        !::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        Cancelled(options) || !::WinHttpReceiveResponse(request, nullptr)) {
        response.error = StepError(options);
        return response;
    }
    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    // The status is asked for as a number, so status holds 200 directly rather than text.
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                               &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
        response.error = LastError();
        return response;
    }
    response.status = static_cast<int>(status);
    if (Cancelled(options)) {
        response.error = ERROR_WINHTTP_OPERATION_CANCELLED;
        return response;
    }
    // begin runs once, after the status and before any body block.
    if (!sink.begin(response.status)) {
        response.error = ERROR_WRITE_FAULT;
        return response;
    }

    // The limit is checked before a block is written, so the sink never gets bytes past
    // maxBodyBytes; with a limit of 10000, two 4096-byte blocks are written and the third brings
    // total to 12288 and fails.
    std::vector<char> block(4096);
    size_t total = 0;
    for (;;) {
        DWORD read = 0;
        if (Cancelled(options) || !::WinHttpReadData(request, block.data(), static_cast<DWORD>(block.size()), &read)) {
            response.error = StepError(options);
            return response;
        }
        // A read of zero bytes marks the end of the body.
        if (read == 0) break;
        total += read;
        if (total > options.maxBodyBytes) {
            response.error = ERROR_WINHTTP_HEADER_SIZE_OVERFLOW;
            return response;
        }
        if (!sink.write(block.data(), read)) {
            response.error = ERROR_WRITE_FAULT;
            return response;
        }
    }
    return response;
}

}  // namespace

// Parts is reset first, so it is empty on every false return, and URLs over 8192 characters are
// refused. Nonzero lengths with null buffers make WinHttpCrackUrl point into url, so each piece is
// copied out by its length.
bool SplitUrl(const std::wstring& url, UrlParts& parts) {
    parts = UrlParts{};
    if (url.empty() || url.size() > 8192) return false;
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof(c);
    c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &c)) return false;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (!c.lpszHostName || c.dwHostNameLength == 0) return false;
    parts.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    parts.host.assign(c.lpszHostName, c.dwHostNameLength);
    // The port is the one given in the URL or, when none is given, the scheme's default that the
    // crack fills in.
    parts.port = c.nPort;
    if (c.lpszUrlPath && c.dwUrlPathLength) parts.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
    if (parts.path.empty()) parts.path = L"/";
    if (c.lpszExtraInfo && c.dwExtraInfoLength) parts.query.assign(c.lpszExtraInfo, c.dwExtraInfoLength);
    return true;
}

HttpResponse HttpGet(const std::wstring& url, const HttpOptions& options) {
    std::string body;
    // Every status is accepted, and the body is kept only when the response is ok, so a failure
    // returns no partial body.
    HttpResponse response = Fetch(url, options, {[](int) { return true; }, [&](const char* data, size_t size) {
                                                     body.append(data, size);
                                                     return true;
                                                 }});
    if (response.ok()) response.body = std::move(body);
    return response;
}

HttpResponse HttpGetToFile(const std::wstring& url, const std::wstring& file, const HttpOptions& options) {
    if (file.empty()) {
        HttpResponse refused;
        refused.error = ERROR_INVALID_PARAMETER;
        return refused;
    }
    const std::wstring partial = file + L".part";
    HANDLE out = INVALID_HANDLE_VALUE;
    const Sink sink{
        [&](int status) {
            // Any status but 200 opens no file: the body is still read to its end, the write
            // callback drops it, and the target is left untouched.
            if (status != 200) return true;  // read and dropped
            // CREATE_ALWAYS truncates a .part left from an earlier attempt, and no sharing is
            // allowed while it is written.
            out = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            return out != INVALID_HANDLE_VALUE;
        },
        [&](const char* data, size_t size) {
            if (out == INVALID_HANDLE_VALUE) return true;
            DWORD written = 0;
            // A short write counts as a failure, which Fetch turns into ERROR_WRITE_FAULT.
            return ::WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
        }};
    HttpResponse response = Fetch(url, options, sink);
    // When a file was opened, the flush, a cancel that came during the last steps and the rename
    // are checked in that order, each only while nothing has failed yet. Any failure deletes the
    // .part, so the target is replaced only by a complete body.
    if (out != INVALID_HANDLE_VALUE) {
        const bool flushed = ::FlushFileBuffers(out) != FALSE;
        ::CloseHandle(out);
        if (response.ok() && !flushed) response.error = ERROR_WRITE_FAULT;
        if (response.ok() && Cancelled(options)) response.error = ERROR_WINHTTP_OPERATION_CANCELLED;
        if (response.ok() && !::MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            response.error = LastError();
        }
        if (!response.ok()) ::DeleteFileW(partial.c_str());
    }
    return response;
}

}  // namespace afx
