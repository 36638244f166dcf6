// The match tree of the games pane: group rows by category, match rows,
// and plan rows under a timed match with several starts, drawn by the skin
// kit; each match and plan row ends in a state button. Rows carry the
// record's key; the tree never keeps a record pointer. The control under
// the window is a RowTree (row_tree.h).
#pragma once

#include "afx/afx.h"
#include "matchdata/tree_rows.h"
#include "row_tree.h"

#include <functional>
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
    // matches without plans. The first screen of rows comes at once, the
    // rest in slices of at most kSliceMs between other messages, so a long
    // list keeps the window live.
    static constexpr unsigned kSliceMs = 20;
    // While filling, the scroll bar takes in the rows come so far this often.
    static constexpr unsigned kShowEveryMs = 250;
    void Fill(std::int32_t zone, const matchdata::LocalTime& today,
              const std::function<void(const std::u16string&)>& log);
    // Refreshes the row of one match (and its plan rows).
    void Refresh(std::int32_t zone, std::int32_t matchId, const matchdata::LocalTime& today,
                 const std::function<void(const std::u16string&)>& log);

    MatchTreeNode* FindNode(HTREEITEM item);
    // Frees every node; the hot rows go with them.
    void ClearNodes();
    std::size_t NodeCount() const { return nodeCount_; }
    // A tree of more rows than this is not cleared at once (see Fill).
    static constexpr std::size_t kClearAtOnce = 2000;
    // True while rows of the last fill are still to come or to go on show,
    // or rows before them to go.
    bool Filling() const;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CMatchTreeCtrl> messageMap;

private:
    enum class Mode { Hover, Click };
    // The control under the window (the dialog template names its class);
    // null when the window is another.
    RowTree* Tree() const;
    std::uint32_t KeyOf(HTREEITEM item) const;
    void AddNode(const MatchTreeNode& node);
    void ForgetNode(HTREEITEM item);
    HTREEITEM InsertRow(const std::u16string& text, HTREEITEM parent, std::uint32_t key);
    // fresh: a row just inserted, whose draw items still have the skin's defaults.
    void SetRow(HTREEITEM item, const matchdata::TreeRow& row, bool fresh);
    void SetStateButton(HTREEITEM item, std::int32_t state, bool signedUp, bool fresh = false);
    // False when the record got no match row.
    bool AddRecordRows(HTREEITEM group, const matchdata::MatchRecord& r, const matchdata::LocalTime& today,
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
    // Adds pending records until screenRows rows that show without opening
    // a match are in, or (screenRows 0) for kSliceMs.
    void FillSlice(std::size_t screenRows);
    // Puts the rows in so far on show: the scroll bar and a repaint.
    void ShowRows();
    // Deletes chunks of the rows taken out of the tree, for kSliceMs.
    void DropRetired();
    bool RowsToCome() const { return next_ < pending_.size(); }

    const matchdata::MatchModel* model_ = nullptr;
    HTREEITEM hotButton_ = nullptr;
    HTREEITEM hotText_ = nullptr;
    // The nodes by their rows' slots in the control (RowTree::Slot): a tree
    // of 100,000 rows grows and is cleared without a step for each.
    std::vector<MatchTreeNode> nodes_;
    std::size_t nodeCount_ = 0;

    // The records a fill has still to add: under which group, which record.
    // Group rows go in when their first record does.
    struct Pending {
        std::size_t group;  // index into groups_
        std::uint32_t key;
    };
    struct OpenGroup {
        std::size_t index = 0;
        HTREEITEM item = nullptr;
        bool open = false;  // expanded
    };
    std::vector<std::u16string> groups_;
    std::vector<Pending> pending_;
    std::size_t next_ = 0;
    OpenGroup group_;
    matchdata::RecordRows recordRows_;  // storage kept from record to record
    std::uint32_t fillSerial_ = 0;
    ULONGLONG shownAt_ = 0;
    bool showDue_ = false;  // rows wait to go on show
    matchdata::LocalTime fillToday_;
    std::function<void(const std::u16string&)> fillLog_;
};
