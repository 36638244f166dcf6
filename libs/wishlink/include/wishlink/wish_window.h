// Finding the wish program's main window and sending records over the link.
// Everything runs on the caller's UI thread; nothing here sleeps.
#pragma once

#include "wishlink/link_records.h"

#include <windows.h>

#include <optional>
#include <span>

// The title of the wish program's main window.
constexpr wchar_t kWishWindowTitle[] = L"GranterMainWnd";

// The lobby looks once at once and then up to this many more times, one
// interval apart (from a timer, not by sleeping).
constexpr int kFindWishRetries = 7;
constexpr UINT kFindWishIntervalMs = 1000;

// How long a record may take before the sender gives up on a hung peer.
constexpr UINT kWishSendTimeoutMs = 5000;

// The first top-level window titled "GranterMainWnd" created by the given
// process and thread, or null.
HWND FindWishWindowOnce(DWORD processId, DWORD threadId);
// The same, for the callers that want the name of the interface.
inline HWND FindWishWindow(DWORD processId, DWORD threadId) { return FindWishWindowOnce(processId, threadId); }

// Sends one record with WM_COPYDATA, wParam = sender; gives up after the
// time-out when the receiver hangs. False when nothing was delivered (no
// target, the target is gone or hung); `result` gets the receiver's answer.
// The payload belongs to the caller.
bool SendWishRecord(HWND target, HWND sender, std::uint32_t code, std::span<const std::uint8_t> payload,
                    UINT timeoutMs = kWishSendTimeoutMs, LRESULT* result = nullptr);

// The lobby's sender: every lobby-to-wish record goes through it.
inline bool SendToWishProgram(HWND wishWindow, HWND lobbyWindow, std::uint32_t code,
                              std::span<const std::uint8_t> payload) {
    return SendWishRecord(wishWindow, lobbyWindow, code, payload);
}

// The payload of a received record; none when it claims bytes it does not carry.
std::optional<std::span<const std::uint8_t>> CopyDataBytes(const COPYDATASTRUCT& data);
