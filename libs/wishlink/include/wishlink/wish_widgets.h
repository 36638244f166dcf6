// What the lobby's wish and award windows and the wish program's dialogs
// share: the base dialog that ignores Esc and Enter, the interface of
// windows that own award pictures, and the award item.
#pragma once

#include "afx/afx.h"
#include "wishlink/link_records.h"

#include <cstdint>
#include <string>
#include <vector>

// A dialog whose Esc and Enter keys do nothing: no wish dialog closes or
// confirms on them. Otherwise a plain dialog.
class CWishBaseDialog : public afx::CDialog {
public:
    explicit CWishBaseDialog(UINT templateId, HWND parent = nullptr) : CDialog(templateId, parent) {}
    bool PreTranslateMessage(MSG& msg) override;
};

// True when a key-down message is Esc or Enter (what CWishBaseDialog swallows).
bool IsWishSwallowedKey(const MSG& msg);

// A window that owns picture statics the award picture loader may fill.
class IWishPicOwner {
public:
    virtual bool IsPicWnd(HWND window) const = 0;

protected:
    ~IWishPicOwner() = default;
};

// One award as the programs keep it.
struct AwardItem {
    std::int32_t id = 0;       // goal id
    std::int32_t total = 0;    // fragments needed
    std::wstring name;
    std::wstring spare;        // the wish program keeps the large picture address here
    std::wstring picture;      // the small picture address
    std::int32_t state = 0;
    std::int32_t done = 0;     // fragments owned
};

// The records of WISH_CD_WISH_ITEMS and WISH_CD_WISH_PROGRESS; the spare
// text does not travel.
std::vector<wishlink::WishItem> ToWishItems(const std::vector<AwardItem>& items);
std::vector<AwardItem> ToAwardItems(const std::vector<wishlink::WishItem>& items);

// Text conversions at the boundary (both are UTF-16 on Windows).
inline std::wstring ToWide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string ToU16(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
