/*
 * Computes the tip dialog's size, skin, and the visibility, place and skin of its sixteen controls
 * from a TipsSettings alone, with no window, plus the countdown's first text and the OK caption.
 * LayoutTips chooses by mode and by skin name, and TipsLayout::Find looks controls up in the
 * result. TipsLinkFor maps a link button's id to its message and value, reading the same two
 * tables that give the buttons their skin items.
 */
#include "tips_layout.h"

#include "../lobby_messages.h"
#include "../res/resource.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kButtonKind = 103;
constexpr int kStaticKind = 106;

constexpr int kButtonWidth = 108;
constexpr int kButtonHeight = 35;

// Ties a link button's id to its skin item and to the message TipsLinkFor returns, so both read
// the same row.
struct LinkButton {
    int id;
    const wchar_t* skinItem;
    TipsLink link;
};

// The not-enough-money buttons, in id order.
constexpr LinkButton kMoneyLinks[] = {
    {IDC_TIPS_RECHARGE, L"tipczbtn", {WM_RECHARGE, 0}},
    {IDC_TIPS_PROMOTION, L"tiptgfhbtn", {WM_OPEN_WEB_LINK, 14}},
    {IDC_TIPS_MAGIC_HOUSE, L"tipmfsbtn", {WM_OPEN_WEB_LINK, 10}},
};

// The account menu buttons, in id order.
constexpr LinkButton kAccountLinks[] = {
    {IDC_TIPS_MY_ACCOUNT, L"myqnbtn_grzh", {WM_OPEN_WEB_LINK, 5}},
    {IDC_TIPS_PROFILE, L"myqnbtn_wszl", {WM_OPEN_WEB_LINK, 3}},
    {IDC_TIPS_FORUM, L"myqnbtn_ltjl", {WM_OPEN_WEB_LINK, 9}},
    {IDC_TIPS_FEEDBACK, L"myqnbtn_yjfk", {WM_OPEN_WEB_LINK, 15}},
    {IDC_TIPS_DIVIDEND, L"myqnbtn_fhtg", {WM_OPEN_WEB_LINK, 14}},
    {IDC_TIPS_AWARDS, L"myqnbtn_hjcx", {WM_OPEN_WEB_LINK, 16}},
    {IDC_TIPS_HELP, L"myqnbtn_yxbz", {WM_OPEN_WEB_LINK, 17}},
    {IDC_TIPS_HOME, L"myqnbtn_gfwz", {WM_OPEN_WEB_LINK, 4}},
};

TipsControl Placed(int id, int x, int y, int width, int height) {
    TipsControl c;
    c.id = id;
    c.visible = true;
    c.placed = true;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

// Only the id is set; every other field keeps TipsControl's default.
TipsControl Hidden(int id) {
    TipsControl c;
    c.id = id;
    return c;
}

TipsControl Skinned(TipsControl c, int kind, const wchar_t* item) {
    c.skinKind = kind;
    c.skinItem = item;
    return c;
}

}  // namespace

// A linear search that returns the first match or nullptr; the pointer points into controls and
// stays valid only while that vector is unchanged.
const TipsControl* TipsLayout::Find(int id) const {
    for (const TipsControl& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

TipsLayout LayoutTips(const TipsSettings& s) {
    const int w = s.width;
    const int h = s.height;
    TipsLayout layout;
    layout.width = w;
    layout.height = h;
    layout.dialogSkin = s.skin;

    // OK, Cancel and the two lines by mode; the OK button sits centred near
    // the bottom in the notice layouts, and the question's buttons are fixed.
    TipsControl ok = Placed(IDOK, w / 2 - kButtonWidth / 2, h - 85, kButtonWidth, kButtonHeight);
    TipsControl cancel = Hidden(IDCANCEL);
    TipsControl line1 = Placed(IDC_TIPS_LINE1, 0, 45, 411, 24);
    TipsControl line2 = Placed(IDC_TIPS_LINE2, 0, 75, 411, 24);
    // Example for 397 by 201: OK sits at x 198 - 54 = 144, y 116. Mode 1 keeps both lines, mode 2
    // fixes OK and Cancel side by side, mode 3 hides OK and both lines, and any other mode,
    // negative included, shows only a taller second line.
    switch (s.mode) {
    case 1:
        break;
    case 2:
        ok = Placed(IDOK, 91, 115, kButtonWidth, kButtonHeight);
        cancel = Placed(IDCANCEL, 206, 115, kButtonWidth, kButtonHeight);
        break;
    case 3:
        ok = Hidden(IDOK);
        line1 = Hidden(IDC_TIPS_LINE1);
        line2 = Hidden(IDC_TIPS_LINE2);
        break;
    default:
        line1 = Hidden(IDC_TIPS_LINE1);
        line2 = Placed(IDC_TIPS_LINE2, 5, 53, 406, 45);
        break;
    }
    // A line wider than the window would be cut at its right edge and drawn
    // off centre: it ends at the edge instead.
    for (TipsControl* line : {&line1, &line2}) {
        // Example at width 397: line1 from x 0 keeps 397 of its 411, and the notice's line2 from x
        // 5 keeps 392. A window narrower than x gives 0, never a negative width.
        if (line->placed) line->width = std::max(0, std::min(line->width, w - line->x));
    }
    TipsControl countdown = Placed(IDC_TIPS_COUNTDOWN, 180, 155, 40, 24);
    // A zero or negative countdown leaves it hidden.
    countdown.visible = s.countdown > 0;  // hidden in the template

    // Order: OK, Cancel, the two lines, the countdown, then the three money buttons and the eight
    // account buttons.
    layout.controls = {Skinned(ok, kButtonKind, L"commonbutton"), Skinned(cancel, kButtonKind, L"commonbutton"),
                       Skinned(line1, kStaticKind, L"tipdlgcenterstatic"),
                       Skinned(line2, kStaticKind, L"tipdlgboldcenterstatic"),
                       Skinned(countdown, kStaticKind, L"tipdlgcenterstatic")};

    // Link buttons, by the skin item (compared case-sensitively).
    const bool money = s.skin == L"nomoneytipsdialog";
    // Any other skin leaves all eleven link buttons hidden but still listed.
    const bool account = s.skin == L"myqndialog";
    // Example at 469 by 323: the buttons are 132 square at x 16, 168 and 320, y 111.
    const int moneyX[] = {w / 2 - 218, w / 2 - 66, w / 2 + 86};
    for (size_t i = 0; i < std::size(kMoneyLinks); ++i) {
        const LinkButton& b = kMoneyLinks[i];
        layout.controls.push_back(money ? Skinned(Placed(b.id, moneyX[i], h - 212, 132, 132), kButtonKind, b.skinItem)
                                        : Hidden(b.id));
    }
    // Upper row: profile, awards, home, dividend; lower row: account, help,
    // forum, feedback.
    const int column[] = {w / 2 - 189, w / 2 - 82, w / 2 + 25, w / 2 + 132};
    struct Cell {
        int id;
        int x;
        int y;
    };
    // cells[i] pairs with kAccountLinks[i] by position, so both must keep one order. At 469 by 300
    // the columns are x 45, 152, 259 and 366, and the rows are y 65 and 188.
    const Cell cells[] = {
        {IDC_TIPS_MY_ACCOUNT, column[0], h - 112}, {IDC_TIPS_PROFILE, column[0], h - 235},
        {IDC_TIPS_FORUM, column[2], h - 112},      {IDC_TIPS_FEEDBACK, column[3], h - 112},
        {IDC_TIPS_DIVIDEND, column[3], h - 235},   {IDC_TIPS_AWARDS, column[1], h - 235},
        {IDC_TIPS_HELP, column[1], h - 112},       {IDC_TIPS_HOME, column[2], h - 235},
    };
    for (size_t i = 0; i < std::size(kAccountLinks); ++i) {
        const LinkButton& b = kAccountLinks[i];
        const Cell& cell = cells[i];
        layout.controls.push_back(account ? Skinned(Placed(b.id, cell.x, cell.y, 57, 83), kButtonKind, b.skinItem)
                                          : Hidden(b.id));
    }

    const TipsCountdown timer(s.countdown);
    layout.countdownRuns = timer.Runs();
    // The text is left empty when the countdown does not run.
    if (timer.Runs()) layout.countdownText = timer.Text();
    layout.okCaption = s.okCaption;
    return layout;
}

// Money buttons are searched first; an id in neither table gives nullopt.
std::optional<TipsLink> TipsLinkFor(int controlId) {
    for (const LinkButton& b : kMoneyLinks) {
        if (b.id == controlId) return b.link;
    }
    for (const LinkButton& b : kAccountLinks) {
        if (b.id == controlId) return b.link;
    }
    return std::nullopt;
}
