// The tip dialog's rules, free of any window: where each control goes and
// how it looks in each layout, what the link buttons ask of the main window,
// and the countdown.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What a caller sets before running the tip dialog.
struct TipsSettings {
    int mode = 0;       // 1 two lines, 2 question, 3 links only, any other: notice
    int countdown = 0;  // seconds; 0 or less: none
    std::wstring skin = L"tipsdialog";
    int width = 397;
    int height = 201;
    std::wstring okCaption;  // replaces the OK button's text when not empty
};

// One control of the dialog after the layout: shown or hidden, where it
// goes (pixels, dialog client coordinates) when it is placed, and its skin
// item (kind 0 for none).
struct TipsControl {
    int id = 0;
    bool visible = false;
    bool placed = false;
    int x = 0, y = 0, width = 0, height = 0;
    int skinKind = 0;
    std::wstring skinItem;
};

struct TipsLayout {
    int width = 0;   // the window's size
    int height = 0;
    std::wstring dialogSkin;
    // OK, Cancel, the three statics, then the link buttons in id order.
    std::vector<TipsControl> controls;
    bool countdownRuns = false;
    std::wstring countdownText;
    std::wstring okCaption;  // empty: the template's text stays

    const TipsControl* Find(int id) const;
};

TipsLayout LayoutTips(const TipsSettings& settings);

// What a link button posts to the main window (lParam 0).
struct TipsLink {
    unsigned message;
    unsigned kind;  // wParam: the web page kind
};
std::optional<TipsLink> TipsLinkFor(int controlId);

// The countdown: one tick a second from the start value; the dialog is
// cancelled when it reaches 0.
class TipsCountdown {
public:
    explicit TipsCountdown(int seconds) : left_(seconds) {}
    bool Runs() const { return left_ > 0; }
    int Left() const { return left_; }
    std::wstring Text() const { return std::to_wstring(left_); }
    // One second passed; true when the dialog must now be cancelled.
    bool Tick() { return --left_ <= 0; }

private:
    int left_;
};
