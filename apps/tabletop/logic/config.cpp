/*
 * Reads and writes the table frame's profile files through the Windows private-profile calls.
 * ProfileText is the one read primitive; ProfileInt layers a sentinel fallback on it to tell a
 * missing key from a present one and parses with ReadDecimal32. ReadGameConfig reads the game's
 * section, then overlays the non-empty URLs of a platform section named by the game plus the
 * platform index. Readers start from the struct defaults, which stand wherever a key is missing;
 * the user settings are written back as "1"/"0" flags.
 */
#include "config.h"

#include "launch_args.h"
#include "lobby/config.h"

#include <algorithm>
#include <cwctype>

namespace tabletop {
namespace {

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && std::iswspace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// In the base pass (onlyNonEmpty false) an empty or blank value sets the URL to "about:blank"; in
// the overlay pass an empty value keeps what the base pass read. Profile key lookups ignore case,
// so the lower-case "urlGameMagic" matches either spelling.
void ReadUrls(const std::wstring& file, const std::wstring& section, GameConfig& c, bool onlyNonEmpty) {
    struct Key {
        const wchar_t* name;
        std::wstring* value;
    } keys[] = {{L"UrlGameRule", &c.urlGameRule},
                {L"urlGameMagic", &c.urlGameMagic},
                {L"UrlJump", &c.urlJump},
                {L"UrlMyInfo", &c.urlMyInfo}};
    for (const Key& k : keys) {
        const std::wstring v = Trim(ProfileText(file, section.c_str(), k.name));
        if (!v.empty()) *k.value = v;
        else if (!onlyNonEmpty) *k.value = L"about:blank";
    }
}

}  // namespace

std::wstring ProfileText(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* fallback) {
    wchar_t buf[256] = {};
    ::GetPrivateProfileStringW(section, key, fallback, buf, 256, file.c_str());
    return buf;
}

int ProfileInt(const std::wstring& file, const wchar_t* section, const wchar_t* key, int fallback) {
    // The "\x01" fallback marks a missing key. A present value that does not start with a number
    // reads as 0 rather than the fallback: "abc" gives 0, " 12x" gives 12.
    const std::wstring v = ProfileText(file, section, key, L"\x01");
    if (v == L"\x01") return fallback;
    return ReadDecimal32(v);
}

PlatformConfig ReadPlatformIni(const std::wstring& file) {
    PlatformConfig c;
    c.platIdx = ProfileInt(file, L"platform", L"PlatIdx", 1);
    // A negative index falls back to 1; zero is kept.
    if (c.platIdx < 0) c.platIdx = 1;
    const int count = ProfileInt(file, L"platform", L"PlatCnt", 0);
    // A negative count reads nothing, and the count is capped at lobby::kMaxPlatforms.
    for (int i = 0; i < std::min(count, lobby::kMaxPlatforms); ++i) {
        const std::wstring key = L"SrcToPlat" + std::to_wstring(i);
        const std::wstring v = ProfileText(file, L"platform", key.c_str());
        const size_t comma = v.find(L',');
        // "3,abc" maps 3 to "abc"; a value without a comma, including a missing key's empty text,
        // goes to index 0, and a later entry replaces an earlier one with the same index.
        if (comma == std::wstring::npos) c.srcToPlat[0] = v;
        else c.srcToPlat[ReadDecimal32(v.substr(0, comma))] = v.substr(comma + 1);
    }
    return c;
}

GameConfig ReadGameConfig(const std::wstring& file, const std::wstring& game, int platIdx) {
    GameConfig c;
    c.version = ProfileText(file, game.c_str(), L"version");
    ReadUrls(file, game, c, false);
    // Negative coordinates are clamped to 0.
    c.lastStartX = std::max(0, ProfileInt(file, game.c_str(), L"LastStartX", 0));
    c.lastStartY = std::max(0, ProfileInt(file, game.c_str(), L"LastStartY", 0));
    // With the game "bullrush" and platIdx 2 the overlay section is "bullrush2"; an index of 0 or
    // less skips the overlay.
    if (platIdx > 0) ReadUrls(file, game + std::to_wstring(platIdx), c, true);
    return c;
}

UserSettings ReadUserSettings(const std::wstring& file) {
    UserSettings s;
    s.enableSound = ProfileInt(file, L"Setting", L"EnableSound", 1);
    // With sound disabled, music and effects are forced off without being read.
    s.playMusic = s.enableSound ? ProfileInt(file, L"Setting", L"PlayMusic", 1) : 0;
    s.gameSnd = s.enableSound ? ProfileInt(file, L"Setting", L"GameSnd", 1) : 0;
    s.flashRemind = ProfileInt(file, L"Setting", L"FlashRemind", 1);
    s.ctrlMode = ProfileInt(file, L"Setting", L"CtrlMode", 0);
    s.maximized = ProfileInt(file, L"Setting", L"Maximized", 0);
    return s;
}

UserSettings ReadUserSettingsIn(const std::wstring& userDir) {
    return userDir.empty() ? UserSettings{} : ReadUserSettings(userDir + L"\\setting.ini");
}

InstallSettings ReadInstallSettings(const std::wstring& file) {
    InstallSettings s;
    s.autoConnect = ProfileInt(file, L"Setting", L"autoConnect", 1);
    s.logwrite = ProfileInt(file, L"Setting", L"logwrite", 0);
    s.heartbeat = ProfileInt(file, L"Setting", L"heartbeat", 1);
    s.requestconnect = ProfileInt(file, L"Setting", L"requestconnect", 1);
    s.newprocess = ProfileInt(file, L"Setting", L"newprocess", 0);
    return s;
}

bool WriteUserSettings(const std::wstring& file, const UserSettings& s) {
    // Any nonzero value is written as "1".
    const auto flag = [](int v) { return v ? L"1" : L"0"; };
    bool ok = true;
    // &= does not short-circuit, so every key is attempted even after one write fails; the result
    // is true only if all of them succeed.
    ok &= ::WritePrivateProfileStringW(L"Setting", L"EnableSound", flag(s.enableSound), file.c_str()) != FALSE;
    ok &= ::WritePrivateProfileStringW(L"Setting", L"PlayMusic", flag(s.playMusic), file.c_str()) != FALSE;
    ok &= ::WritePrivateProfileStringW(L"Setting", L"GameSnd", flag(s.gameSnd), file.c_str()) != FALSE;
    ok &= ::WritePrivateProfileStringW(L"Setting", L"FlashRemind", flag(s.flashRemind), file.c_str()) != FALSE;
    ok &= ::WritePrivateProfileStringW(L"Setting", L"CtrlMode", std::to_wstring(s.ctrlMode).c_str(), file.c_str()) != FALSE;
    ok &= ::WritePrivateProfileStringW(L"Setting", L"Maximized", flag(s.maximized), file.c_str()) != FALSE;
    return ok;
}

bool WriteUserSettingsIn(const std::wstring& userDir, const UserSettings& s) {
    return !userDir.empty() && WriteUserSettings(userDir + L"\\setting.ini", s);
}

bool SaveLastStart(const std::wstring& file, const std::wstring& game, int x, int y) {
    // && stops after a failed first write, leaving LastStartY unwritten.
    return ::WritePrivateProfileStringW(game.c_str(), L"LastStartX", std::to_wstring(x).c_str(), file.c_str()) &&
           ::WritePrivateProfileStringW(game.c_str(), L"LastStartY", std::to_wstring(y).c_str(), file.c_str());
}

bool IsWebAddress(const std::wstring& url) {
    const auto starts = [&](const wchar_t* p) { return _wcsnicmp(url.c_str(), p, wcslen(p)) == 0; };
    return (starts(L"http://") && url.size() > 7) || (starts(L"https://") && url.size() > 8);
}

}  // namespace tabletop
