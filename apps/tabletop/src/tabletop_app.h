// CTabletopApp: the table frame's application object and the store of its
// run state (command line, configuration, folders, login and match state).
// Everything but the socket callbacks reads and writes it on the UI thread.
#pragma once

#include "afx/app.h"
#include "config.h"
#include "game_socket.h"
#include "launch_args.h"
#include "log.h"
#include "protocol/player_info.h"
#include "protocol/player_records.h"
#include "zorv_mem.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tabletop {

class CMyCommandLineInfo final : public afx::CCommandLineInfo {
public:
    explicit CMyCommandLineInfo(LaunchArgs& args) : args_(args) {}
    void ParseParam(const wchar_t* param, bool isSwitch, bool isLast) override;

private:
    LaunchArgs& args_;
};

class CTabletopApp final : public afx::CWinApp {
public:
    CTabletopApp();

    bool InitInstance() override;

    // Folders, each computed once.
    const std::wstring& ProgramDir();
    const std::wstring& GetBaseDir();
    const std::wstring& GetResourceDir();
    const std::wstring& GetUserDir();

    void ReadConfiguration();
    void WriteUserSettings();
    void SaveLastStart(int x, int y);
    std::wstring BuildVersionText();
    // The password from its cipher text, on each use.
    std::u16string DecipherPassword() const;

    // Logging: level 2, stamped; `always` lines whatever logwrite says. The
    // texts are UTF-8 here; the log holds every line in the ANSI code page.
    void Log(const std::string& line, bool always = false);
    void Logf(bool always, const char* format, ...);
    // A line already in the ANSI code page (the plug-in's).
    void LogAnsi(const char* line);
    bool Logging() const { return install.logwrite == 1; }

    // Sends one message on the game connection; in-game messages (kind
    // 4105) get the next send serial.
    void send_game_cmd(const protocol::CMD_base& message);

    LaunchArgs args;
    PlatformConfig platform;
    GameConfig game;
    UserSettings user;
    InstallSettings install;

    pa_mgr mgr = 0;
    log_handle log = nullptr;
    log_device* logFile = nullptr;
    std::unique_ptr<game_socket> socket;

    // Login.
    std::int32_t loginToken = 0;
    protocol::PlayerInfo me;
    std::string myNickAnsi;
    bool pluginReady = false;
    bool disconnected = false;
    std::uint32_t sendSerial = 0;
    std::uint32_t recvSerial = 0;

    // Match state.
    int runType = 0;
    int myseatid = -1;
    std::int32_t matchMode = 0;
    std::int64_t planId = 0;
    std::int32_t tableNo = 0;
    std::map<std::int64_t, std::u16string> m_matchplayer_info;
    std::vector<protocol::PlayerData> m_player_list;
    std::array<protocol::PlayerData, 7> seats{};  // index = seat 1 to 6
    std::array<std::int64_t, 6> healthByView{};   // index = view seat, 0 = own
    bool awardReceived = false;
    int tableState = -1;
    bool stageStarted = false;
    std::int32_t carryPercent = 25;
    std::u16string matchName;
    std::int32_t baseInForce = 0;
    bool preliminary = false;
    int endingCounter = 0;
    std::int32_t stageCutOff = 0;
    std::u16string stageName;
    int tableRank = 0;

private:
    std::wstring programDir_, baseDir_, resourceDir_, userDir_;
    bool userDirDone_ = false;
};

CTabletopApp& theApp();

// The file name of a source path (the lines that end "【%s %d】" name the
// place that wrote them).
const char* SourceName(const char* path);
#define TABLETOP_HERE ::tabletop::SourceName(__FILE__), __LINE__

// Prepares what a crash dump needs and installs CrashDumpFilter as the
// process's unhandled-exception filter.
void InstallCrashDumpFilter();
// Writes a dump (threads, stacks, modules: no heap) to the crash folder of
// the frame, then lets the process end.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* info);

}  // namespace tabletop
