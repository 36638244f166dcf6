// The emotion picker's grid, in pixels of its 322 x 259 window: 7 columns,
// emotion n in column n mod 7 and row n div 7, cells of 45 x 42 from (3, 3).
#pragma once

#include <windows.h>

namespace emotion_grid {

constexpr int kWidth = 322, kHeight = 259;
constexpr int kColumns = 7, kPitchX = 45, kPitchY = 42, kOrigin = 3;

struct Cell {
    int column, row, index;
};

// The cell under a point; the first pixels at the left and top edges count
// as column and row 0 (the division truncates toward zero).
inline Cell CellAt(POINT p) {
    const int column = (p.x - kOrigin) / kPitchX, row = (p.y - kOrigin) / kPitchY;
    return {column, row, row * kColumns + column};
}

// Whether the cell holds one of `count` emotions.
inline bool Holds(const Cell& c, int count) {
    return c.column >= 0 && c.row >= 0 && c.column < kColumns && c.index < count;
}

inline POINT CellOrigin(int n) { return {n % kColumns * kPitchX + kOrigin, n / kColumns * kPitchY + kOrigin}; }

inline RECT TooltipRect(int n) {
    const POINT o = CellOrigin(n);
    return {o.x, o.y, o.x + kPitchX + 1, o.y + kPitchY + 1};
}

// The preview box sits at the top left, or at the top right while the
// emotion under the mouse lies in the first three columns and rows.
inline POINT PreviewBoxPlace(int n, int backgroundWidth, int boxWidth) {
    if (n % kColumns < 3 && n / kColumns < 3) return {backgroundWidth - boxWidth - 4, 4};
    return {4, 4};
}

}  // namespace emotion_grid
