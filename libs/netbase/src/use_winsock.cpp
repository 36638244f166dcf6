/*
 * Starts Winsock 2.2 for the object's lifetime and ends it in the destructor.
 */
#include "netbase/use_winsock.h"

#include "netbase/exception.h"

#include <winsock2.h>

namespace netbase {

use_winsock::use_winsock() {
    WSADATA data{};
    const int rc = WSAStartup(MAKEWORD(2, 2), &data);
    if (rc != 0) throw win_exception("use_winsock::use_winsock()::WSAStartup()", rc);
    // A start that succeeded with an older version is undone before throwing, so every WSAStartup
    // stays paired with one WSACleanup.
    if (LOBYTE(data.wVersion) < 2 || (LOBYTE(data.wVersion) == 2 && HIBYTE(data.wVersion) < 2)) {
        WSACleanup();
        throw win_exception("use_winsock::use_winsock()::WSAStartup()", WSAVERNOTSUPPORTED);
    }
}

use_winsock::~use_winsock() { WSACleanup(); }

}  // namespace netbase
