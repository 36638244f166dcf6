/*
 * Decides what a click on a web link does and builds the addresses it opens. kLinks maps each link
 * kind to LobbyCfg members, read through member pointers: a logged-out address, whether a login is
 * needed, and the target used after a token. DecideWebLink picks an action from login and guest
 * state; a TokenRequest leads to PageForToken, which uses TokenTargetAddress and a password proof
 * to build the jump address. PageMayCommand gates app: commands by the page that raised them, and
 * PartnerName and PartnerNumber match partner platforms by their configured names.
 */
#include "lobby/web_links.h"

#include "crypto/login_cipher.h"

#include <algorithm>

namespace lobby {
namespace {

using Key = std::u16string LobbyCfg::*;

struct LinkRow {
    int kind;
    Key loggedOut;  // null: nothing or a login first
    // Makes a logged-out click ask for a login before any logged-out address is considered.
    bool needsLogin;
    Key tokenTarget;
};
// Kinds 3 to 17; kind 11 opens the record page itself when logged in.
constexpr LinkRow kLinks[] = {
    {3, nullptr, false, &LobbyCfg::urlModifyInfo},
    {4, &LobbyCfg::urlHome, false, &LobbyCfg::urlHome},
    {5, &LobbyCfg::urlMyInfo, false, &LobbyCfg::urlMyInfo},
    {6, nullptr, true, &LobbyCfg::urlAdd},
    {7, nullptr, false, &LobbyCfg::urlExchange},
    {8, &LobbyCfg::urlGM, false, &LobbyCfg::urlGM},
    {9, &LobbyCfg::urlLunTan, false, &LobbyCfg::urlLunTan},
    {10, nullptr, true, &LobbyCfg::urlMFS},
    {11, nullptr, true, nullptr},
    {12, nullptr, false, &LobbyCfg::urlPopu},
    {13, &LobbyCfg::urlRealName, false, &LobbyCfg::urlRealName},
    {14, &LobbyCfg::urlTgfh, false, &LobbyCfg::urlTgfh},
    {15, &LobbyCfg::urlWenjuan, false, &LobbyCfg::urlWenjuan},
    {16, &LobbyCfg::urlPrizeSearch, false, &LobbyCfg::urlPrizeSearch},
    {17, &LobbyCfg::urlGameHelp, false, &LobbyCfg::urlGameHelp},
};
// Guests may open only this kind; every other kind, known or not, gets GuestLimit.
constexpr int kGuestMayOpen = 8;
constexpr int kMyRecordLink = 11;

const LinkRow* FindLink(int kind) {
    for (const LinkRow& row : kLinks)
        if (row.kind == kind) return &row;
    return nullptr;
}

std::u16string Decimal(std::int64_t value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// Every page of the dialog, by kind.
constexpr PageKind kPages[kPageKinds] = {
    {u"比赛详情", 622, 494, 6, 15, 8, 36, true, false, u"commondialog"},
    {u"注册", 643, 450, 7, 15, 7, 36, false, true, u"commondialog"},
    {u"账号充值", 534, 450, 7, 15, 7, 36, false, true, u"commondialog"},
    {u"魔法社", 641, 522, 7, 10, 8, 32, false, false, u"mofashedialog"},
    {u"我的战绩", 503, 430, 6, 15, 8, 41, false, false, u"commondialog"},
    {u"合作网站登录", 652, 458, 7, 15, 7, 36, false, true, u"commondialog"},
};

}  // namespace

// Gives nothing for kinds outside kLinks or without a logged-out member; a member whose text is
// empty still gives an empty address.
std::optional<std::u16string> LoggedOutAddress(int kind, const LobbyCfg& cfg) {
    const LinkRow* row = FindLink(kind);
    if (!row || !row->loggedOut) return std::nullopt;
    return cfg.*(row->loggedOut);
}

// Logged out, needsLogin wins over a logged-out address, which opens through urlJump with flag=0.
// Logged in, guests stop before kind 11 and the table; kind 11 opens the record page in the dialog
// with the user id, and other kinds in kLinks ask for a token. Any other case returns a default
// LinkDecision.
LinkDecision DecideWebLink(int kind, const WebUser& user, const LobbyCfg& cfg) {
    const LinkRow* row = FindLink(kind);
    if (!user.loggedIn) {
        if (row && row->needsLogin) return {LinkAction::AskLogin, {}, 0};
        if (const auto target = LoggedOutAddress(kind, cfg))
            return {LinkAction::OpenAddress, cfg.urlJump + u"?flag=0&gourl=" + *target, 0};
        return {};
    }
    if (user.guest && kind != kGuestMayOpen) return {LinkAction::GuestLimit, {}, 0};
    if (kind == kMyRecordLink)
        return {LinkAction::PageDialog, cfg.urlMyMatch + u"?userid=" + Decimal(user.userId), kPageMyRecord};
    if (row) return {LinkAction::TokenRequest, {}, 0};
    return {};
}

std::u16string TokenTargetAddress(int kind, const LobbyCfg& cfg) {
    // kRightPageLink lies outside kLinks, so it is checked before the lookup; an unknown kind or a
    // null member gives an empty address.
    if (kind == kRightPageLink) return cfg.urlRight;
    const LinkRow* row = FindLink(kind);
    return row && row->tokenTarget ? cfg.*(row->tokenTarget) : std::u16string();
}

TokenPage PageForToken(int kind, std::int32_t token, std::int64_t userId, std::u16string_view password,
                       std::int32_t addType, const LobbyCfg& cfg) {
    TokenPage page;
    // Wish kinds return before any proof is made and carry only their offset from kWishLinkFirst.
    if (kind >= kWishLinkFirst && kind <= kWishLinkLast) {
        page.target = TokenTarget::WishProgram;
        page.wishValue = kind - kWishLinkFirst;
        return page;
    }
    // At most 255 UTF-16 units of the password enter the proof, and the token is reinterpreted as
    // unsigned, so -1 becomes 0xFFFFFFFF.
    const std::u16string proof =
        crypto::MakePasswordProof(password.substr(0, 255), static_cast<std::uint32_t>(token));
    page.address = cfg.urlJump + u"?userid=" + Decimal(userId) + u"&token=" + Decimal(token) + u"&pwd=" + proof +
                   u"&flag=1&gourl=" + TokenTargetAddress(kind, cfg);
    if (kind == kRightPageLink) {
        page.target = TokenTarget::RightFrame;
        return page;
    }
    // The add type goes on the end of the whole address, after the gourl target.
    if (kind == 6) page.address += u"?addtype=" + Decimal(addType);
    return page;
}

// Skips an add prefix and reads at most 9 leading digits, stopping at the first non-digit, so the
// value stays below 10^9 and fits int32: add12x gives 12, add gives 0, add1234567890 gives
// 123456789.
std::int32_t AddTypeOf(std::u16string_view command) {
    if (command.substr(0, 3) == u"add") command.remove_prefix(3);
    std::int32_t value = 0;
    for (std::size_t i = 0; i < command.size() && i < 9 && command[i] >= u'0' && command[i] <= u'9'; ++i)
        value = value * 10 + (command[i] - u'0');
    return value;
}

const PageKind* FindPageKind(int kind) { return kind >= 0 && kind < kPageKinds ? &kPages[kind] : nullptr; }

// Cancel needs a dialog page, one inside kPages; Login comes only from the register or
// partner-login page; gourl: needs a dialog, the right frame or the login ad page; add passes from
// any page, and every other kind is refused.
bool PageMayCommand(int pageKind, const AppCommand& command) {
    const bool dialog = FindPageKind(pageKind) != nullptr;
    switch (command.kind) {
    case AppCommandKind::Cancel:
        return dialog;
    case AppCommandKind::Login:
        return pageKind == kPageRegister || pageKind == kPagePartnerLogin;
    case AppCommandKind::Forward:
        if (command.text.substr(0, 6) == u"gourl:")
            return dialog || pageKind == kPageRightFrame || pageKind == kPageLoginAd;
        return true;  // "add" opens the recharge page, whatever page asks
    default:
        return false;
    }
}

}  // namespace lobby

namespace lobby {

// Replaces only the first %d, %i or %u with index and turns %% into %; every other character,
// later placeholders included, is copied, so %d%% with 3 gives 3%.
std::u16string FormatWithIndex(std::u16string_view format, std::int32_t index) {
    std::u16string out;
    bool used = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        const char16_t next = i + 1 < format.size() ? format[i + 1] : u'\0';
        if (c == u'%' && next == u'%') {
            out += u'%';
            ++i;
        } else if (c == u'%' && !used && (next == u'd' || next == u'i' || next == u'u')) {
            out += IntToText(index);
            used = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::u16string> PartnerName(const LobbyCfg& cfg, std::int32_t n) {
    const auto it = cfg.webLoginName.find(n);
    if (it == cfg.webLoginName.end()) return std::nullopt;
    return FormatWithIndex(it->second, n);
}

std::int32_t PartnerNumber(std::int32_t sourceId, const PlatformInfo& platforms, std::u16string_view chosenName,
                           const LobbyCfg& cfg) {
    // A source other than 1 or 7, on a platform file that lists the own source, maps through
    // PlatformOf. Otherwise the partner is found by name among numbers 2 up to the smaller of
    // platCnt and kMaxPlatforms; the first match wins, and 0 means none.
    if (sourceId != 1 && sourceId != 7 && platforms.ownSource) return platforms.PlatformOf(sourceId);
    for (std::int32_t n = 2; n < std::min(platforms.platCnt, kMaxPlatforms); ++n) {
        const auto name = PartnerName(cfg, n);
        if (name && *name == chosenName) return n;
    }
    return 0;
}

}  // namespace lobby
