// The lobby's web links: what a link kind opens for a player who is logged
// out, a guest or logged in, the page a web token reply opens, the page
// kinds of the page dialog, and which "app:" commands each page may give.
// Addresses come from lobby.cfg; only http and https addresses ever reach
// the shell (IsWebAddress, lobby/web.h).
#pragma once

#include "lobby/config.h"
#include "lobby/web.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lobby {

// ---- link kinds (WM_OPEN_WEB_LINK) --------------------------------------------

enum class LinkAction {
    Nothing,
    OpenAddress,   // the shell opens `address`
    AskLogin,      // "您还没有登录，请先登录。" then the login window
    GuestLimit,    // the guest restriction tip
    PageDialog,    // the page dialog of `pageKind` shows `address`
    TokenRequest,  // ask the server for a web token of this kind
};
struct LinkDecision {
    LinkAction action = LinkAction::Nothing;
    std::u16string address;
    int pageKind = 0;
    bool operator==(const LinkDecision&) const = default;
};

struct WebUser {
    bool loggedIn = false;
    bool guest = false;
    std::int64_t userId = 0;
};

// The lobby.cfg address a logged-out player may open for a link kind; none
// for kinds that open nothing or need a login.
std::optional<std::u16string> LoggedOutAddress(int kind, const LobbyCfg& cfg);
LinkDecision DecideWebLink(int kind, const WebUser& user, const LobbyCfg& cfg);

// Link kinds of the wish program's exchange records (their token goes to it).
constexpr int kWishLinkFirst = 2000;
constexpr int kWishLinkLast = 3000;
// The right-hand frame's page.
constexpr int kRightPageLink = 3001;

// ---- web token replies ---------------------------------------------------------

enum class TokenTarget { WishProgram, RightFrame, Shell };
struct TokenPage {
    TokenTarget target = TokenTarget::Shell;
    std::u16string address;     // RightFrame and Shell
    std::int32_t wishValue = 0; // WishProgram: the link kind less 2000
    bool operator==(const TokenPage&) const = default;
};
// The page of a successful token reply. `password` is the login's plain
// password (its first 255 characters are proven); `addType` the amount of
// the last "add" web command. The address holds a proof: never log it.
TokenPage PageForToken(int kind, std::int32_t token, std::int64_t userId, std::u16string_view password,
                       std::int32_t addType, const LobbyCfg& cfg);
// The lobby.cfg key's value a token page leads to; empty for other kinds.
std::u16string TokenTargetAddress(int kind, const LobbyCfg& cfg);

// The number after "add" in a web command (leading digits, at most 9; 0
// without any).
std::int32_t AddTypeOf(std::u16string_view command);

// ---- the page dialog ---------------------------------------------------------------

struct PageKind {
    const char16_t* title;
    int width, height;
    int left, top, rightInset, bottomInset;  // the web view: (left, top, w - rightInset, h - bottomInset)
    bool scrollBars;                         // the view's host flag
    bool paperStatic;                        // 1127 placed under the view
    const char16_t* skin;
};
constexpr int kPageMatchDetails = 0, kPageRegister = 1, kPageRecharge = 2, kPageMagicClub = 3, kPageMyRecord = 4,
              kPagePartnerLogin = 5;
constexpr int kPageKinds = 6;
// The right-hand frame's page and the login window's advertisement page:
// not dialog kinds.
constexpr int kPageRightFrame = 100;
constexpr int kPageLoginAd = 101;
// The row of a page kind; null past the table.
const PageKind* FindPageKind(int kind);

// Whether a page of this kind may give the command: closing is for the
// dialogs, logins (which fill the login window with the account and the
// password the page names) come from the registration and partner pages
// only, "add" and "gourl:" from any page.
bool PageMayCommand(int pageKind, const AppCommand& command);

}  // namespace lobby

namespace lobby {

// A configured text used as a format with one number: its first %d, %i or
// %u becomes the number and %% a "%"; any other conversion stays as
// written, so a text from a file can never make the formatting read more.
std::u16string FormatWithIndex(std::u16string_view format, std::int32_t index);

// The shown name of partner n: its NetNameShow formatted with n; none when
// it has no name.
std::optional<std::u16string> PartnerName(const LobbyCfg& cfg, std::int32_t n);

// The partner site whose login page the partner login opens: the source's
// own partner when the installation is a listed partner's (source neither 1
// nor 7), else the partner whose shown name (numbers 2 up to the count less
// one) is the chosen one; 0 when none is.
std::int32_t PartnerNumber(std::int32_t sourceId, const PlatformInfo& platforms, std::u16string_view chosenName,
                           const LobbyCfg& cfg);

}  // namespace lobby
