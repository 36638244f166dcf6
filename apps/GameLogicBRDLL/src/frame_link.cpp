/*
 * Finds the host's main window through the host hooks and sends requests to it synchronously.
 */
#include "frame_link.h"

HWND HostMainWindow() {
    const GameHostHooks* host = FindGameHost();
    return host && host->mainWindow ? host->mainWindow() : nullptr;
}

void RequestFrame(LogicRequest code, LPARAM data) {
    if (HWND frame = HostMainWindow()) SendMessageW(frame, WM_LOGIC_REQUEST, code, data);
}
