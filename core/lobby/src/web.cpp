/*
 * Extracts plain text, a title and a link list from an HTML page, and classifies and resolves the
 * addresses a web view navigates to. ParsePage walks the markup once: text runs go through Decode
 * and AppendFolded into the title, the current link's text or the body, while tags switch those
 * targets, skip script, style and comments, and break lines at block tags. Closed links with an
 * href are collected through Attribute and TrimmedWide, and DropSeparatorLine then removes a line
 * left holding only the separators that stood between them. ClassifyNavigation, IsWebAddress and
 * ResolveLink work on UTF-16 addresses, apart from the parser.
 */
#include "lobby/web.h"

#include "text/ansi.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace lobby {
namespace {

// Lowers ASCII letters only; other bytes, UTF-8 parts included, pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char16_t Lower16(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Only s is lowered, so prefix must be given in lower case, as every caller in this code does.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != prefix[i]) return false;
    return true;
}

bool StartsNoCase16(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower16(s[i]) != prefix[i]) return false;
    return true;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Appends text with blanks folded to one.
void AppendFolded(std::string& out, std::string_view s, std::size_t limit) {
    // Stops once out reaches limit, so it never grows past it; a blank is written only after a
    // character that is neither a space nor a line break, so leading blanks vanish and a run of
    // them becomes one space.
    for (char c : s) {
        if (out.size() >= limit) return;
        if (Space(c)) {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else {
            out += c;
        }
    }
}

// Writes cp as 1 to 4 UTF-8 bytes; 0, surrogates and values past 0x10FFFF become U+FFFD, so 0xA9
// gives C2 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes the common entities and numeric references.
std::string Decode(std::string_view s) {
    static const struct {
        std::string_view name;
        char32_t cp;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"copy", 0xA9}};
    std::string out;
    // An '&' is decoded only when a ';' lies at most 10 characters on; otherwise, or when the name
    // is unknown or a number holds a non-digit, just the '&' is copied and scanning resumes after
    // it. So &#65; and &#x41; both give A, while &#x; and &AMP; stay as written.
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        const std::size_t semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i++];
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (name.size() >= 2 && name[0] == '#') {
            std::uint32_t cp = 0;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            bool digits = false;
            // The loop stops once cp passes 0x10FFFF, which keeps cp * 16 + 15 within 32 bits;
            // such a value then reaches AppendUtf8 and becomes U+FFFD.
            for (std::size_t k = hex ? 2 : 1; k < name.size() && cp <= 0x10FFFF; ++k) {
                const char c = Lower(name[k]);
                int v = -1;
                if (c >= '0' && c <= '9') v = c - '0';
                else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
                if (v < 0) {
                    digits = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + v;
                digits = true;
            }
            if (digits) {
                AppendUtf8(out, cp);
                done = true;
            }
        } else {
            for (const auto& n : kNamed)
                if (n.name == name) {
                    AppendUtf8(out, n.cp);
                    done = true;
                }
        }
        if (done) {
            i = semi + 1;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// The value of an attribute inside a tag's text (after its name).
std::string Attribute(std::string_view tag, std::string_view name) {
    // Scans key or key=value pairs, with values quoted by either quote or bare up to a blank; an
    // unclosed quote runs to the end. The first key equal to name, which must be lower case, wins
    // and its value is entity-decoded; no match gives an empty string.
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (Space(tag[i]) || tag[i] == '/')) ++i;
        const std::size_t start = i;
        while (i < tag.size() && !Space(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
        const std::string_view key = tag.substr(start, i - start);
        while (i < tag.size() && Space(tag[i])) ++i;
        std::string_view value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && Space(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char q = tag[i++];
                const std::size_t end = tag.find(q, i);
                value = tag.substr(i, (end == std::string_view::npos ? tag.size() : end) - i);
                i = end == std::string_view::npos ? tag.size() : end + 1;
            } else {
                const std::size_t vs = i;
                while (i < tag.size() && !Space(tag[i])) ++i;
                value = tag.substr(vs, i - vs);
            }
        }
        if (key.size() == name.size() && StartsNoCase(key, name)) return Decode(value);
        if (start == i) ++i;  // never stand still
    }
    return {};
}

// Trims ASCII blanks from both ends, then converts from UTF-8.
std::u16string TrimmedWide(const std::string& s) {
    std::string_view v = s;
    while (!v.empty() && Space(v.front())) v.remove_prefix(1);
    while (!v.empty() && Space(v.back())) v.remove_suffix(1);
    return text::from_utf8(v);
}

// Drops the text's last line when nothing but separators is on it: what
// stood between links, which are listed apart.
void DropSeparatorLine(std::string& text) {
    static const std::string_view kSeparators[] = {" ", "|", "/", "-", ",", "\xC2\xB7", "\xC2\xA0", "\xE2\x80\x93",
                                                   "\xE2\x80\x94", "\xE2\x80\xA2", "\xE3\x80\x81", "\xEF\xBC\x8C"};
    // The last line starts after the last line break, or at 0. Each step must match one of
    // kSeparators; a single unmatched byte keeps the line, while an all-separator line is erased,
    // leaving the line break before it in place.
    const std::size_t start = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    for (std::size_t at = start; at < text.size();) {
        std::size_t width = 0;
        for (auto sep : kSeparators)
            if (std::string_view(text).substr(at, sep.size()) == sep) width = sep.size();
        if (width == 0) return;
        at += width;
    }
    text.erase(start);
}

}  // namespace

// Input past kMaxPageBytes is ignored; title and link text are capped at 1024 bytes and body text
// at kMaxPageText.
PageText ParsePage(std::string_view html) {
    if (html.size() > kMaxPageBytes) html = html.substr(0, kMaxPageBytes);
    PageText page;
    std::string text, title, linkText;
    std::string linkHref;
    bool inTitle = false, inLink = false, linkOnLine = false;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = html.find('<', i);
            const std::string_view run = html.substr(i, (next == std::string_view::npos ? html.size() : next) - i);
            const std::string decoded = Decode(run);
            if (inTitle) {
                AppendFolded(title, decoded, 1024);
            } else if (inLink) {
                AppendFolded(linkText, decoded, 1024);  // links are listed apart from the text
            } else {
                AppendFolded(text, decoded, kMaxPageText);
            }
            i = next == std::string_view::npos ? html.size() : next;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t close = html.find('>', i);
        // A '<' with no '>' after it ends the parse; the text gathered before it is kept.
        if (close == std::string_view::npos) break;
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool ending = !tag.empty() && tag.front() == '/';
        if (ending) tag.remove_prefix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && !Space(tag[nameEnd]) && tag[nameEnd] != '/') ++nameEnd;
        std::string name;
        for (char c : tag.substr(0, nameEnd)) name += Lower(c);
        const std::string_view rest = tag.substr(nameEnd);

        // Everything up to the matching closing tag, found in any case, and its '>' is skipped;
        // with no closing tag the rest of the page is dropped.
        if (!ending && (name == "script" || name == "style")) {
            const std::string closing = "</" + name;
            std::size_t k = i;
            for (; k < html.size(); ++k)
                if (html[k] == '<' && StartsNoCase(html.substr(k), closing)) break;
            const std::size_t end = k < html.size() ? html.find('>', k) : std::string_view::npos;
            i = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        if (name == "title") {
            inTitle = !ending;
            continue;
        }
        // An opening a starts a new link even inside one, discarding the text so far; until the
        // closing a, all text goes to linkText and none to the body. A link with an empty href, or
        // one past kMaxPageLinks, is dropped and does not mark the line.
        if (name == "a") {
            if (!ending) {
                inLink = true;
                linkHref = Attribute(rest, "href");
                linkText.clear();
            } else if (inLink) {
                inLink = false;
                if (!linkHref.empty() && page.links.size() < kMaxPageLinks) {
                    page.links.push_back({TrimmedWide(linkHref), TrimmedWide(linkText)});
                    linkOnLine = true;
                }
            }
            continue;
        }
        static const std::string_view kBlocks[] = {"p", "br", "div", "li", "h1", "h2", "h3", "h4", "tr", "ul", "ol", "table", "hr"};
        const bool block = std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
        // Opening and closing block tags both end the line: first any all-separator tail left
        // between links goes, then trailing spaces, then one line break is added unless the text
        // is empty, already ends a line or is full.
        if (block && linkOnLine) DropSeparatorLine(text);
        if (block) linkOnLine = false;
        if (block && !text.empty() && text.back() != '\n' && text.size() < kMaxPageText) {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            text += '\n';
        }
    }
    // The last line gets the same separator check, since no block tag follows it.
    if (linkOnLine) DropSeparatorLine(text);
    page.title = TrimmedWide(title);
    page.text = TrimmedWide(text);
    return page;
}

// Only addresses starting with app:, in any case, are commands, and text keeps what follows.
// cancle matches only whole and in any case, login, add and gourl: match as lower-case prefixes,
// and any other app: text is Ignored.
AppCommand ClassifyNavigation(std::u16string_view url) {
    AppCommand c;
    if (!StartsNoCase16(url, u"app:")) return c;
    c.text = std::u16string(url.substr(4));
    const std::u16string_view t = c.text;
    if (t.size() == 6 && StartsNoCase16(t, u"cancle")) c.kind = AppCommandKind::Cancel;
    else if (t.substr(0, 5) == u"login") c.kind = AppCommandKind::Login;
    else if (t.substr(0, 3) == u"add" || t.substr(0, 6) == u"gourl:") c.kind = AppCommandKind::Forward;
    else c.kind = AppCommandKind::Ignored;
    return c;
}

bool IsWebAddress(std::u16string_view url) {
    std::u16string_view rest;
    if (StartsNoCase16(url, u"http://")) rest = url.substr(7);
    else if (StartsNoCase16(url, u"https://")) rest = url.substr(8);
    else return false;
    if (rest.empty() || rest.front() == u'/' || rest.front() == u':') return false;
    for (char16_t c : url)
        if (c < 0x21 || c == u'"' || c == 0x7F) return false;  // no blanks, controls or quotes
    return true;
}

// An href with a ':' before any '/' counts as absolute and is returned as is, as is any href when
// base has no ://. Otherwise origin is base up to the first '/' after the host; /x goes onto
// origin, and a relative href replaces what follows the last '/' of base once its query or
// fragment is cut, so base path /a/b.html?q with c.png gives origin + /a/c.png.
std::u16string ResolveLink(std::u16string_view base, std::u16string_view href) {
    const std::size_t colon = href.find(u':');
    const std::size_t slash = href.find(u'/');
    if (colon != std::u16string_view::npos && (slash == std::u16string_view::npos || colon < slash))
        return std::u16string(href);  // has a scheme
    const std::size_t scheme = base.find(u"://");
    if (scheme == std::u16string_view::npos) return std::u16string(href);
    const std::size_t hostEnd = base.find(u'/', scheme + 3);
    const std::u16string_view origin = base.substr(0, hostEnd);
    if (!href.empty() && href.front() == u'/') return std::u16string(origin) + std::u16string(href);
    std::u16string_view dir = base;
    // A base with no path gets a '/' between origin and href.
    if (hostEnd == std::u16string_view::npos) return std::u16string(origin) + u"/" + std::u16string(href);
    const std::size_t query = dir.find_first_of(u"?#");
    if (query != std::u16string_view::npos) dir = dir.substr(0, query);
    dir = dir.substr(0, dir.rfind(u'/') + 1);
    return std::u16string(dir) + std::u16string(href);
}

}  // namespace lobby
