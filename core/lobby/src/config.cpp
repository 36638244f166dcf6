/*
 * Builds the lobby's configuration from three profiles. ReadCustomIni gives the setup name, and
 * SourceIdFrom takes the source id from its digits. ReadPlatformIni maps sources to platforms.
 * ReadLobbyCfg then reads the base [Lobby] section. When at least two platforms are listed, it
 * also reads each [LobbyN] web login, and the section of this installation's own platform
 * overrides the base values. ReadLobbyCfg takes the PlatformInfo that ReadPlatformIni filled, so
 * the platform file is read first.
 */
#include "lobby/config.h"

#include "text/ansi.h"

#include <algorithm>

namespace lobby {
namespace {

constexpr std::u16string_view kAboutBlank = u"about:blank";

std::u16string Decimal(std::int64_t value) {
    std::u16string out;
    const bool negative = value < 0;
    // Work with the magnitude as unsigned so that INT64_MIN is exact.
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The do-while writes "0" for zero. For -42, m is 42, the loop gives "2" then "42", and the
    // sign makes "-42".
    do {
        out.insert(out.begin(), char16_t(u'0' + m % 10));
        m /= 10;
    } while (m);
    if (negative) out.insert(out.begin(), u'-');
    return out;
}

// Compares only the last three characters, ASCII case folded; no dot is required.
bool EndsWithExe(std::u16string_view s) {
    if (s.size() < 3) return false;
    s = s.substr(s.size() - 3);
    const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    return lower(s[0]) == u'e' && lower(s[1]) == u'x' && lower(s[2]) == u'e';
}

// An upper-case match wins even when a lower-case one comes later: in "aSbs" this answers 1, not
// 3.
std::size_t LastOf(std::u16string_view s, char16_t upper, char16_t lower) {
    const std::size_t u = s.rfind(upper);
    return u != std::u16string_view::npos ? u : s.rfind(lower);
}

// One text value of the base section with its blank rule.
struct TextKey {
    const char16_t* key;
    std::u16string LobbyCfg::*member;
    const char16_t* blankDefault;  // null: no blank rule
};

std::u16string CltLgnDefault() { return u"http://" + std::u16string(kPlatformHost) + u"/member/LogClientLogin.html"; }
std::u16string PlatformTitleDefault() { return u"Corvalo竞技平台 " + std::u16string(kPlatformHost); }

const std::vector<TextKey>& TextKeys() {
    // Built once on first use. The order here is the order keys are read and overridden.
    static const std::vector<TextKey> keys = {
        {u"UrlHome", &LobbyCfg::urlHome, kAboutBlank.data()},
        {u"UrlGetPwd", &LobbyCfg::urlGetPwd, kAboutBlank.data()},
        {u"UrlRegister", &LobbyCfg::urlRegister, kAboutBlank.data()},
        {u"UrlMyInfo", &LobbyCfg::urlMyInfo, kAboutBlank.data()},
        {u"UrlAdd", &LobbyCfg::urlAdd, kAboutBlank.data()},
        {u"UrlExchange", &LobbyCfg::urlExchange, kAboutBlank.data()},
        {u"UrlModifyInfo", &LobbyCfg::urlModifyInfo, kAboutBlank.data()},
        {u"UrlGM", &LobbyCfg::urlGM, kAboutBlank.data()},
        {u"UrlLunTan", &LobbyCfg::urlLunTan, kAboutBlank.data()},
        {u"UrlMFS", &LobbyCfg::urlMFS, kAboutBlank.data()},
        {u"UrlJump", &LobbyCfg::urlJump, kAboutBlank.data()},
        {u"UrlWenjuan", &LobbyCfg::urlWenjuan, kAboutBlank.data()},
        {u"UrlPrizeSearch", &LobbyCfg::urlPrizeSearch, kAboutBlank.data()},
        {u"UrlGameHelp", &LobbyCfg::urlGameHelp, kAboutBlank.data()},
        {u"UrlCltLgn", &LobbyCfg::urlCltLgn, nullptr},  // own default below
        {u"UrlRight", &LobbyCfg::urlRight, kAboutBlank.data()},
        {u"UrlPopu", &LobbyCfg::urlPopu, kAboutBlank.data()},
        {u"UrlPrepaid", &LobbyCfg::urlPrepaid, kAboutBlank.data()},
        {u"UrlMyMatch", &LobbyCfg::urlMyMatch, kAboutBlank.data()},
        {u"UrlRealName", &LobbyCfg::urlRealName, kAboutBlank.data()},
        {u"UrlTgfh", &LobbyCfg::urlTgfh, kAboutBlank.data()},
        {u"UrlLoginAd", &LobbyCfg::urlLoginAd, kAboutBlank.data()},
        {u"UrlUpdate", &LobbyCfg::urlUpdate, nullptr},
        {u"UrlUpdateFtp", &LobbyCfg::urlUpdateFtp, nullptr},
        {u"PlatformTitle", &LobbyCfg::platformTitle, nullptr},
        {u"MainFrameName", &LobbyCfg::mainFrameName, nullptr},
        {u"MsgWelcome", &LobbyCfg::msgWelcome, nullptr},
        {u"RankInfo", &LobbyCfg::rankInfo, nullptr},
    };
    return keys;
}

// Three keys have computed defaults; the rest use their blank default or stay empty.
std::u16string BaseDefault(const TextKey& k) {
    if (k.member == &LobbyCfg::urlCltLgn) return CltLgnDefault();
    if (k.member == &LobbyCfg::platformTitle) return PlatformTitleDefault();
    if (k.member == &LobbyCfg::mainFrameName) return u"Corvalo竞技";
    return k.blankDefault ? std::u16string(k.blankDefault) : std::u16string();
}

}  // namespace

std::u16string Int64ToText(std::int64_t value) { return Decimal(value); }
std::u16string IntToText(std::int32_t value) { return Decimal(value); }

std::u16string ReadCustomIni(const ProfileReader& customIni) {
    std::u16string name = TrimBlanks(customIni.String(u"main", u"setupfilename", u"", kProfileText));
    // Cuts at the first '.', so "setup_S12D.v2.exe" becomes "setup_S12D".
    if (!name.empty() && EndsWithExe(name)) name = name.substr(0, name.find(u'.'));
    return name;
}

std::int32_t SourceIdFrom(std::u16string_view name) {
    const std::size_t s = LastOf(name, u'S', u's');
    const std::size_t d = LastOf(name, u'D', u'd');
    // With no S, no D, or nothing between them, the source is 1. For "corS123D", s is 3 and d is
    // 7, giving LeadingInt("123") = 123.
    if (s == std::u16string_view::npos || d == std::u16string_view::npos || d < s + 2) return 1;
    return LeadingInt(name.substr(s + 1, d - s - 1));
}

std::int32_t PlatformInfo::PlatformOf(std::int32_t sourceId) const {
    const auto it = platformOf.find(sourceId);
    // An unlisted source answers platform 0, which matches no [LobbyN] section since those start
    // at 1.
    return it == platformOf.end() ? 0 : LeadingInt(it->second);
}

void ReadPlatformIni(const ProfileReader& ini, std::int32_t sourceId, PlatformInfo& out) {
    out.platCnt = ini.Int(u"platform", u"PlatCnt", 0);
    for (std::int32_t i = 0; i < std::min(out.platCnt, kMaxPlatforms); ++i) {
        const std::u16string value = ini.String(u"platform", u"SrcToPlat" + IntToText(i), u"", kProfileText);
        const std::size_t comma = value.find(u',');
        // An entry without a comma counts as source 0, with the whole value as its platform.
        const std::int32_t source = comma == std::u16string::npos ? 0 : LeadingInt(value.substr(0, comma));
        std::u16string platform = comma == std::u16string::npos ? value : value.substr(comma + 1);
        if (std::find(out.sources.begin(), out.sources.end(), source) == out.sources.end())
            out.sources.push_back(source);
        // A repeated source keeps one place in sources, but its later entry's platform wins.
        out.platformOf[source] = std::move(platform);
    }
    // Only ever set to true here, never cleared.
    if (std::find(out.sources.begin(), out.sources.end(), sourceId) != out.sources.end()) out.ownSource = true;
}

// Appends to groups without clearing. "3,5,7" adds 3, 5, 7; a trailing comma adds nothing more.
void ParseGroupList(std::u16string_view text, std::vector<std::int32_t>& groups) {
    for (;;) {
        const std::size_t comma = text.find(u',');
        if (comma == std::u16string_view::npos) break;
        groups.push_back(LeadingInt(text.substr(0, comma)));
        text.remove_prefix(comma + 1);
    }
    if (!text.empty()) groups.push_back(LeadingInt(text));
}

void ReadLobbyCfg(const ProfileReader& ini, const PlatformInfo& platforms, std::int32_t sourceId, LobbyCfg& cfg,
                  const std::function<void(const std::string&)>& log) {
    const std::u16string base = u"Lobby";
    cfg.portalId = ini.Int(base, u"PortalId", kDefaultPortalId);
    for (const TextKey& k : TextKeys()) {
        // A key that is absent gets BaseDefault through String. A key written blank trims to empty
        // and is handled next.
        std::u16string v = TrimBlanks(ini.String(base, k.key, BaseDefault(k), kProfileText));
        // The blank rule applies only to keys with a blank default and to UrlCltLgn.
        // PlatformTitle, MainFrameName and the others stay empty when written blank.
        if (v.empty() && (k.blankDefault || k.member == &LobbyCfg::urlCltLgn)) v = BaseDefault(k);
        cfg.*k.member = std::move(v);
    }
    {
        std::u16string v = TrimBlanks(ini.String(base, u"UrlNetLogin", kAboutBlank, kProfileText));
        cfg.webLogin[0] = v.empty() ? std::u16string(kAboutBlank) : v;
        v = TrimBlanks(ini.String(base, u"NetNameShow", u"", kProfileText));
        cfg.webLoginName[0] = v.empty() ? u"--" : v;
    }
    cfg.showNavigateBtn = ini.Int(base, u"ShowNavigateBtn", kDefaultNavigateButtons);
    cfg.logoIdx = ini.Int(base, u"LogoIdx", 0);
    cfg.groupImgStr = ini.String(base, u"GroupImgStr", u"", kGroupImgText);
    ParseGroupList(cfg.groupImgStr, cfg.groups);

    // With fewer than two platforms, no [LobbyN] section is read, and entries 1 and up of webLogin
    // and webLoginName keep whatever they held.
    if (platforms.platCnt < 2) {
        if (log) log(text::to_ansi(u"Attention!    大厅类型在lobby.cfg文件中无配置"));
        return;
    }
    const std::int32_t mine = platforms.PlatformOf(sourceId);
    // Every platform's web login address and shown name are collected; only the installation's own
    // platform goes on to override.
    for (std::int32_t n = 1; n < std::min(platforms.platCnt, kMaxPlatforms); ++n) {
        const std::u16string section = u"Lobby" + IntToText(n);
        std::u16string v = TrimBlanks(ini.String(section, u"UrlNetLogin", u"", kProfileText));
        if (!v.empty()) cfg.webLogin[n] = v;
        v = TrimBlanks(ini.String(section, u"NetNameShow", u"", kProfileText));
        if (!v.empty()) cfg.webLoginName[n] = v;
        if (n != mine) continue;

        // Read without a fallback to the base value, so the own section's missing PortalId gives
        // kDefaultPortalId.
        cfg.portalId = ini.Int(section, u"PortalId", kDefaultPortalId);
        // Navigation buttons and logo override only when the section gives a positive value.
        if (const auto nav = ini.Int(section, u"ShowNavigateBtn", -1); nav > 0) cfg.showNavigateBtn = nav;
        if (const auto logo = ini.Int(section, u"LogoIdx", -1); logo > 0) cfg.logoIdx = logo;
        for (const TextKey& k : TextKeys()) {
            v = TrimBlanks(ini.String(section, k.key, u"", kProfileText));
            // Unlike the base section, a blank value here keeps the base value and does not apply
            // the blank rule.
            if (!v.empty()) cfg.*k.member = std::move(v);
        }
        v = ini.String(section, u"GroupImgStr", u"", kGroupImgText);
        // Tested trimmed but stored as written. ParseGroupList adds these groups after those of
        // the base section.
        if (!TrimBlanks(v).empty()) {
            cfg.groupImgStr = v;
            ParseGroupList(v, cfg.groups);
        }
    }
}

}  // namespace lobby
