// The game update dialog: one worker per game brings the game's folder up to
// date (game_update.h); the dialog shows the download's percentage and ends
// with OK once every worker has succeeded, with Cancel when the player gives
// up. Run modally on the UI thread; workers reach it only by posted messages.
#pragma once

#include "afx/afx.h"
#include "game_update.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// One game being updated: the job, the state it shares with its worker.
struct UpdateTask {
    GameUpdateJob job;
    std::shared_ptr<GameUpdateState> state;
};

enum class UpdateTaskStart { started, busy, failed };

class CUpdateDlg : public afx::CDialog {
public:
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kPollMs = 500;

    CUpdateDlg(std::shared_ptr<GameUpdateSystem> system, HWND parent = nullptr);
    ~CUpdateDlg() override;

    // Starts the worker of a game unless one for its engine name is there.
    UpdateTaskStart AddTask(const GameUpdateJob& job);
    std::size_t TaskCount() const { return tasks_.size(); }

    // Shows a failure: "下载任务失败" (the lobby's tip box; a message box
    // unless set).
    std::function<void(const std::wstring&)> showTip;

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CUpdateDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    bool AnyRunning() const;
    void ShowPercent(int percent);
    void OnTimer(UINT_PTR);
    LRESULT OnProgress(WPARAM, LPARAM);
    LRESULT OnFailed(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    // Every worker still running is told to stop and forgets this window.
    void ReleaseTasks();

    std::shared_ptr<GameUpdateSystem> system_;
    std::map<std::wstring, UpdateTask> tasks_;
    afx::CProgressCtrl progress_;
};

// The dialog's texts.
constexpr wchar_t kUpdatePercentText[] = L"正在下载文件，已完成%d%%";
constexpr wchar_t kUpdateFailedText[] = L"下载任务失败";
constexpr wchar_t kUpdateBusyText[] = L"该游戏的上一次更新尚未结束，请稍后再试";
constexpr wchar_t kUpdateCancelQuestion[] = L"还有任务没完成，是否取消？";
constexpr wchar_t kUpdateCancelCaption[] = L"信息";
