// The match tree of the games pane: group rows by category, match rows,
// and plan rows under a timed match with several starts, drawn by the skin
// kit; each match and plan row ends in a state button. Rows carry the
// record's key; the tree never keeps a record pointer.
#pragma once

#include "afx/afx.h"
#include "matchdata/tree_rows.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct MatchTreeNode {
    HTREEITEM item = nullptr;
    matchdata::TreeLevel level = matchdata::TreeLevel::Group;
    std::int32_t matchId = 0;
    std::int32_t planId = 0;
};

class CMatchTreeCtrl : public afx::CTreeCtrl {
public:
    static constexpr int kRowHeight = 32;

    void SetModel(const matchdata::MatchModel* model) { model_ = model; }

    // Rebuilds every row from the zone's records; log gets the lines of
    // matches without plans. The first rows come at once, the rest in
    // slices of at most kSliceMs between other messages, so a long list
    // keeps the window live.
    static constexpr unsigned kSliceMs = 25;
    void Fill(std::int32_t zone, const matchdata::LocalTime& today,
              const std::function<void(const std::u16string&)>& log);
    // Refreshes the row of one match (and its plan rows).
    void Refresh(std::int32_t zone, std::int32_t matchId, const matchdata::LocalTime& today,
                 const std::function<void(const std::u16string&)>& log);

    void AddNode(std::unique_ptr<MatchTreeNode> node);
    MatchTreeNode* FindNode(HTREEITEM item) const;
    // Frees every node; the hot rows go with them.
    void ClearNodes();
    std::size_t NodeCount() const { return nodes_.size(); }
    // True while rows of the last fill are still to come.
    bool Filling() const { return next_ < pending_.size(); }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMatchTreeCtrl> messageMap;

private:
    enum class Mode { Hover, Click };
    HTREEITEM InsertRow(const std::u16string& text, HTREEITEM parent, std::uint32_t key);
    // fresh: a row just inserted, whose draw items still have the skin's defaults.
    void SetRow(HTREEITEM item, const matchdata::TreeRow& row, bool fresh);
    void SetStateButton(HTREEITEM item, std::int32_t state, bool signedUp, bool fresh = false);
    void AddRecordRows(HTREEITEM group, const matchdata::MatchRecord& r, const matchdata::LocalTime& today,
                       const std::function<void(const std::u16string&)>& log);
    void DeleteChildren(HTREEITEM item);
    void HitButtons(POINT p, Mode mode);
    void LeaveHot();

    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnFillMore(WPARAM, LPARAM);
    void FillSlice();

    const matchdata::MatchModel* model_ = nullptr;
    HTREEITEM hotButton_ = nullptr;
    HTREEITEM hotText_ = nullptr;
    std::vector<std::unique_ptr<MatchTreeNode>> nodes_;
    std::unordered_map<HTREEITEM, MatchTreeNode*> byItem_;

    // The records a fill has still to add: under which group, which record.
    struct Pending {
        HTREEITEM group;
        std::uint32_t key;
    };
    std::vector<Pending> pending_;
    std::size_t next_ = 0;
    std::uint32_t fillSerial_ = 0;
    matchdata::LocalTime fillToday_;
    std::function<void(const std::u16string&)> fillLog_;
};
