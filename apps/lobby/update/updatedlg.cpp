/*
 * Runs one detached worker thread per game engine and shows their progress in a modal dialog.
 * AddTask claims the job's staging folder and starts a worker that shares a GameUpdateState with
 * the dialog. The dialog learns of progress and failure only through messages posted to the window
 * stored in that state. A 500 ms timer closes the dialog with OK once every task has succeeded.
 * Destroying the dialog tells each worker to stop and clears its window.
 */
#include "updatedlg.h"

#include "dskin.h"
#include "res/update_resource.h"

#include <system_error>
#include <thread>

namespace {

// The text and the bar sit at x 20 and are 429 wide, which leaves 20 pixels on each side: 20 + 429
// + 20 = 469.
constexpr int kWidth = 469, kHeight = 110;

}  // namespace

using Map = afx::MessageMap<CUpdateDlg>;
const Map CUpdateDlg::messageMap{&afx::CDialog::messageMap, {
    Map::Timer(kPollTimer, &CUpdateDlg::OnTimer),
    Map::On(WM_GAME_UPDATE_PROGRESS, &CUpdateDlg::OnProgress),
    Map::On(WM_GAME_UPDATE_FAILED, &CUpdateDlg::OnFailed),
    Map::On(WM_DESTROY, &CUpdateDlg::OnDestroy),
}};

CUpdateDlg::CUpdateDlg(std::shared_ptr<GameUpdateSystem> system, HWND parent)
    : CDialog(IDD_GAME_UPDATE, parent), system_(std::move(system)) {}

CUpdateDlg::~CUpdateDlg() { ReleaseTasks(); }

UpdateTaskStart CUpdateDlg::AddTask(const GameUpdateJob& job) {
    if (job.engine.empty() || !system_) return UpdateTaskStart::failed;
    // A second job for the same engine reports started but starts no second worker.
    if (tasks_.count(job.engine)) return UpdateTaskStart::started;
    UpdateTask task{job, std::make_shared<GameUpdateState>()};
    // Before OnInitDialog the window is null, so reports wait in the state until OnInitDialog sets
    // the window.
    task.state->window = IsWindow() ? m_hWnd : nullptr;
    // A cancelled dialog's worker may still fill the folder.
    if (!ClaimStagingDir(job.stagingDir)) return UpdateTaskStart::busy;
    try {
        // The worker holds its own shared_ptrs to the state and the system, so both outlive the
        // dialog.
        std::thread([job, state = task.state, system = system_] {
            RunGameUpdate(job, *system, *state);
            ReleaseStagingDir(job.stagingDir);
        }).detach();
    } catch (const std::system_error&) {
        ReleaseStagingDir(job.stagingDir);
        return UpdateTaskStart::failed;
    }
    // The task is recorded only after its thread has started.
    tasks_.emplace(job.engine, std::move(task));
    return UpdateTaskStart::started;
}

BOOL CUpdateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Resize(kWidth, kHeight);
    CenterWindow();
    dsSkinWindow(m_hWnd, DS_KIND_DIALOG, L"updatedialog", 1);
    progress_.SubclassWindow(Item(IDC_GAME_UPDATE_BAR));
    dsSkinWindow(progress_, DS_KIND_PROGRESS, L"updateBar", 0);
    Item(IDC_GAME_UPDATE_TEXT).Move(20, 44, 429, 18);
    progress_.Move(20, 66, 429, 16);
    progress_.SetRange(0, 100);
    progress_.SetPos(0);
    ShowPercent(0);
    // Reports of workers started before the window was there arrive from now on.
    for (auto& [engine, task] : tasks_) {
        task.state->window = m_hWnd;
        if (task.state->lastPercent >= 0) task.state->Post(WM_GAME_UPDATE_PROGRESS, task.state->lastPercent.load());
        task.state->ReportFailure();
    }
    SetTimer(kPollTimer, kPollMs);
    return TRUE;
}

void CUpdateDlg::ShowPercent(int percent) {
    progress_.SetPos(percent);
    Item(IDC_GAME_UPDATE_TEXT).SetText(afx::Format(kUpdatePercentText, percent));
}

bool CUpdateDlg::AnyRunning() const {
    for (const auto& [engine, task] : tasks_)
        if (task.state->outcome == GameUpdateState::kRunning) return true;
    return false;
}

// A failed task keeps the dialog open until the player cancels, and an empty task map ends the
// dialog on the first tick.
void CUpdateDlg::OnTimer(UINT_PTR) {
    for (const auto& [engine, task] : tasks_)
        if (task.state->outcome != GameUpdateState::kSucceeded) return;
    KillTimer(kPollTimer);
    EndDialog(IDOK);
}

LRESULT CUpdateDlg::OnProgress(WPARAM wParam, LPARAM) {
    ShowPercent(static_cast<int>(wParam));
    return 0;
}

LRESULT CUpdateDlg::OnFailed(WPARAM, LPARAM) {
    if (showTip) showTip(kUpdateFailedText);
    else ::MessageBoxW(m_hWnd, kUpdateFailedText, kUpdateCancelCaption, MB_OK | MB_ICONERROR);
    return 0;
}

void CUpdateDlg::OnCancel() {
    // The player is asked only while a worker is running; answering No keeps the dialog open.
    if (AnyRunning() &&
        ::MessageBoxW(m_hWnd, kUpdateCancelQuestion, kUpdateCancelCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    KillTimer(kPollTimer);
    EndDialog(IDCANCEL);
}

LRESULT CUpdateDlg::OnDestroy(WPARAM, LPARAM) {
    ReleaseTasks();
    return Default();
}

// This runs from both OnDestroy and the destructor; the second call finds the map already empty.
void CUpdateDlg::ReleaseTasks() {
    for (auto& [engine, task] : tasks_) {
        task.state->window = nullptr;
        task.state->stop = true;
    }
    tasks_.clear();
}
