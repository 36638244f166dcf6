// The lobby's installation files: custom.ini (the installer's name and the
// source id cut out of it), platform.ini (sources to platforms) and
// LobbyDate\lobby.cfg (portal id, web addresses, titles, switches), with
// the base section "Lobby" and the override section of this installation's
// platform. Plain logic over ProfileReader, so any text can be tested.
#pragma once

#include "lobby/profile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lobby {

constexpr std::size_t kProfileText = 255;  // characters read of most texts
constexpr std::size_t kGroupImgText = 519;
constexpr std::int32_t kDefaultPortalId = 2000;
constexpr std::int32_t kDefaultNavigateButtons = 1234567;
// PlatCnt beyond this is read as this many entries and sections.
constexpr std::int32_t kMaxPlatforms = 1000;

// The platform's web site in the built-in defaults.
inline constexpr char16_t kPlatformHost[] = u"www.corvalo.cn";

// custom.ini [main] setupfilename, trimmed; an ".exe" name is cut before its first ".".
std::u16string ReadCustomIni(const ProfileReader& customIni);
// The number between the last "S" (else "s") and the last "D" (else "d")
// of the installer name; 1 when there is no such pair with text between.
std::int32_t SourceIdFrom(std::u16string_view installerName);

struct PlatformInfo {
    std::int32_t platCnt = 0;
    std::map<std::int32_t, std::u16string> platformOf;  // source -> platform text
    std::vector<std::int32_t> sources;                  // file order, no duplicates
    bool ownSource = false;                              // never cleared once set
    // The number the source's platform text begins with; 0 without an entry.
    std::int32_t PlatformOf(std::int32_t sourceId) const;
};
void ReadPlatformIni(const ProfileReader& platformIni, std::int32_t sourceId, PlatformInfo& out);

// Every value of lobby.cfg. Texts are UTF-16.
struct LobbyCfg {
    std::int32_t portalId = kDefaultPortalId;
    std::u16string urlHome, urlGetPwd, urlRegister, urlMyInfo, urlAdd, urlExchange, urlModifyInfo, urlGM,
        urlLunTan, urlMFS, urlJump, urlWenjuan, urlPrizeSearch, urlGameHelp, urlCltLgn, urlRight, urlPopu,
        urlPrepaid, urlMyMatch, urlRealName, urlTgfh, urlLoginAd, urlUpdate, urlUpdateFtp;
    std::u16string platformTitle, mainFrameName, msgWelcome, rankInfo, groupImgStr;
    std::int32_t showNavigateBtn = kDefaultNavigateButtons;
    std::int32_t logoIdx = 0;
    std::map<std::int32_t, std::u16string> webLogin;      // UrlNetLogin; 0 = base section
    std::map<std::int32_t, std::u16string> webLoginName;  // NetNameShow; 0 = base section
    std::vector<std::int32_t> groups;                     // only ever appended to
};

// Reads lobby.cfg into cfg (values are overwritten, maps keep old entries,
// the group list grows). `log` gets the narrow line written when the
// platform count is below 2; it may be empty.
void ReadLobbyCfg(const ProfileReader& lobbyCfg, const PlatformInfo& platforms, std::int32_t sourceId,
                  LobbyCfg& cfg, const std::function<void(const std::string&)>& log = {});

// Appends the comma-separated numbers of a GroupImgStr text.
void ParseGroupList(std::u16string_view text, std::vector<std::int32_t>& groups);

// Decimal text, "-" for negative values.
std::u16string Int64ToText(std::int64_t value);
std::u16string IntToText(std::int32_t value);

}  // namespace lobby
