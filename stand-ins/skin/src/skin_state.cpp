/*
 * SkinState keeps one WindowRecord per window key, holding its skin item and the DrawLayers for
 * the window and its cells. Setters go through Edit, which creates the record and layer on demand
 * through operator[], so draw items can be stored before Attach runs. Getters go through Find and
 * Layer, which never create anything and return null or nullopt for anything not stored. Names,
 * values and styles are cut to kMaxText on the way in. The row methods re-key cells as list rows
 * are inserted, removed or cleared.
 */
#include "skin_state.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace skin {

namespace {

// The smallest and largest column let lower_bound and upper_bound over (row, column) keys cover
// every column of a row.
constexpr int kFirstColumn = std::numeric_limits<int>::min();
constexpr int kLastColumn = std::numeric_limits<int>::max();

// Keeps the first kMaxText characters and drops the rest.
std::wstring Bounded(const std::wstring& text) {
    return text.size() <= SkinState::kMaxText ? text : text.substr(0, SkinState::kMaxText);
}

}  // namespace

bool DrawLayer::empty() const {
    return values.empty() && named_visible.empty() && numbered_visible.empty() && style.empty();
}

// operator[] keeps the draw items of an existing record; only kind, item and flag are replaced.
void SkinState::Attach(WindowKey window, int kind, const std::wstring& item, int flag) {
    WindowRecord& record = windows_[window];
    record.kind = kind;
    record.item = Bounded(item);
    record.flag = flag;
}

void SkinState::Forget(WindowKey window) { windows_.erase(window); }

void SkinState::ForgetAll() { windows_.clear(); }

const WindowRecord* SkinState::Find(WindowKey window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

bool SkinState::IsSkinned(WindowKey window) const {
    const WindowRecord* record = Find(window);
    // A record can exist with kind 0 when draw items were set before Attach, and it does not count
    // as skinned.
    return record && record->kind != 0;
}

DrawLayer* SkinState::Edit(WindowKey window, RowKey row, int column) {
    // Rows below -1 are refused; row -1 is the window's own layer; any other row creates or finds
    // the cell at (row, column).
    if (row < kWindowRow) return nullptr;
    WindowRecord& record = windows_[window];
    if (row == kWindowRow) return &record.self;
    return &record.cells[{row, column}];
}

const DrawLayer* SkinState::Layer(WindowKey window, RowKey row, int column) const {
    const WindowRecord* record = Find(window);
    if (!record || row < kWindowRow) return nullptr;
    if (row == kWindowRow) return &record->self;
    auto it = record->cells.find({row, column});
    return it == record->cells.end() ? nullptr : &it->second;
}

bool SkinState::SetValue(WindowKey window, RowKey row, int column, const std::wstring& name,
                         const std::wstring& value) {
    DrawLayer* layer = Edit(window, row, column);
    if (!layer || name.empty()) return false;
    layer->values[Bounded(name)] = Bounded(value);
    return true;
}

bool SkinState::SetVisible(WindowKey window, RowKey row, int column, const std::wstring& name,
                           bool visible) {
    DrawLayer* layer = Edit(window, row, column);
    if (!layer || name.empty()) return false;
    layer->named_visible[Bounded(name)] = visible;
    return true;
}

bool SkinState::SetVisibleRange(WindowKey window, RowKey row, int column, int first, int last,
                                bool visible) {
    // The difference is taken in long long so INT_MIN..INT_MAX cannot overflow; 0..4095 (4096
    // numbers) passes and 0..4096 is refused. The loop counter is also long long, so it ends even
    // when last is INT_MAX.
    if (first > last) std::swap(first, last);
    if (static_cast<long long>(last) - first >= kMaxRange) return false;
    DrawLayer* layer = Edit(window, row, column);
    if (!layer) return false;
    for (long long n = first; n <= last; ++n) layer->numbered_visible[static_cast<int>(n)] = visible;
    return true;
}

bool SkinState::SetStyle(WindowKey window, RowKey row, int column, const std::wstring& style) {
    // Styles are refused for the window's own layer.
    if (row == kWindowRow) return false;  // styles belong to cells
    DrawLayer* layer = Edit(window, row, column);
    if (!layer) return false;
    layer->style = Bounded(style);
    return true;
}

std::optional<std::wstring> SkinState::Value(WindowKey window, RowKey row, int column,
                                             const std::wstring& name) const {
    const DrawLayer* layer = Layer(window, row, column);
    if (!layer) return std::nullopt;
    auto it = layer->values.find(name);
    if (it == layer->values.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> SkinState::Visible(WindowKey window, RowKey row, int column,
                                       const std::wstring& name) const {
    const DrawLayer* layer = Layer(window, row, column);
    if (!layer) return std::nullopt;
    auto it = layer->named_visible.find(name);
    if (it == layer->named_visible.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> SkinState::Visible(WindowKey window, RowKey row, int column, int number) const {
    const DrawLayer* layer = Layer(window, row, column);
    if (!layer) return std::nullopt;
    auto it = layer->numbered_visible.find(number);
    if (it == layer->numbered_visible.end()) return std::nullopt;
    return it->second;
}

std::wstring SkinState::Style(WindowKey window, RowKey row, int column) const {
    const DrawLayer* layer = Layer(window, row, column);
    return layer ? layer->style : std::wstring();
}

void SkinState::RowsInserted(WindowKey window, RowKey at, RowKey count) {
    auto it = windows_.find(window);
    if (it == windows_.end() || at < 0 || count <= 0) return;
    auto& cells = it->second.cells;
    std::vector<std::pair<std::pair<RowKey, int>, DrawLayer>> moved;
    // Every cell from row `at` onward is collected, erased and reinserted with its row raised by
    // count; changing keys in place would collide with cells not yet moved. Example: cells on rows
    // 2 and 3, insert at 2 with count 1, end on rows 3 and 4.
    for (auto c = cells.lower_bound({at, kFirstColumn}); c != cells.end();) {
        moved.emplace_back(std::make_pair(c->first.first + count, c->first.second), std::move(c->second));
        c = cells.erase(c);
    }
    for (auto& m : moved) cells.emplace(std::move(m.first), std::move(m.second));
}

void SkinState::RowRemoved(WindowKey window, RowKey at) {
    auto it = windows_.find(window);
    if (it == windows_.end() || at < 0) return;
    auto& cells = it->second.cells;
    std::vector<std::pair<std::pair<RowKey, int>, DrawLayer>> moved;
    // Cells of row `at` are dropped and later rows move up one. Example: rows 1, 2 and 3 with
    // removal at 2 leave rows 1 and 2, the old row 3 now being 2.
    for (auto c = cells.lower_bound({at, kFirstColumn}); c != cells.end();) {
        if (c->first.first != at)
            moved.emplace_back(std::make_pair(c->first.first - 1, c->first.second), std::move(c->second));
        c = cells.erase(c);
    }
    for (auto& m : moved) cells.emplace(std::move(m.first), std::move(m.second));
}

void SkinState::RowForgotten(WindowKey window, RowKey row) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    auto& cells = it->second.cells;
    // Erases every column of one row; the keys of other rows are unchanged.
    cells.erase(cells.lower_bound({row, kFirstColumn}), cells.upper_bound({row, kLastColumn}));
}

void SkinState::RowsCleared(WindowKey window) {
    auto it = windows_.find(window);
    if (it != windows_.end()) it->second.cells.clear();
}

}  // namespace skin
