// Web pages as the lobby's page control shows them (title, text, links),
// the "app:" commands a page can give the lobby, and which addresses may be
// handed to the shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lobby {

struct PageLink {
    std::u16string href;
    std::u16string text;
};
struct PageText {
    std::u16string title;
    std::u16string text;  // visible text outside links, one line per block, blanks folded
    std::vector<PageLink> links;
};

// Bounds of what a page contributes; the rest is dropped.
constexpr std::size_t kMaxPageBytes = 1u << 20;
constexpr std::size_t kMaxPageLinks = 200;
constexpr std::size_t kMaxPageText = 64u << 10;

// Reads an HTML page (UTF-8): the title, the text outside tags, scripts and
// styles with the common entities decoded, and the links in order. Total:
// any byte string gives a result.
PageText ParsePage(std::string_view html);

// What a navigation to an address does.
enum class AppCommandKind {
    NotApp,   // an ordinary address: navigate
    Cancel,   // "cancle" (any case): close the hosting dialog
    Login,    // "login..." (exact case): to the main window, then close
    Forward,  // "add..." or "gourl:...": to the main window
    Ignored,  // any other "app:" command
};
struct AppCommand {
    AppCommandKind kind = AppCommandKind::NotApp;
    std::u16string text;  // what follows "app:"
};
AppCommand ClassifyNavigation(std::u16string_view url);

// True for an http or https address with a host: the only addresses the
// lobby gives to the shell.
bool IsWebAddress(std::u16string_view url);

// A relative link completed against the page's address (absolute links,
// "app:" and other schemes stay as they are).
std::u16string ResolveLink(std::u16string_view base, std::u16string_view href);

}  // namespace lobby
