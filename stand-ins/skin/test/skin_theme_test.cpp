/*
 * Tests the path from skin text to a loaded theme. ParseSkinText turns text into a SkinDocument,
 * and Theme::Load resolves it into items, images, fonts and styles. Names the text leaves
 * undefined may come from a fallback theme such as the kit's built-in one. The cases cover error
 * messages with line numbers, items inheriting through base, boxes resolved against a container,
 * file paths confined to the skin folder, and '*' name patterns with {*} substitution. They also
 * load the installed skin and feed it randomly damaged copies of that skin.
 */
#include "skin_theme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "text/ansi.h"

namespace skin {
namespace {

// Widens each wchar_t to a char16_t before converting to UTF-8. It is used only to print failure
// messages.
std::string U8(const std::wstring& w) { return text::to_utf8(std::u16string(w.begin(), w.end())); }

// Load runs only after parsing succeeds, and error holds the message from whichever stage failed.
// With no fallback, every name used must be defined in the text itself.
bool LoadText(const std::string& text, Theme& theme, std::wstring& error, const Theme* fallback = nullptr) {
    SkinDocument doc;
    return ParseSkinText(text, doc, error) && theme.Load(doc, error, fallback);
}

TEST(SkinTheme, TheKitsOwnLookLoadsAndServesAsFallback) {
    Theme builtin;
    std::wstring error;
    ASSERT_TRUE(LoadText(BuiltinSkinText(), builtin, error)) << U8(error);
    for (const wchar_t* item : {L"default.dialog", L"default.child", L"default.window", L"default.button", L"default.check",
                                L"default.radio", L"default.static", L"default.edit", L"default.list", L"default.combo",
                                L"default.scrollbar", L"default.progress", L"messagebox", L"messagebox.icon"})
        EXPECT_NE(builtin.Item(item), nullptr) << U8(item);
    EXPECT_NE(builtin.Image(L"msgbox.error"), nullptr);
    EXPECT_NE(builtin.Font(L"#default"), nullptr);

    // A skin may build on the kit's items, images and fonts.
    Theme skin;
    // The base default.edit and the image kit.button.hover are defined only in the built-in theme.
    // So the same text is refused alone and accepted once the built-in theme is the fallback.
    const char* text = "[item pwdedit]\nbase = default.edit\nfont = title\n[item b]\nimage.hover = kit.button.hover\n";
    EXPECT_FALSE(LoadText(text, skin, error));
    ASSERT_TRUE(LoadText(text, skin, error, &builtin)) << U8(error);
    // pwdedit sets no frame colour of its own, so it must come from default.edit through base.
    EXPECT_TRUE(skin.Item(L"pwdedit")->settings.ColorOf(L"frame").set);
}

TEST(SkinFile, MalformedTextIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const wchar_t* error_part;
    };
    // Each text breaks exactly one rule. Only a fragment of the message is checked: parse errors
    // name their line counting from 1, while some resolution errors are matched without a line.
    const Case cases[] = {
        {"[item a\nfont = default\n", L"line 1: section header without ']'"},
        {"key = value\n", L"line 1: setting outside a section"},
        {"[item a]\njust words\n", L"line 2: expected 'key = value'"},
        {"[item a]\n = v\n", L"line 2: empty key"},
        {"[]\n", L"line 1: empty section header"},
        {"[item a]\ncolor = \xff\xfe\n", L"line 2: not UTF-8 text"},
        {"[item a]\ncolor = red\n", L"line 2: bad colour 'red'"},
        {"[item a]\ncolour = #ffffff\n", L"line 2: unknown setting 'colour'"},
        {"[item a]\ncaption = 3x\n", L"line 2: bad number '3x'"},
        {"[item a]\nbase = b\n", L"unknown base item 'b'"},
        {"[item a]\nbase = b\n[item b]\nbase = a\n", L"is its own base"},
        {"[item a]\n[item a]\n", L"line 2: item 'a' defined twice"},
        {"[item a]\nbackground = nothere\n", L"unknown image 'nothere'"},
        {"[item a]\nfont = nofont\n", L"unknown font 'nofont'"},
        {"[item a]\ndraw.x = blob 0 0 0 0\n", L"line 2: unknown shape 'blob'"},
        {"[item a]\ndraw.x = text 0 0 0\n", L"a shape needs a type and x y w h"},
        {"[item a]\ndraw.x = text 0 0 0 0 value=\"open\n", L"unclosed quote"},
        {"[item a]\ndraw.x = text 0 0 0 0 state=hovered\n", L"unknown state 'hovered'"},
        {"[item a]\ndraw.x = text 0 0 0 0 align=middle\n", L"bad alignment 'middle'"},
        {"[image i]\nfile = ../../etc/passwd\n", L"must stay inside the skin folder"},
        {"[image i]\nfile = C:\\Windows\\x.png\n", L"must stay inside the skin folder"},
        {"[image i]\n", L"has neither shapes nor file"},
        {"[font f]\nsize = 500\n", L"font size must be 6 to 96"},
        {"[style nosuch Plan]\n", L"style of unknown item 'nosuch'"},
        {"[palette]\nx = #12345\n", L"bad colour"},
        {"[item a]\ncolor = $nosuch\n", L"unknown palette colour"},
        {"[widget a]\n", L"unknown section 'widget'"},
    };
    for (const Case& c : cases) {
        Theme theme;
        std::wstring error;
        EXPECT_FALSE(LoadText(c.text, theme, error)) << c.text;
        EXPECT_NE(error.find(c.error_part), std::wstring::npos) << c.text << " gave: " << U8(error);
        // A refused load leaves the theme with no items at all, never a partial theme.
        EXPECT_EQ(theme.ItemCount(), 0u);
    }
}

TEST(SkinFile, OverlongLinesAndFilesAreRefused) {
    std::wstring error;
    SkinDocument doc;
    EXPECT_FALSE(ParseSkinText("[item a]\ncolor = " + std::string(5000, 'x') + "\n", doc, error));
    EXPECT_EQ(error, L"line 2: line longer than 4096 characters");
    // Lines starting with ';' are comments, so this text breaks no rule except its size, one byte
    // over kMaxSkinFileBytes.
    EXPECT_FALSE(ParseSkinText(std::string(kMaxSkinFileBytes + 1, ';'), doc, error));
}

TEST(SkinTheme, ItemsInheritAndOverride) {
    Theme theme;
    std::wstring error;
    // The text starts with a UTF-8 byte order mark and a comment line, and both are skipped. The
    // palette colour $ink is used both in the image border and in the base item's colour.
    ASSERT_TRUE(LoadText(
        "\xEF\xBB\xBF; comment\n"
        "[palette]\nink = #102030\n"
        "[font bold]\nface = WenQuanYi Micro Hei\nsize = 14\nbold = 1\n"
        "[image bg]\nshape = rect 0 0 0 0 fill=#ffffff:#eeeeee border=$ink radius=4\n"
        "[item base]\ncolor = $ink\nbackground = bg\ndraw.title = text 10 4 -10 20 value=\"标题 一\" font=bold\n"
        "draw.10 = image 0 0 37 37 value=#bg hidden\ncell.textdefault = text 4 0 0 0\n"
        "[item derived]\nbase = base\nalign = center\ndraw.title = text 0 0 0 0 value=新\n"
        "[style derived Plan]\ncell.textdefault = text 20 0 0 0 color=#ff0000\n",
        theme, error)) << U8(error);

    const ItemDef* d = theme.Item(L"derived");
    ASSERT_NE(d, nullptr);
    // Reaches derived only through base and the palette, and comes out as 0x102030 for #102030.
    EXPECT_EQ(d->settings.ColorOf(L"color").rgb, 0x102030u);
    EXPECT_EQ(d->settings.Word(L"align"), L"center");
    EXPECT_EQ(d->settings.PaintOf(L"background")->image, L"bg");
    // Draw items override by name instead of adding to the list. derived's title replaces base's
    // title, and base's draw 10 is inherited, giving two draws.
    ASSERT_EQ(d->settings.draws.size(), 2u);
    const Shape* title = Theme::FindDraw(d->settings.draws, L"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->value, L"新");
    const Shape* ten = Theme::FindDraw(d->settings.draws, 10);
    ASSERT_NE(ten, nullptr);
    EXPECT_TRUE(ten->hidden);
    EXPECT_EQ(ten->value, L"bg");  // an image value loses its '#'
    // Overriding the title in derived leaves base's own title value unchanged.
    EXPECT_EQ(Theme::FindDraw(theme.Item(L"base")->settings.draws, L"title")->value, L"标题 一");
    ASSERT_EQ(d->styles.count(L"Plan"), 1u);
    // The Plan style's cell box starts at x 20, as its text line sets.
    EXPECT_EQ(d->styles.at(L"Plan").cells[0].box.x, 20);
    EXPECT_TRUE(theme.Font(L"#bold")->bold);
    // The '#' prefix on an image name is optional when looking it up.
    EXPECT_EQ(theme.Image(L"#bg"), theme.Image(L"bg"));
}

TEST(SkinTheme, BoxesResolveAgainstTheirContainer) {
    struct Case {
        Box box;
        int l, t, r, b;
    };
    // The container is 400 x 200. A negative x or y counts back from the right or bottom edge. A
    // width or height of zero or less sets the far edge that far in from the container's edge.
    // Worked case: -30 -20 25 15 gives left 400-30=370, top 200-20=180, right 370+25=395, bottom
    // 180+15=195.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 0, 400, 200},
        {{10, 20, 30, 40}, 10, 20, 40, 60},
        {{-30, -20, 25, 15}, 370, 180, 395, 195},
        {{16, 44, -16, -62}, 16, 44, 384, 138},
    };
    for (const Case& c : cases) {
        int l, t, r, b;
        c.box.Resolve(400, 200, l, t, r, b);
        EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({c.l, c.t, c.r, c.b}));
    }
}

TEST(SkinTheme, ConfinedPaths) {
    // Relative paths with either kind of separator are allowed. Parent steps, rooted, network and
    // drive-relative paths, empty or '.' segments, an empty path and a '?' are all refused.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"main/MyWish/award_default.png", true}, {L"main\\HeadImage\\K001.bmp", true},
        {L"../x.png", false}, {L"main/../../x.png", false}, {L"/etc/x", false}, {L"\\\\server\\x", false},
        {L"C:x.png", false}, {L"a//b.png", false}, {L"", false}, {L"a/./b", false}, {L"a?.png", false},
    };
    for (auto& [path, ok] : cases) EXPECT_EQ(IsConfinedPath(path), ok) << std::string(path, path + wcslen(path));
}

TEST(SkinTheme, PatternNames) {
    struct Case {
        const wchar_t *pattern, *name;
        bool match;
        const wchar_t* captured;
    };
    // '*' matches any run of characters, even an empty one, and captures it. A pattern without '*'
    // never matches, not even an identical name.
    const Case cases[] = {
        {L"*_nomal", L"101_nomal", true, L"101"},
        {L"*_nomal", L"_nomal", true, L""},
        {L"*_nomal", L"101_over", false, L""},
        {L"room.listbox.item.icon.lv*", L"room.listbox.item.icon.lv12", true, L"12"},
        {L"room.listbox.item.icon.lv*.over", L"room.listbox.item.icon.lv12.over", true, L"12"},
        {L"a*b", L"ab", true, L""},
        {L"a*b", L"a", false, L""},
        {L"plain", L"plain", false, L""},  // no '*': not a pattern
    };
    for (const Case& c : cases) {
        std::wstring cap;
        EXPECT_EQ(MatchName(c.pattern, c.name, &cap), c.match) << std::string(c.name, c.name + wcslen(c.name));
        if (c.match) {
            EXPECT_EQ(cap, c.captured);
        }
    }
    // Every {*} in the text is replaced with the captured value.
    EXPECT_EQ(Substitute(L"zone.{*}.bg {*}", L"7"), L"zone.7.bg 7");

    Theme theme;
    std::wstring error;
    ASSERT_TRUE(LoadText("[image lv*]\nshape = text 0 0 0 0 value=\"{*}级\"\n"
                         "[image lv*.over]\nshape = rect 0 0 0 0 fill=#ffffff\n"
                         "[image lv12]\nshape = rect 0 0 0 0 fill=#000000\n"
                         "[item zonelist]\ncell.*_nomal = image 0 0 0 0 value=zone.{*} state=normal\n",
                         theme, error));
    std::wstring cap;
    EXPECT_EQ(theme.Image(L"lv12"), &theme.Images().at(L"lv12"));  // an exact name first
    // lv3 matches no exact name, so the pattern lv* is used and captures "3".
    EXPECT_EQ(theme.Image(L"lv3", &cap), &theme.Images().at(L"lv*"));
    EXPECT_EQ(cap, L"3");
    // "lv3.over" also fits lv*, with the capture "3.over", but the longer pattern lv*.over is
    // chosen and captures "3".
    EXPECT_EQ(theme.Image(L"#lv3.over", &cap), &theme.Images().at(L"lv*.over"));  // the longer pattern
    EXPECT_EQ(cap, L"3");
    // Cells match names by pattern too. "*_nomal" captures "101", which turns the value zone.{*}
    // into zone.101.
    const Shape* cell = Theme::FindDraw(theme.Item(L"zonelist")->settings.cells, L"101_nomal", &cap);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Substitute(cell->value, cap), L"zone.101");
}

// The skin the suite installs, over the built-in one.
void LoadInstalledSkin(Theme& builtin, Theme& theme) {
    // The path is relative to the current directory of the test run.
    std::ifstream in("resource/skin/skin.ini", std::ios::binary);
    ASSERT_TRUE(in) << "resource/skin/skin.ini beside the test";
    std::stringstream ss;
    ss << in.rdbuf();
    std::wstring error;
    // The helper returns void, so a failed ASSERT here only leaves the helper. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(LoadText(BuiltinSkinText(), builtin, error));
    ASSERT_TRUE(LoadText(ss.str(), theme, error, &builtin)) << U8(error);
}

// The skin the suite installs loads, and has the items its windows name.
TEST(SkinTheme, InstalledSkinLoads) {
    Theme builtin, theme;
    ASSERT_NO_FATAL_FAILURE(LoadInstalledSkin(builtin, theme));
    for (const wchar_t* item : {L"tipsdialog", L"nomoneytipsdialog", L"myqndialog", L"tipdlgcenterstatic",
                                L"tipdlgboldcenterstatic", L"commonbutton", L"tipczbtn", L"tiptgfhbtn", L"tipmfsbtn",
                                L"myqnbtn_grzh", L"myqnbtn_wszl", L"myqnbtn_ltjl", L"myqnbtn_yjfk", L"myqnbtn_fhtg",
                                L"myqnbtn_hjcx", L"myqnbtn_yxbz", L"myqnbtn_gfwz"})
        EXPECT_NE(theme.Item(item), nullptr) << std::string(item, item + wcslen(item));
    ASSERT_NE(theme.Font(L"#default"), nullptr);
}

// The zone list's rows show the platform's zones by name in every state.
TEST(SkinTheme, InstalledSkinNamesThePlatformZones) {
    Theme builtin, theme;
    ASSERT_NO_FATAL_FAILURE(LoadInstalledSkin(builtin, theme));
    struct Zone { const wchar_t* id; const wchar_t* name; };
    // Each zone is checked in its plain, .over and .check images. The text shapes of each image,
    // joined after substitution, must spell out the zone's name.
    for (const Zone& z : {Zone{L"1", L"牛牛赛区"}, Zone{L"2", L"休闲赛区"}}) {
        for (const wchar_t* state : {L"", L".over", L".check"}) {
            const std::wstring image = std::wstring(L"zone.") + z.id + state;
            std::wstring cap;
            const ImageDef* def = theme.Image(image, &cap);
            ASSERT_NE(def, nullptr) << U8(image);
            std::wstring shown;
            for (const Shape& shape : def->shapes)
                if (shape.type == ShapeType::Text) shown += Substitute(shape.value, cap);
            EXPECT_EQ(shown, z.name) << U8(image);
        }
    }
}

}  // namespace
}  // namespace skin

namespace skin {
namespace {

// Parsing is total: damaged skin files give a skin or a reason, never a crash.
TEST(SkinFile, DamagedFilesGiveASkinOrAReason) {
    std::ifstream in("resource/skin/skin.ini", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string original = ss.str();
    Theme builtin;
    std::wstring error;
    ASSERT_TRUE(LoadText(BuiltinSkinText(), builtin, error));
    // The fixed seed makes all 300 rounds identical on every run, so any failure can be repeated.
    std::mt19937 rng(20080808);
    // Fragments include section brackets, pattern and substitution marks, image and palette
    // prefixes, a quote, a line break and non-ASCII bytes.
    const char fragments[][8] = {"[", "]", "=", "*", "{*}", "#", "$", "\"", "-", "\n", "\xff", "\xe4\xb8", "0", ":", " "};
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = original;
        // Each round makes 1 to 4 edits. Each edit either erases up to 40 bytes, inserts a
        // fragment, or overwrites one byte with a random value.
        for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
            std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text.erase(at, 1 + rng() % 40); break;
            case 1: text.insert(at, fragments[rng() % (sizeof fragments / sizeof fragments[0])]); break;
            default: text[at] = static_cast<char>(rng()); break;
            }
        }
        Theme theme;
        error.clear();
        // A damaged text may load or be refused. A refusal must come with a message and leave the
        // theme empty.
        if (!LoadText(text, theme, error, &builtin)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(theme.ItemCount(), 0u);
        }
    }
    // At least one round must be refused, so the damage did reach the parser's checks.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace skin
