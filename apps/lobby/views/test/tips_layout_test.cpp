// The tip dialog's rules without a window: places, visibility and skins of
// every control in each layout the lobby uses, the link buttons' messages,
// and the countdown.
#include "tips_layout.h"

#include "lobby_messages.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One expected control in a layout; when visible is false the four numbers are never compared, so
// the cases fill them with zeros.
struct Expect {
    int id;
    bool visible;
    int x, y, w, h;  // checked for visible controls
};

// The three link buttons of the not-enough-money skin, in the order
// NotEnoughMoneyShowsThreeBigLinks pairs with its skin names.
const std::vector<int> kMoneyLinks = {IDC_TIPS_RECHARGE, IDC_TIPS_PROMOTION, IDC_TIPS_MAGIC_HOUSE};
// The eight account-menu links in the order the skin-name table of
// AccountMenuShowsEightLinksInTwoRows follows, which is not their order on screen.
const std::vector<int> kAccountLinks = {IDC_TIPS_MY_ACCOUNT, IDC_TIPS_PROFILE, IDC_TIPS_FORUM, IDC_TIPS_FEEDBACK,
                                        IDC_TIPS_DIVIDEND,   IDC_TIPS_AWARDS,  IDC_TIPS_HELP,  IDC_TIPS_HOME};

// Builds settings from the five fields the layout cases vary; every other field keeps the default
// of TipsSettings.
TipsSettings Settings(int mode, int countdown, const wchar_t* skin, int w, int h) {
    TipsSettings s;
    s.mode = mode;
    s.countdown = countdown;
    s.skin = skin;
    s.width = w;
    s.height = h;
    return s;
}

// Checks each listed control by id; controls the list leaves out are not checked at all.
void ExpectControls(const TipsLayout& layout, const std::vector<Expect>& expected) {
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << "control " << e.id);
        const TipsControl* c = layout.Find(e.id);
        // ASSERT_NE returns from this helper only, so a missing id stops the check of the
        // remaining entries while the test itself goes on.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->visible, e.visible);
        // A hidden control's place is not compared, whatever it holds.
        if (!e.visible) continue;
        EXPECT_TRUE(c->placed);
        EXPECT_EQ(c->x, e.x);
        EXPECT_EQ(c->y, e.y);
        EXPECT_EQ(c->width, e.w);
        EXPECT_EQ(c->height, e.h);
    }
}

// Checks visibility only; place and skin are left alone.
void ExpectHidden(const TipsLayout& layout, const std::vector<int>& ids) {
    for (int id : ids) {
        const TipsControl* c = layout.Find(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_FALSE(c->visible) << id;
    }
}

TEST(TipsLayout, NoticeShowsOneCentredLine) {
    const TipsLayout l = LayoutTips(Settings(0, 0, L"tipsdialog", 397, 201));
    EXPECT_EQ(l.width, 397);
    EXPECT_EQ(l.height, 201);
    EXPECT_EQ(l.dialogSkin, L"tipsdialog");
    // OK is centred: its x is (397 - 108) / 2 rounded down, 144, and its top, 116, sits 85 above
    // the dialog's bottom at 201.
    ExpectControls(l, {{IDOK, true, 144, 116, 108, 35},
                       {IDCANCEL, false, 0, 0, 0, 0},
                       {IDC_TIPS_LINE1, false, 0, 0, 0, 0},
                       {IDC_TIPS_LINE2, true, 5, 53, 392, 45},  // cut to the window's right edge
                       {IDC_TIPS_COUNTDOWN, false, 0, 0, 0, 0}});
    ExpectHidden(l, kMoneyLinks);
    ExpectHidden(l, kAccountLinks);
    EXPECT_FALSE(l.countdownRuns);
}

TEST(TipsLayout, ModesPlaceButtonsAndLines) {
    struct Case {
        const char* what;
        TipsSettings settings;
        std::vector<Expect> controls;
    };
    // Each case lists only the controls it pins. "odd width" shows the rounding: (399 - 108) / 2 =
    // 145.5 gives 145, and at 500 by 260 OK moves to 196, 175, while the question's two buttons
    // stay at 91 and 206, row 115.
    const Case cases[] = {
        {"two lines", Settings(1, 5, L"tipsdialog", 397, 201),
         {{IDOK, true, 144, 116, 108, 35}, {IDCANCEL, false, 0, 0, 0, 0},
          {IDC_TIPS_LINE1, true, 0, 45, 397, 24}, {IDC_TIPS_LINE2, true, 0, 75, 397, 24},
          {IDC_TIPS_COUNTDOWN, true, 180, 155, 40, 24}}},
        {"question", Settings(2, 0, L"tipsdialog", 397, 201),
         {{IDOK, true, 91, 115, 108, 35}, {IDCANCEL, true, 206, 115, 108, 35},
          {IDC_TIPS_LINE1, true, 0, 45, 397, 24}, {IDC_TIPS_LINE2, true, 0, 75, 397, 24},
          {IDC_TIPS_COUNTDOWN, false, 0, 0, 0, 0}}},
        {"links only", Settings(3, 0, L"tipsdialog", 397, 201),
         {{IDOK, false, 0, 0, 0, 0}, {IDCANCEL, false, 0, 0, 0, 0},
          {IDC_TIPS_LINE1, false, 0, 0, 0, 0}, {IDC_TIPS_LINE2, false, 0, 0, 0, 0}}},
        {"unknown mode is a notice", Settings(7, 0, L"tipsdialog", 397, 201),
         {{IDOK, true, 144, 116, 108, 35}, {IDC_TIPS_LINE1, false, 0, 0, 0, 0},
          {IDC_TIPS_LINE2, true, 5, 53, 392, 45}}},
        // The lines keep their widths where the window holds them.
        {"wide notice", Settings(0, 0, L"tipsdialog", 469, 201), {{IDC_TIPS_LINE2, true, 5, 53, 406, 45}}},
        // Only OK (modes 0 and 1) and the link buttons follow the size.
        {"other size, two lines", Settings(1, 0, L"tipsdialog", 500, 260),
         {{IDOK, true, 196, 175, 108, 35}, {IDC_TIPS_LINE1, true, 0, 45, 411, 24},
          {IDC_TIPS_LINE2, true, 0, 75, 411, 24}}},
        {"other size, question", Settings(2, 0, L"tipsdialog", 500, 260),
         {{IDOK, true, 91, 115, 108, 35}, {IDCANCEL, true, 206, 115, 108, 35}}},
        {"odd width", Settings(0, 0, L"tipsdialog", 399, 201), {{IDOK, true, 145, 116, 108, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectControls(LayoutTips(c.settings), c.controls);
    }
}

// The three links sit in one row 152 apart, a width of 132 plus a gap of 20: 16, 168, 320.
TEST(TipsLayout, NotEnoughMoneyShowsThreeBigLinks) {
    const TipsLayout l = LayoutTips(Settings(0, 0, L"nomoneytipsdialog", 469, 323));
    ExpectControls(l, {{IDOK, true, 180, 238, 108, 35},
                       {IDC_TIPS_RECHARGE, true, 16, 111, 132, 132},
                       {IDC_TIPS_PROMOTION, true, 168, 111, 132, 132},
                       {IDC_TIPS_MAGIC_HOUSE, true, 320, 111, 132, 132}});
    ExpectHidden(l, kAccountLinks);
    const wchar_t* skins[] = {L"tipczbtn", L"tiptgfhbtn", L"tipmfsbtn"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.Find(kMoneyLinks[i])->skinItem, skins[i]);
        EXPECT_EQ(l.Find(kMoneyLinks[i])->skinKind, 103);
    }
}

TEST(TipsLayout, AccountMenuShowsEightLinksInTwoRows) {
    const TipsLayout l = LayoutTips(Settings(3, 0, L"myqndialog", 469, 300));
    // Columns run 107 apart from 45, and the two rows sit at 65 and 188.
    ExpectControls(l, {{IDC_TIPS_PROFILE, true, 45, 65, 57, 83},
                       {IDC_TIPS_AWARDS, true, 152, 65, 57, 83},
                       {IDC_TIPS_HOME, true, 259, 65, 57, 83},
                       {IDC_TIPS_DIVIDEND, true, 366, 65, 57, 83},
                       {IDC_TIPS_MY_ACCOUNT, true, 45, 188, 57, 83},
                       {IDC_TIPS_HELP, true, 152, 188, 57, 83},
                       {IDC_TIPS_FORUM, true, 259, 188, 57, 83},
                       {IDC_TIPS_FEEDBACK, true, 366, 188, 57, 83}});
    ExpectHidden(l, {IDOK, IDCANCEL, IDC_TIPS_LINE1, IDC_TIPS_LINE2, IDC_TIPS_COUNTDOWN});
    ExpectHidden(l, kMoneyLinks);
    const wchar_t* skins[] = {L"myqnbtn_grzh", L"myqnbtn_wszl", L"myqnbtn_ltjl", L"myqnbtn_yjfk",
                              L"myqnbtn_fhtg", L"myqnbtn_hjcx", L"myqnbtn_yxbz", L"myqnbtn_gfwz"};
    // Index i pairs kAccountLinks[i] with skins[i], so the table follows the list's order rather
    // than the grid's.
    for (size_t i = 0; i < kAccountLinks.size(); ++i) EXPECT_EQ(l.Find(kAccountLinks[i])->skinItem, skins[i]);
}

TEST(TipsLayout, LinkSkinNamesAreCaseSensitive) {
    // Only the exact lower-case names bring out links; the empty name is one of the cases, and
    // dialogSkin is kept as given either way.
    for (const wchar_t* skin : {L"NoMoneyTipsDialog", L"MYQNDIALOG", L"tipsdialog", L""}) {
        const TipsLayout l = LayoutTips(Settings(0, 0, skin, 469, 323));
        ExpectHidden(l, kMoneyLinks);
        ExpectHidden(l, kAccountLinks);
        EXPECT_EQ(l.dialogSkin, skin);
    }
}

TEST(TipsLayout, FixedControlsKeepTheirSkins) {
    // Hidden or not, OK, Cancel and the statics are skinned in every layout.
    for (int mode : {0, 1, 2, 3}) {
        const TipsLayout l = LayoutTips(Settings(mode, 0, L"myqndialog", 469, 300));
        EXPECT_EQ(l.Find(IDOK)->skinItem, L"commonbutton");
        EXPECT_EQ(l.Find(IDCANCEL)->skinItem, L"commonbutton");
        EXPECT_EQ(l.Find(IDC_TIPS_LINE1)->skinItem, L"tipdlgcenterstatic");
        EXPECT_EQ(l.Find(IDC_TIPS_LINE2)->skinItem, L"tipdlgboldcenterstatic");
        EXPECT_EQ(l.Find(IDC_TIPS_COUNTDOWN)->skinItem, L"tipdlgcenterstatic");
        EXPECT_EQ(l.Find(IDC_TIPS_COUNTDOWN)->skinKind, 106);
    }
}

TEST(TipsLayout, CountdownAndOkCaption) {
    struct Case {
        int countdown;
        bool runs;
        const wchar_t* text;
    };
    // Only a positive count runs; 0 and negative counts leave the countdown hidden with empty
    // text, while the OK caption passes through in every case.
    for (const Case& c : {Case{1, true, L"1"}, Case{5, true, L"5"}, Case{0, false, L""}, Case{-3, false, L""}}) {
        // Default settings apart from these two fields, so the mode is whatever TipsSettings
        // starts with.
        TipsSettings s;
        s.countdown = c.countdown;
        s.okCaption = L"去注册";
        const TipsLayout l = LayoutTips(s);
        EXPECT_EQ(l.countdownRuns, c.runs) << c.countdown;
        EXPECT_EQ(l.Find(IDC_TIPS_COUNTDOWN)->visible, c.runs) << c.countdown;
        EXPECT_EQ(l.countdownText, c.text);
        EXPECT_EQ(l.okCaption, L"去注册");
    }
}

TEST(TipsCountdown, CancelsWhenItReachesZero) {
    // Tick reports true on the tick that brings the count to zero: from 1 the first tick does,
    // from 3 the third, with the text at 2 after the first.
    TipsCountdown one(1);
    EXPECT_TRUE(one.Runs());
    EXPECT_TRUE(one.Tick());
    EXPECT_EQ(one.Text(), L"0");

    TipsCountdown three(3);
    EXPECT_FALSE(three.Tick());
    EXPECT_EQ(three.Text(), L"2");
    EXPECT_FALSE(three.Tick());
    EXPECT_TRUE(three.Tick());

    EXPECT_FALSE(TipsCountdown(0).Runs());
    EXPECT_FALSE(TipsCountdown(-1).Runs());
}

TEST(TipsLinks, EachButtonPostsItsMessageAndKind) {
    struct Case {
        int id;
        UINT message;
        unsigned kind;
    };
    // Kind 14 appears for two buttons, 1152 and 1165, so a kind alone does not tell the buttons
    // apart.
    const Case cases[] = {
        {1151, WM_RECHARGE, 0},       {1152, WM_OPEN_WEB_LINK, 14}, {1153, WM_OPEN_WEB_LINK, 10},
        {1161, WM_OPEN_WEB_LINK, 5},  {1162, WM_OPEN_WEB_LINK, 3},  {1163, WM_OPEN_WEB_LINK, 9},
        {1164, WM_OPEN_WEB_LINK, 15}, {1165, WM_OPEN_WEB_LINK, 14}, {1166, WM_OPEN_WEB_LINK, 16},
        {1167, WM_OPEN_WEB_LINK, 17}, {1168, WM_OPEN_WEB_LINK, 4},
    };
    for (const Case& c : cases) {
        const auto link = TipsLinkFor(c.id);
        ASSERT_TRUE(link.has_value()) << c.id;
        EXPECT_EQ(link->message, c.message) << c.id;
        EXPECT_EQ(link->kind, c.kind) << c.id;
    }
    // The ids just outside both runs, 1150, 1154, 1160 and 1169, and the fixed controls get no
    // link.
    for (int id : {IDOK, IDCANCEL, 1150, 1154, 1160, 1169, IDC_TIPS_LINE1}) EXPECT_FALSE(TipsLinkFor(id)) << id;
}

}  // namespace
