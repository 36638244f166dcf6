/*
 * Checks the lobby's page reader and navigation helpers. ParsePage is tested for title, text and
 * link lists on ordinary, link-heavy and broken HTML. ClassifyNavigation is tested on app:
 * addresses, IsWebAddress on accepting only http and https, and ResolveLink on joining relative
 * links to their page.
 */
#include "lobby/web.h"

#include <gtest/gtest.h>

namespace lobby {
namespace {

// The title is trimmed and &amp; decoded, and three spaces collapse to one. Hex and decimal
// entities both give 中 while &bogus; stays. Script and style add nothing, and the anchors inside
// the script string and the comment are not listed, so two links remain, one tagged in capitals.
TEST(PageText, TitleTextAndLinks) {
    const auto page = ParsePage(
        "<html><head><title> 比赛 &amp; 规则 </title><style>p{}</style><script>var a='<a href=x>';</script></head>"
        "<body><p>第一名   1000晶豆</p><!-- <a href='hidden'>h</a> --><div>see <a href=\"rules.html\">规则</a>"
        " and <A HREF='app:gourl:http://x/'>go</A></div>&#x4E2D;&#20013;&bogus;</body></html>");
    EXPECT_EQ(page.title, u"比赛 & 规则");
    EXPECT_NE(page.text.find(u"第一名 1000晶豆"), std::u16string::npos);
    EXPECT_NE(page.text.find(u"中中&bogus;"), std::u16string::npos);
    EXPECT_EQ(page.text.find(u"var a"), std::u16string::npos);
    EXPECT_EQ(page.text.find(u"规则"), std::u16string::npos);  // link texts are listed, not repeated
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].href, u"rules.html");
    EXPECT_EQ(page.links[0].text, u"规则");
    EXPECT_EQ(page.links[1].href, u"app:gourl:http://x/");
}

// Links are listed apart from the text: what only separated them on their
// line leaves no line of its own; a line with words keeps its separators.
TEST(PageText, SeparatorsBetweenLinksLeaveNoLine) {
    struct Case { const char* html; const char16_t* text; std::size_t links; };
    // In the fourth row the removed link leaves two spaces that collapse, giving "see · more".
    for (const Case& c : {
             Case{"<p>冠军 1000 晶豆！</p><p><a href=a>规则</a> · <a href=b>官网</a></p>", u"冠军 1000 晶豆！", 2},
             Case{"<a href=a>a</a> | <a href=b>b</a> / <a href=c>c</a><br>下一行", u"下一行", 3},
             Case{"<div><a href=a>a</a>、<a href=b>b</a></div><div>x · y</div>", u"x · y", 2},
             Case{"<p>see <a href=a>a</a> · more</p>", u"see · more", 1},
             Case{"<p>· 只有文字 ·</p>", u"· 只有文字 ·", 0},
         }) {
        const auto page = ParsePage(c.html);
        EXPECT_EQ(page.text, c.text) << c.html;
        EXPECT_EQ(page.links.size(), c.links) << c.html;
    }
}

// Broken pages still give what came before the break.
TEST(PageText, BrokenInputIsTotal) {
    // Eleven entity digits are kept as written. A number that fits but names no character
    // (99999999, 0x110000, a surrogate, 0) becomes U+FFFD.
    const struct {
        const char* html;
        const char16_t* title;
        const char16_t* text;
    } cases[] = {
        {"ab<", u"", u"ab"},
        {"ab<a href=", u"", u"ab"},
        {"ab<a href='x", u"", u"ab"},
        {"ab<script>x", u"", u"ab"},
        {"ab<!-- x", u"", u"ab"},
        {"<title>t", u"t", u""},
        {"ab</a>", u"", u"ab"},
        {"&#99999999999;", u"", u"&#99999999999;"},  // too long for an entity: kept as it stands
        {"&#99999999;x", u"", u"\xFFFDx"},
        {"&#x110000;&#xD800;", u"", u"\xFFFD\xFFFD"},
        {"&#0;x", u"", u"\xFFFDx"},
    };
    for (const auto& c : cases) {
        const auto page = ParsePage(c.html);
        EXPECT_EQ(page.title, c.title) << c.html;
        EXPECT_EQ(page.text, c.text) << c.html;
        EXPECT_TRUE(page.links.empty()) << c.html;
    }
}

// The app: prefix matches in any case and text is everything after it. cancle matches in any case
// but login only in lower case, so app:Login and unknown words are Ignored. NotApp text goes
// unchecked.
TEST(AppCommands, Classification) {
    struct Case {
        const char16_t* url;
        AppCommandKind kind;
        const char16_t* text;
    } cases[] = {
        {u"http://x/", AppCommandKind::NotApp, u""},
        {u"app:CANCLE", AppCommandKind::Cancel, u"CANCLE"},
        {u"APP:cancle", AppCommandKind::Cancel, u"cancle"},
        {u"app:login账号a", AppCommandKind::Login, u"login账号a"},
        {u"app:Login", AppCommandKind::Ignored, u"Login"},
        {u"app:add5", AppCommandKind::Forward, u"add5"},
        {u"app:gourl:http://x/", AppCommandKind::Forward, u"gourl:http://x/"},
        {u"app:format c:", AppCommandKind::Ignored, u"format c:"},
    };
    for (const auto& c : cases) {
        const auto r = ClassifyNavigation(c.url);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind != AppCommandKind::NotApp) EXPECT_EQ(r.text, c.text);
    }
}

// Besides other schemes, a missing host, an empty host, a space or a quotation mark is refused;
// the scheme matches in any case.
TEST(WebAddress, OnlyHttpAndHttps) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"http://a/", true}, {u"HTTPS://a.b/c?d=1", true}, {u"file:///c:/x", false}, {u"about:blank", false},
        {u"http://", false}, {u"http:///x", false}, {u"c:\\windows\\calc.exe", false}, {u"http://a/ b", false},
        {u"javascript:alert(1)", false}, {u"http://a\"/", false}};
    for (auto [url, ok] : cases) EXPECT_EQ(IsWebAddress(url), ok);
}

// A relative name replaces the last segment and drops the query. A leading slash keeps only the
// host, and a bare host gains a slash. app: and absolute links return unchanged.
TEST(WebAddress, ResolveLinks) {
    EXPECT_EQ(ResolveLink(u"http://h:1/a/b.html?q", u"c.html"), u"http://h:1/a/c.html");
    EXPECT_EQ(ResolveLink(u"http://h/a/b.html", u"/c"), u"http://h/c");
    EXPECT_EQ(ResolveLink(u"http://h", u"c"), u"http://h/c");
    EXPECT_EQ(ResolveLink(u"http://h/a/", u"app:cancle"), u"app:cancle");
    EXPECT_EQ(ResolveLink(u"http://h/a/", u"https://o/"), u"https://o/");
}

}  // namespace
}  // namespace lobby
