// The request chains: what one transaction with the wish server asks and
// how it reads the answers (IWishReply and its classes). The connection
// calls a reply's handler for each accepted answer; the reply sends its next
// requests from there, fills the wish data and sets the status: 1 when it
// has everything, 8 when an answer does not fit, 9 when the request cannot
// be made. UI thread only.
#pragma once

#include "protocol/session_messages.h"
#include "protocol/task_messages.h"
#include "wish_data.h"

#include <cstdint>
#include <string>
#include <vector>

// Transaction statuses.
enum WishStatus : std::int32_t {
    kWishRunning = 0,
    kWishDone = 1,
    kWishResultCode = 2,
    kWishTimeout = 3,
    kWishIoError = 4,
    kWishLost = 5,
    kWishConnectFailed = 6,
    kWishUndecodable = 7,
    kWishMismatch = 8,
    kWishImpossible = 9,
};

// Chain kinds.
enum WishChain : std::int32_t { kChainUser = 0, kChainInit = 1, kChainAutoAttention = 2, kChainAutoRefresh = 3 };

// Masks of CMyWishDlg::UpdateView.
enum WishViewMask : unsigned {
    kViewSlots = 0x01,
    kViewTasks = 0x02,
    kViewCounters = 0x04,
    kViewChooseCenter = 0x08,
    kViewHoverFrame = 0x10,
    kViewMoney = 0x40,
    kViewFinished = 0x80,
    kViewBrowseCenter = 0x100,
    kViewCloseChooser = 0x200,
};

// The requests a reply may send (the connection's senders).
class IWishSender {
public:
    virtual void send_goals_full(std::int32_t goalId) = 0;
    virtual void send_list_goals() = 0;
    virtual void send_exchange_goal(std::int32_t goalId, std::int32_t n, bool coupons) = 0;
    virtual void send_interest_act(bool follow, std::int32_t goalId) = 0;
    virtual void send_refresh_count() = 0;
    virtual void send_id_task_goods(const std::vector<std::int32_t>& goalIds) = 0;
    virtual void send_task_list(int which) = 0;  // 0 available, otherwise accepted
    virtual void send_task_full_info(std::int32_t state, std::int32_t taskId) = 0;
    virtual void send_task_action(std::int32_t action, std::int32_t taskId, std::int32_t goalId,
                                  std::int64_t taskValue) = 0;

protected:
    ~IWishSender() = default;
};

// What the chains change on screen.
enum class WishWindow { WishDialog, ChooseCenter };
class IWishUi {
public:
    virtual void UpdateView(unsigned mask) = 0;
    virtual void EnableWindow(WishWindow which, bool enable) = 0;
    virtual void ShowExchangeDone(bool coupons, const std::u16string& awardName) = 0;
    virtual void ResetHover() = 0;
    // A one-button tip (the failure of a user request).
    virtual void ShowMessage(const std::u16string& text) = 0;

protected:
    ~IWishUi() = default;
};

struct WishContext {
    WishDataCache& data;
    IWishSender& send;
    IWishUi& ui;
};

class IWishReply {
public:
    explicit IWishReply(std::int32_t chain = kChainUser, bool notify = false) : chain(chain), notify(notify) {}
    virtual ~IWishReply() = default;

    virtual void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) {}
    virtual void OnGoalsFullRsp(WishContext&, const protocol::CMDGA__Goals_full_Rsp&) {}
    virtual void OnListGoalsRsp(WishContext&, const protocol::CMDGA_list_goals_Rsp&) {}
    virtual void OnExchangeGoalsRsp(WishContext&, const protocol::CMDGA_exchange_goals_Rsp&) {}
    virtual void OnInterestActRsp(WishContext&, const protocol::CMDGA_interest_act_Rsp&) {}
    virtual void OnTaskListRsp(WishContext&, const protocol::CMDTK_TaskListRsp&) {}
    virtual void OnTaskFullInfoRsp(WishContext&, const protocol::CMDTK_TaskFullInfoRsp&) {}
    virtual void OnTaskActionRsp(WishContext&, const protocol::CMDTK_TaskActionRsp&) {}
    virtual void OnRefreshCountRsp(WishContext&, const protocol::CMD_RreshCountRsp&) {}
    virtual void OnIDTaskGoodsRsp(WishContext&, const protocol::CMD_IDtaskgoodsRsp&) {}
    virtual void OnBegin(WishContext&) {}
    virtual void OnEnd(WishContext&) {}

    std::int32_t status = kWishRunning;
    std::uintptr_t timerId = 0;
    std::int32_t chain;
    std::int32_t messageId = 0;   // of a status 2
    std::int32_t resultCode = 0;  // of a status 2
    bool notify;

protected:
    void Fail(std::int32_t s = kWishMismatch) { status = s; }
    void Done() { status = kWishDone; }
};

// The start-up chain.
class CWishInitReply : public IWishReply {
public:
    CWishInitReply() : IWishReply(kChainInit, true) {}
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnListGoalsRsp(WishContext&, const protocol::CMDGA_list_goals_Rsp&) override;
    void OnGoalsFullRsp(WishContext&, const protocol::CMDGA__Goals_full_Rsp&) override;
    void OnTaskListRsp(WishContext&, const protocol::CMDTK_TaskListRsp&) override;
    void OnTaskFullInfoRsp(WishContext&, const protocol::CMDTK_TaskFullInfoRsp&) override;
    void OnRefreshCountRsp(WishContext&, const protocol::CMD_RreshCountRsp&) override;
    void OnIDTaskGoodsRsp(WishContext&, const protocol::CMD_IDtaskgoodsRsp&) override;

private:
    void FirstTask(WishContext&);
    void NextTask(WishContext&);
    SlotTask* CurrentTask(WishContext&);
    void CheckDone(WishContext&);
    bool IsFollowed(std::int32_t goalId) const;

    std::vector<std::int32_t> followed_;  // the goal list's ids, each once
    unsigned listFlags_ = 0;
    bool listsReady_ = false;
    std::size_t slot_ = 0, task_ = 0;
    bool goalListReceived_ = false;
    std::size_t goalDetails_ = 0;
    bool refreshCountReceived_ = false;
    bool goodsReceived_ = false;
};

// The automatic first wishes: three goal ids from wish.ini.
class CWishAutoAttenReply : public IWishReply {
public:
    explicit CWishAutoAttenReply(std::vector<std::int32_t> goalIds)
        : IWishReply(kChainAutoAttention, true), goalIds_(std::move(goalIds)) {}
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnInterestActRsp(WishContext&, const protocol::CMDGA_interest_act_Rsp&) override;
    void OnIDTaskGoodsRsp(WishContext&, const protocol::CMD_IDtaskgoodsRsp&) override;
    void OnGoalsFullRsp(WishContext&, const protocol::CMDGA__Goals_full_Rsp&) override;

private:
    void CheckDone();
    std::vector<std::int32_t> goalIds_;
    std::size_t follows_ = 0, goods_ = 0, details_ = 0;
};

// A task refresh: the shared part of the automatic and the user's refresh.
class CWishRefreshBase : public IWishReply {
public:
    using IWishReply::IWishReply;
    void OnTaskFullInfoRsp(WishContext&, const protocol::CMDTK_TaskFullInfoRsp&) override;
    void OnRefreshCountRsp(WishContext&, const protocol::CMD_RreshCountRsp&) override;
    void OnTaskListRsp(WishContext&, const protocol::CMDTK_TaskListRsp&) override;

protected:
    virtual void Complete(WishContext&) { Done(); }
    void CompleteWhenAllArrived(WishContext&);
    std::size_t detailsRequested_ = 0, detailsReceived_ = 0;
    bool refreshCountReceived_ = false;
};

class CWishAutoRefreshReply : public CWishRefreshBase {
public:
    CWishAutoRefreshReply() : CWishRefreshBase(kChainAutoRefresh, true) {}
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
};

class CWishRefreshReplyEx : public CWishRefreshBase {
public:
    CWishRefreshReplyEx() = default;
    void OnBegin(WishContext& c) override;
    void OnEnd(WishContext& c) override;
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnTaskActionRsp(WishContext&, const protocol::CMDTK_TaskActionRsp&) override;

protected:
    void Complete(WishContext&) override;

private:
    std::size_t giveUpsSent_ = 0, giveUpsAnswered_ = 0;
};

// One task action chosen in the wish dialog.
class CWishActReply : public IWishReply {
public:
    CWishActReply(std::int32_t action, std::int32_t taskId, std::int32_t goalId, std::int64_t taskValue)
        : action_(action), taskId_(taskId), goalId_(goalId), taskValue_(taskValue) {}
    void OnBegin(WishContext& c) override;
    void OnEnd(WishContext& c) override;
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnTaskActionRsp(WishContext&, const protocol::CMDTK_TaskActionRsp&) override;

private:
    std::int32_t action_, taskId_, goalId_;
    std::int64_t taskValue_;
};

// The award list.
class CWishQueryAwardReply : public IWishReply {
public:
    explicit CWishQueryAwardReply(bool fromQueryAward) : fromQueryAward_(fromQueryAward) {}
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnGoalsFullRsp(WishContext&, const protocol::CMDGA__Goals_full_Rsp&) override;

private:
    bool fromQueryAward_;
};

// Exchanging a wish; the payment travels as its own flag.
class CWishBuyReply : public IWishReply {
public:
    CWishBuyReply(std::int32_t goalId, std::int32_t n, bool coupons, bool fromWishDialog, std::u16string awardName)
        : goalId_(goalId), n_(n), coupons_(coupons), fromWishDialog_(fromWishDialog), name_(std::move(awardName)) {}
    void OnBegin(WishContext& c) override;
    void OnEnd(WishContext& c) override;
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnExchangeGoalsRsp(WishContext&, const protocol::CMDGA_exchange_goals_Rsp&) override;

private:
    std::int32_t goalId_, n_;
    bool coupons_, fromWishDialog_;
    std::u16string name_;
};

// Following and stopping to follow, one operation after the other.
struct AttentionOp {
    bool follow = false;
    std::int32_t goalId = 0;
};

class CWishAttentionReplyEx : public IWishReply {
public:
    static constexpr std::size_t kMaxOperations = 8;
    explicit CWishAttentionReplyEx(std::vector<AttentionOp> ops) : ops_(std::move(ops)) {
        if (ops_.size() > kMaxOperations) ops_.resize(kMaxOperations);
    }
    void OnBegin(WishContext& c) override;
    void OnEnd(WishContext& c) override;
    void OnLoginRsp(WishContext&, const protocol::CMD_Login_Rsp&) override;
    void OnTaskActionRsp(WishContext&, const protocol::CMDTK_TaskActionRsp&) override;
    void OnInterestActRsp(WishContext&, const protocol::CMDGA_interest_act_Rsp&) override;
    void OnIDTaskGoodsRsp(WishContext&, const protocol::CMD_IDtaskgoodsRsp&) override;

private:
    const AttentionOp* Current() const { return index_ < ops_.size() ? &ops_[index_] : nullptr; }
    void SendCurrentInterest(WishContext&);
    void NextOperation(WishContext&);

    std::vector<AttentionOp> ops_;
    std::size_t index_ = 0;
    bool followOutstanding_ = false, goodsOutstanding_ = false;
    std::size_t giveUpsSent_ = 0, giveUpsAnswered_ = 0;
};

// Replaces every slot task by the refreshed set (list kind 100) and asks for
// the details of new tasks; false leaves the data unchanged.
bool MergeRefreshedTaskList(WishContext& c, const protocol::CMDTK_TaskListRsp& rsp, std::size_t& requested);
