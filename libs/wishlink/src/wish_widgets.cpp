/*
 * Filters Esc and Enter for the wish dialogs, and converts field by field between the programs'
 * AwardItem and the link's WishItem records. The spare text has no field in WishItem, so
 * ToWishItems drops it and ToAwardItems leaves it empty. The integers change between signed and
 * unsigned 32-bit in both directions, so -1 goes out as 0xFFFFFFFF and comes back as -1.
 */
#include "wishlink/wish_widgets.h"

bool IsWishSwallowedKey(const MSG& msg) {
    // Only key-down counts, so the key-up of Esc and the WM_CHAR of Enter still pass.
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN);
}

bool CWishBaseDialog::PreTranslateMessage(MSG& msg) {
    // Swallowed only when the key went to the dialog itself or one of its descendants; keys for
    // other windows go on to the base dialog.
    if (IsWishSwallowedKey(msg) && (msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd))) return true;
    return CDialog::PreTranslateMessage(msg);
}

std::vector<wishlink::WishItem> ToWishItems(const std::vector<AwardItem>& items) {
    std::vector<wishlink::WishItem> out;
    out.reserve(items.size());
    for (const AwardItem& a : items) {
        wishlink::WishItem w;
        w.goalId = std::uint32_t(a.id);
        w.total = std::uint32_t(a.total);
        w.name = ToU16(a.name);
        w.picture = ToU16(a.picture);
        w.state = std::uint32_t(a.state);
        w.done = std::uint32_t(a.done);
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<AwardItem> ToAwardItems(const std::vector<wishlink::WishItem>& items) {
    std::vector<AwardItem> out;
    out.reserve(items.size());
    for (const wishlink::WishItem& w : items) {
        AwardItem a;
        a.id = std::int32_t(w.goalId);
        a.total = std::int32_t(w.total);
        a.name = ToWide(w.name);
        a.picture = ToWide(w.picture);
        a.state = std::int32_t(w.state);
        a.done = std::int32_t(w.done);
        out.push_back(std::move(a));
    }
    return out;
}
