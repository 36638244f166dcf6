// The zone list on the left of the games pane and the room list on its
// right: owner-drawn list boxes whose rows the skin kit draws from per-row
// draw items. Rows carry a zone id or a record key, never a pointer.
#pragma once

#include "afx/afx.h"
#include "matchdata/match_model.h"

class CGameListBox : public afx::CListBox {
public:
    static constexpr int kRowHeight = 43;

    void AddZone(const matchdata::ZoneEntry& zone);
    // The zone id of a row, 0 for none.
    std::int32_t ZoneOf(int row) const;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CGameListBox> messageMap;

private:
    void OnSelChange(UINT);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
};

class CRoomListBox : public afx::CListBox {
public:
    static constexpr int kRowHeight = 80;

    void SetModel(const matchdata::MatchModel* model) { model_ = model; }
    // Rebuilds the rows from the zone's rooms.
    void Fill(std::int32_t zone);
    // Re-texts the row of the room with that match id.
    void UpdateRoom(std::int32_t zone, std::int32_t matchId);
    std::uint32_t KeyOf(int row) const { return static_cast<std::uint32_t>(GetItemData(row)); }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CRoomListBox> messageMap;

private:
    void OnSelChange(UINT);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    int RowAt(POINT p, RECT& rect) const;
    void SetRoomTexts(int row, const matchdata::MatchRecord& room, bool redraw);
    void ResetHot();

    const matchdata::MatchModel* model_ = nullptr;
    int hotRow_ = -1;
};

// The lobby's link cursor over clickable places (cursor resource 146).
void SetLinkCursor();
