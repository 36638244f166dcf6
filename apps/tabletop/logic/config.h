// The table frame's configuration files (profile-string format): the
// platform file, the game's .cfg, the per-user and installation settings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace tabletop {

struct UserSettings {
    int enableSound = 1;
    int playMusic = 1;
    int gameSnd = 1;
    int flashRemind = 1;
    int ctrlMode = 0;
    int maximized = 0;
};

struct InstallSettings {
    int autoConnect = 1;
    int logwrite = 0;
    int heartbeat = 1;
    int requestconnect = 1;
    int newprocess = 0;
};

struct GameConfig {
    std::wstring version;
    std::wstring urlGameRule = L"about:blank";
    std::wstring urlGameMagic = L"about:blank";
    std::wstring urlJump = L"about:blank";
    std::wstring urlMyInfo = L"about:blank";
    int lastStartX = 0;
    int lastStartY = 0;
};

struct PlatformConfig {
    int platIdx = 1;
    std::map<int, std::wstring> srcToPlat;
};

std::wstring ProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                         const wchar_t* fallback = L"");
int ProfileInt(const std::wstring& file, const wchar_t* section, const wchar_t* key, int fallback);

PlatformConfig ReadPlatformIni(const std::wstring& file);
GameConfig ReadGameConfig(const std::wstring& file, const std::wstring& gameName, int platIdx);
UserSettings ReadUserSettings(const std::wstring& file);
// The per-user settings of a user folder ("setting.ini" in it); the
// defaults without one.
UserSettings ReadUserSettingsIn(const std::wstring& userDir);
InstallSettings ReadInstallSettings(const std::wstring& file);
bool WriteUserSettings(const std::wstring& file, const UserSettings& s);
// False, writing nothing, without a user folder.
bool WriteUserSettingsIn(const std::wstring& userDir, const UserSettings& s);
bool SaveLastStart(const std::wstring& file, const std::wstring& gameName, int x, int y);

// Only web pages are handed to the shell.
bool IsWebAddress(const std::wstring& url);

}  // namespace tabletop
