/*
 * Finds the wish program's main window and moves records over WM_COPYDATA. FindWishWindowOnce
 * hands a Search through the lParam of EnumWindows, and the callback fills `found` and stops at
 * the first match. SendWishRecord wraps the payload in a COPYDATASTRUCT and waits no longer than
 * the time-out. CopyDataBytes turns a received structure back into a span.
 */
#include "wishlink/wish_window.h"

#include <cwchar>

namespace {

struct Search {
    DWORD processId;
    DWORD threadId;
    HWND found;
};

BOOL CALLBACK OnTopWindow(HWND hwnd, LPARAM lParam) {
    auto& s = *reinterpret_cast<Search*>(lParam);
    wchar_t title[32] = {};
    // The 32-character buffer holds the 14-character title. A longer title is cut to 31 characters
    // and still fails the comparison, and an untitled window returns 0 and is skipped.
    if (::GetWindowTextW(hwnd, title, 32) <= 0 || std::wcscmp(title, kWishWindowTitle) != 0) return TRUE;
    DWORD processId = 0;
    const DWORD threadId = ::GetWindowThreadProcessId(hwnd, &processId);
    // Process and thread must both match, so a window with the same title in another process or on
    // another thread is passed over.
    if (processId != s.processId || threadId != s.threadId) return TRUE;
    s.found = hwnd;
    // FALSE ends the enumeration at the first match; EnumWindows then returns FALSE, and that is
    // ignored.
    return FALSE;
}

}  // namespace

HWND FindWishWindowOnce(DWORD processId, DWORD threadId) {
    Search s{processId, threadId, nullptr};
    ::EnumWindows(&OnTopWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool SendWishRecord(HWND target, HWND sender, std::uint32_t code, std::span<const std::uint8_t> payload,
                    UINT timeoutMs, LRESULT* result) {
    if (!target || !::IsWindow(target)) return false;
    COPYDATASTRUCT data{};
    data.dwData = code;
    data.cbData = DWORD(payload.size());
    // An empty payload goes out as a null pointer with zero bytes.
    data.lpData = payload.empty() ? nullptr : const_cast<std::uint8_t*>(payload.data());
    DWORD_PTR answer = 0;
    // SMTO_ABORTIFHUNG makes it return at once for a hung receiver; otherwise it waits up to
    // timeoutMs, and it returns zero when it fails or times out.
    const bool delivered = ::SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_NORMAL,
                                                 timeoutMs, &answer) != 0;
    if (result) *result = delivered ? LRESULT(answer) : 0;
    return delivered;
}

std::optional<std::span<const std::uint8_t>> CopyDataBytes(const COPYDATASTRUCT& data) {
    // Zero bytes give an empty span whatever lpData holds; a nonzero count with a null pointer is
    // refused.
    if (data.cbData == 0) return std::span<const std::uint8_t>();
    if (!data.lpData) return std::nullopt;
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.lpData), data.cbData);
}
