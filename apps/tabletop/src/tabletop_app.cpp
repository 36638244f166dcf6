/*
 * Implements the application object: it turns launch switches into args, works out and caches the
 * program, base, resource and per-user folders, loads the configuration files from them, writes
 * the log and sends messages on the game socket. InitInstance runs the whole frame in order: crash
 * filter, command line, cipher settings, configuration, chat library, skin, then the modal
 * CTabletopDlg. The order matters because GetUserDir, and through it ReadConfiguration, builds
 * paths from args.myID and args.gameName, so the command line must be parsed first.
 */
#include "tabletop_app.h"

#include "chat.h"
#include "crashdump/crashdump.h"
#include "crypto/login_cipher.h"
#include "dskin.h"
#include "lobby/cipher_config.h"
#include "tabletopdlg.h"
#include "text/ansi.h"

#include <shlobj.h>

#include <cstdarg>
#include <cstdio>

namespace tabletop {
namespace {

// Folder of the running executable, without a trailing separator: C:\Games\x\app.exe gives
// C:\Games\x. If the call fails, n is 0 and the empty path has no separator, so the result is ".".
std::wstring ModuleDir() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    const size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : p.substr(0, slash);
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
// before the bit test; otherwise a missing path would count as a folder.
bool IsFolder(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The base class records the parameter as usual; each switch is then also parsed into the
// LaunchArgs shared with the app.
void CMyCommandLineInfo::ParseParam(const wchar_t* param, bool isSwitch, bool isLast) {
    afx::CCommandLineInfo::ParseParam(param, isSwitch, isLast);
    if (isSwitch && param) ParseLaunchSwitch(param, args_);
}

CTabletopApp::CTabletopApp() : mgr(pa_create_mgr()) {}

// An empty string means "not yet computed"; ModuleDir never returns an empty string, so the module
// path is read only once.
const std::wstring& CTabletopApp::ProgramDir() {
    if (programDir_.empty()) programDir_ = ModuleDir();
    return programDir_;
}

const std::wstring& CTabletopApp::GetBaseDir() {
    if (baseDir_.empty()) baseDir_ = ProgramDir() + L"\\bullrush";
    return baseDir_;
}

const std::wstring& CTabletopApp::GetResourceDir() {
    if (resourceDir_.empty()) resourceDir_ = ProgramDir() + L"\\resource";
    return resourceDir_;
}

// A failure of SHGetFolderPathW still sets userDirDone_, so userDir_ stays empty and later callers
// get an empty path without a retry.
const std::wstring& CTabletopApp::GetUserDir() {
    if (userDirDone_) return userDir_;
    userDirDone_ = true;
    wchar_t local[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local))) return userDir_;
    std::wstring dir = local;
    // CreateDirectoryW makes one level at a time, and its failure on an existing folder is
    // ignored, so each level is created in turn.
    for (const wchar_t* level : {L"\\QNTech", L"\\QNGame", L"\\Profile"}) {
        dir += level;
        ::CreateDirectoryW(dir.c_str(), nullptr);
    }
    // Then one folder per user id and one per game: id 42 and game X end in ...\Profile\42\X.
    dir += L"\\" + std::to_wstring(args.myID);
    ::CreateDirectoryW(dir.c_str(), nullptr);
    dir += L"\\" + args.gameName;
    ::CreateDirectoryW(dir.c_str(), nullptr);
    userDir_ = dir;
    return userDir_;
}

void CTabletopApp::ReadConfiguration() {
    // Platform comes first because the game config needs platform.platIdx; the user settings need
    // GetUserDir, and so need args.
    platform = ReadPlatformIni(ProgramDir() + L"\\PlatForm.ini");
    game = ReadGameConfig(GetBaseDir() + L"\\" + args.gameName + L".cfg", args.gameName, platform.platIdx);
    user = ReadUserSettingsIn(GetUserDir());
    install = ReadInstallSettings(GetBaseDir() + L"\\setting.ini");
}

void CTabletopApp::WriteUserSettings() { WriteUserSettingsIn(GetUserDir(), user); }

void CTabletopApp::SaveLastStart(int x, int y) {
    tabletop::SaveLastStart(GetBaseDir() + L"\\" + args.gameName + L".cfg", args.gameName, x, y);
}

std::wstring CTabletopApp::BuildVersionText() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring first;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    if (size) {
        std::vector<BYTE> data(size);
        if (::GetFileVersionInfoW(path, 0, size, data.data())) {
            std::wstring name = path;
            // Drops the folder, then the extension, so the name is the bare executable name.
            name = name.substr(name.find_last_of(L"\\/") + 1);
            name = name.substr(0, name.find_last_of(L'.'));
            first = L"(" + name + L")|";
            VS_FIXEDFILEINFO* fixed = nullptr;
            UINT len = 0;
            if (::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) && fixed) {
                wchar_t v[64];
                swprintf(v, 64, L"exeVer:%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
                first += v;
            }
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA fa{};
    SYSTEMTIME st{};
    if (::GetFileAttributesExW(path, GetFileExInfoStandard, &fa)) {
        FILETIME local;
        ::FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local);
        ::FileTimeToSystemTime(&local, &st);
    }
    wchar_t modify[64];
    swprintf(modify, 64, L"modify:%d-%d-%d,%02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return first + L"|" + modify + L"|updVer:" + game.version;
}

std::u16string CTabletopApp::DecipherPassword() const { return tabletop::DecipherPassword(args.password); }

void CTabletopApp::Log(const std::string& line, bool always) {
    if (log && (always || Logging())) LogAnsi(text::to_ansi(text::from_utf8(line)).c_str());
}

void CTabletopApp::Logf(bool always, const char* format, ...) {
    if (!log || !(always || Logging())) return;
    // Sized to the whole line: it may carry server texts of any length.
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    // A null buffer makes vsnprintf return only the length. That call uses up ap, so the copy
    // `again` does the real formatting.
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The size passed counts the terminator; std::string keeps room for one past size(). A format
    // error (n < 0) logs an empty line.
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    Log(line, true);
}

void CTabletopApp::LogAnsi(const char* line) {
    if (log && line) log_write(log, line, 2, LOG_STAMP);
}

void CTabletopApp::send_game_cmd(const protocol::CMD_base& message) {
    if (!socket) return;
    if (message.kind == protocol::MSG_KIND_GAME) {
        // The serial rises before the send, so the first in-game message carries 1; other kinds do
        // not touch it.
        ++sendSerial;
        Logf(true, " --------- 发送报文包序列号：nSendSeq = %u", sendSerial);
        socket->Send(message, &sendSerial);
    } else {
        socket->Send(message);
    }
}

bool CTabletopApp::InitInstance() {
    InstallCrashDumpFilter();
    CMyCommandLineInfo info(args);
    ParseCommandLine(info);
    // No log yet: the lobby logs a refusal of the same file.
    lobby::LoadCipherSettings(ProgramDir() + L"\\LobbyDate\\lobby.cfg");
    ReadConfiguration();

    const std::wstring res = GetResourceDir();
    chat_set_image_path((res + L"\\images.velp").c_str());
    chat_init_quick_msg((res + L"\\quickmsg.cfg").c_str());
    chat_init_emotion((res + L"\\emotion.cfg").c_str());
    chat_set_bgcolor((GetBaseDir() + L"\\chat.ini").c_str());

    const std::wstring skin = GetBaseDir() + L"\\skin";
    // The "skin" folder takes priority; when it is not a directory, the other skin folder is
    // loaded. The temporary path lives until the call ends.
    dsLoadSkin(IsFolder(skin) ? skin.c_str() : (GetBaseDir() + L"\\tabletopskin").c_str(), 0);

    CTabletopDlg dlg;
    afx::SetMainWnd(&dlg);
    // Blocks until the table dialog ends.
    dlg.DoModal();
    afx::SetMainWnd(nullptr);
    dsExitSkin();
    return false;
}

// Returns a pointer into path just after the last '/' or '\', so nothing is copied: "a/b\c.cpp"
// gives "c.cpp", and a path without separators comes back whole.
const char* SourceName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

namespace {

// Shared by the install step and the filter; Start sets the crash folder before the filter can
// ever run.
crashdump::Writer g_dumps;

}  // namespace

void InstallCrashDumpFilter() {
    // Absolute: the current folder may be anywhere.
    g_dumps.Start(theApp().GetBaseDir() + L"\\crash");
    ::SetUnhandledExceptionFilter(&CrashDumpFilter);
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* info) {
    // Returning EXCEPTION_EXECUTE_HANDLER from the unhandled-exception filter makes the system end
    // the process once the dump is written.
    crashdump::WriteAndReport(g_dumps, L"tabletop_", info);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace tabletop
