// What each window shows beyond its skin item: the draw items the program
// set (values, visibility of named and numbered items) for the window itself
// and for each cell of its rows, and the row styles. Plain data, no windows:
// the kit's window layer keys it by window handle and row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace skin {

using WindowKey = std::uintptr_t;
using RowKey = std::intptr_t;
constexpr RowKey kWindowRow = -1;  // the window itself, not one of its cells

// The draw items of the window itself or of one cell.
struct DrawLayer {
    std::map<std::wstring, std::wstring> values;
    std::map<std::wstring, bool> named_visible;
    std::map<int, bool> numbered_visible;
    std::wstring style;  // row style of a cell
    bool empty() const;
};

struct WindowRecord {
    int kind = 0;           // 0 until the window is skinned
    std::wstring item;
    int flag = 0;
    DrawLayer self;
    std::map<std::pair<RowKey, int>, DrawLayer> cells;  // (row, column)
};

class SkinState {
public:
    // The window is drawn as `item` from now on; draw items already set stay.
    void Attach(WindowKey window, int kind, const std::wstring& item, int flag);
    // The window is gone: everything about it is dropped.
    void Forget(WindowKey window);
    void ForgetAll();

    const WindowRecord* Find(WindowKey window) const;
    bool IsSkinned(WindowKey window) const;
    std::size_t WindowCount() const { return windows_.size(); }
    template <typename F>
    void ForEach(F&& f) const {
        for (const auto& [key, record] : windows_) f(key, record);
    }

    // row kWindowRow addresses the window itself; rows below -1 are refused.
    bool SetValue(WindowKey window, RowKey row, int column, const std::wstring& name,
                  const std::wstring& value);
    bool SetVisible(WindowKey window, RowKey row, int column, const std::wstring& name, bool visible);
    // first..last in either order; at most kMaxRange numbers per call.
    bool SetVisibleRange(WindowKey window, RowKey row, int column, int first, int last, bool visible);
    bool SetStyle(WindowKey window, RowKey row, int column, const std::wstring& style);

    std::optional<std::wstring> Value(WindowKey window, RowKey row, int column,
                                      const std::wstring& name) const;
    std::optional<bool> Visible(WindowKey window, RowKey row, int column, const std::wstring& name) const;
    std::optional<bool> Visible(WindowKey window, RowKey row, int column, int number) const;
    std::wstring Style(WindowKey window, RowKey row, int column) const;
    const DrawLayer* Layer(WindowKey window, RowKey row, int column) const;

    // Rows of a list that are indexes move when rows come and go.
    void RowsInserted(WindowKey window, RowKey at, RowKey count = 1);
    void RowRemoved(WindowKey window, RowKey at);         // later rows move up
    void RowForgotten(WindowKey window, RowKey row);      // tree items: nothing moves
    void RowsCleared(WindowKey window);

    static constexpr int kMaxRange = 4096;
    static constexpr std::size_t kMaxText = 16384;  // longer names and values are cut

private:
    DrawLayer* Edit(WindowKey window, RowKey row, int column);
    std::map<WindowKey, WindowRecord> windows_;
};

}  // namespace skin
