// The lobby's own window messages, all to the main window unless noted.
#pragma once

#include <windows.h>

constexpr UINT WM_MATCH_SIGNUP = 0x1788;
constexpr UINT WM_SHOW_WEB_LOGIN = 0x1789;
constexpr UINT WM_MATCH_DETAILS = 0x178A;
constexpr UINT WM_ACCOUNT_DELETE = 0x178B;  // to the login window
constexpr UINT WM_ACCOUNT_SELECT = 0x178C;  // to the login window
constexpr UINT WM_START_LOGIN = 0x178D;
constexpr UINT WM_RECHARGE = 0x1793;
constexpr UINT WM_PARTNER_LOGIN = 0x1794;
constexpr UINT WM_SALARY = 0x1795;
constexpr UINT WM_LAYOUT_MATCH_TREE = 0x1797;  // games pane, to itself
constexpr UINT WM_LAYOUT_ROOM_LIST = 0x1798;   // games pane, to itself
constexpr UINT WM_ZONE_SELECTED = 0x1799;      // zone list, to the games pane
constexpr UINT WM_MATCH_OPER = 0x179B;
constexpr UINT WM_OPEN_WEB_LINK = 0x179C;      // wParam: the web page kind
constexpr UINT WM_WEB_LOGIN_TEXT = 0x179E;     // to the login window
constexpr UINT WM_WEB_COMMAND = 0x179F;
constexpr UINT WM_GUIDE_FINISHED = 0x17A0;
constexpr UINT WM_SOCKET_CONNECTED = 0x180E;
constexpr UINT WM_SOCKET_DISCONNECTED = 0x1810;
constexpr UINT WM_SOCKET_MESSAGE = 0x1811;
constexpr UINT WM_WEALTH_SOCK_CONNECTED = 0x1812;
constexpr UINT WM_WEALTH_SOCK_DISCONNECTED = 0x1813;
constexpr UINT WM_MATCH_SOCK_CONNECTED = 0x1814;
constexpr UINT WM_MATCH_SOCK_DISCONNECTED = 0x1815;
constexpr UINT WM_WISH_SHOW_AWARD = 0x181E;
constexpr UINT WM_GUEST_LIMIT = 0x181F;
constexpr UINT WM_QUICK_SIGNUP = 0x1851;
