// The Niu-Niu plug-in's view in the table frame as a player meets it, for
// the end-to-end tests and the tour: where its buttons and the own cards
// lie, what the screen shows of it, and which cards a player picks.
#pragma once

#include "niuniu/dealer.h"
#include "testkit/frame_log.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testkit::table {

// The scene's own size, which the view fills.
constexpr int kViewWidth = 794, kViewHeight = 704;

// The plug-in's view among the frame's children once it shows, else null.
inline HWND View(HWND frameMain) {
    HWND view = ::FindWindowExW(frameMain, nullptr, L"SceneEngineView", nullptr);
    return view && ::IsWindowVisible(view) ? view : nullptr;
}

// Scene points (origin bottom left, one unit a pixel) as the view's client
// pixels (origin top left).
inline POINT ViewPoint(int x, int y) { return {x, kViewHeight - y}; }
// The own cards lie at x = 252 + 72 i, y = 74; the bet buttons and the
// arranged button on y = 170; the exit dialog's OK at (447, 302).
inline POINT OwnCard(int i) { return ViewPoint(252 + 72 * i, 74); }
inline POINT BetButton(int x) { return ViewPoint(x, 170); }
inline POINT ArrangedButton() { return ViewPoint(397, 170); }
inline POINT ExitOk() { return ViewPoint(447, 302); }

// What the screen shows at a point of the view (the scene's frames are
// copied into the view window).
inline COLORREF ScreenPixel(HWND view, POINT p) {
    ::ClientToScreen(view, &p);
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, p.x, p.y);
    ::ReleaseDC(nullptr, screen);
    return c;
}

// The own five cards lie in their places: near each one's lower left
// corner the view shows a card's white face (the empty tray is dark).
inline bool OwnCardsInPlace(HWND view) {
    for (int i = 0; i < 5; ++i) {
        const POINT centre = OwnCard(i);
        const COLORREF c = ScreenPixel(view, {centre.x - 25, centre.y + 35});
        if (c == CLR_INVALID || GetRValue(c) < 220 || GetGValue(c) < 220 || GetBValue(c) < 220) return false;
    }
    return true;
}

// Three cards of the hand to pick: its bull when it has one, else the first three.
inline std::vector<std::uint8_t> ThreeToPick(const niuniu::Hand& hand) {
    niuniu::Shown best;
    niuniu::Evaluate(hand, best);
    if (best.type >= 1 && best.type <= niuniu::kBullBull) return {best.cards[2], best.cards[0], best.cards[1]};
    return {hand[2], hand[0], hand[1]};
}

// A card's place among the own five.
inline int IndexIn(const niuniu::Hand& hand, std::uint8_t card) {
    return static_cast<int>(std::find(hand.begin(), hand.end(), card) - hand.begin());
}

}  // namespace testkit::table
