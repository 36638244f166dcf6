// The game update: the worker's steps against a scripted system (update
// client, updater, version file), and the dialog as a real window driven
// from a second thread: progress, success, failure texts, and a cancel while
// the worker still runs (the worker outlives the dialog harmlessly).
#include "dskin.h"
#include "res/update_resource.h"
#include "updatedlg.h"
#include "testkit/window_test.h"
#include "windriver/windriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Upper bound in milliseconds for each wait in these tests: for windows to appear or close, and
// for conditions to turn true.
constexpr DWORD kBound = 30000;

// A system whose update client does what the test tells it, step by step:
// report progress, or return a result.
class ScriptedSystem : public GameUpdateSystem {
public:
    // One scripted move of the fake client. With finish false, done and total go to the progress
    // callback; with finish true, Update returns result.
    struct Step {
        bool finish;
        long long done, total;  // progress
        int result;             // finish
    };
    // Read under the lock when the worker calls RunRenewer or WriteVersion. Tests set them before
    // starting a run. nullopt stands for an updater that would not start.
    std::optional<int> renewerCode = 0;
    bool writeOk = true;

    // Queued from the test thread. The worker blocked in Update takes steps in order, so a test
    // can hold the download at any point.
    void Progress(long long done, long long total) { Push({false, done, total, 0}); }
    void Finish(int result) { Push({true, 0, 0, result}); }

    // Records the arguments under the lock, then loops taking steps. With no step queued it blocks
    // indefinitely, so each test that starts a worker must eventually push a Finish.
    int Update(const std::wstring& localDir, const std::wstring& primaryUrl, const std::wstring&,
               const std::wstring& stagingDir, GameUpdateProgressFn progress, void* context) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++updates_;
            localDir_ = localDir;
            primaryUrl_ = primaryUrl;
            stagingDir_ = stagingDir;
        }
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !steps_.empty(); });
            const Step step = steps_.front();
            steps_.pop_front();
            // Unlocked before the callback so the test can push further steps, or read recorded
            // values, while the progress is posted.
            lock.unlock();
            if (step.finish) return step.result;
            progress(context, step.done, step.total);
        }
    }
    std::optional<int> RunRenewer(const std::wstring& programDir, const std::wstring& parameters) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++renewers_;
        renewerDir_ = programDir;
        renewerParameters_ = parameters;
        return renewerCode;
    }
    bool WriteVersion(const std::wstring& file, const std::wstring& section, const std::wstring& version) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++writes_;
        versionFile_ = file;
        versionSection_ = section;
        version_ = version;
        return writeOk;
    }

    // Counters are read through Locked because the worker thread writes them.
    int updates() { return Locked([&] { return updates_; }); }
    int renewers() { return Locked([&] { return renewers_; }); }
    int writes() { return Locked([&] { return writes_; }); }
    // Reads one recorded string under the lock through a pointer to member, e.g.
    // Get(&ScriptedSystem::primaryUrl_), for tests where the worker runs on another thread.
    std::wstring Get(const std::wstring ScriptedSystem::*member) {
        std::lock_guard<std::mutex> lock(mutex_);
        return this->*member;
    }

    // Public so the synchronous step test can read them directly after RunGameUpdate has returned
    // on the same thread.
    std::wstring localDir_, primaryUrl_, stagingDir_, renewerDir_, renewerParameters_, versionFile_, versionSection_,
        version_;

private:
    void Push(const Step& step) {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_.push_back(step);
        changed_.notify_all();
    }
    template <class F>
    int Locked(F f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Step> steps_;
    int updates_ = 0, renewers_ = 0, writes_ = 0;
};

// The program folder contains a space, so the expected updater parameters show the quoting.
GameUpdateJob DdzJob() {
    GameUpdateJob job;
    job.gameId = 2301;
    job.gameName = L"斗地主";
    job.engine = L"ddz";
    job.version = L"1.0.0.0";
    job.programDir = L"C:\\Game Dir";
    job.primaryUrl = L"http://127.0.0.1/update/games/ddz/";
    job.alternativeUrl = L"http://127.0.0.1/update/games/ddz/";
    job.stagingDir = L"C:\\Stage\\ddz";
    return job;
}

// A window of this thread that keeps what the worker posts to it.
struct PostBox {
    // A message-only window of the test thread. Posts to it stay queued until Count removes them
    // with PeekMessage; nothing is dispatched.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~PostBox() { ::DestroyWindow(window); }
    // Removes and counts each queued message of one id, so a second call returns 0 unless new
    // posts arrived.
    int Count(UINT message) {
        int n = 0;
        MSG msg;
        while (::PeekMessageW(&msg, window, message, message, PM_REMOVE)) ++n;
        return n;
    }
};

// RunGameUpdate runs synchronously on the test thread. The single Finish queued beforehand makes
// Update return at once, without blocking.
TEST(GameUpdateSteps, EachOutcomeOfTheClientAndTheUpdater) {
    struct Case {
        const char* what;
        int updateResult;
        std::optional<int> renewerCode;
        bool writeOk;
        bool stopDuringDownload;
        int exit, renewers, writes, failuresPosted;
    };
    // After the inputs come the expected values: exit and outcome, updater runs, version writes,
    // failure posts. For example, updater code -3 gives -1, one updater run, no write and one
    // failure post.
    const Case cases[] = {
        {"current: only the version", -2, 0, true, false, 0, 0, 1, 0},
        {"staged and moved", 0, 0, true, false, 0, 1, 1, 0},
        {"updater left a file for the reboot", 0, -2, true, false, 0, 1, 1, 0},
        {"updater failed", 0, -3, true, false, -1, 1, 0, 1},
        {"updater would not start", 0, std::nullopt, true, false, -1, 1, 0, 1},
        {"download failed", -5, 0, true, false, -1, 0, 0, 1},
        {"no check list", -3, 0, true, false, -1, 0, 0, 1},
        {"version not written", -2, 0, false, false, -1, 0, 1, 1},
        {"stopped while downloading: nothing more", 0, 0, true, true, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSystem system;
        system.renewerCode = c.renewerCode;
        system.writeOk = c.writeOk;
        GameUpdateState state;
        PostBox box;
        // The stopped case has no window, as for a dialog that went away. Its row shows that a
        // staged result then skips both the updater and the version write.
        if (!c.stopDuringDownload) state.window = box.window;
        else state.stop = true;
        system.Finish(c.updateResult);
        EXPECT_EQ(RunGameUpdate(DdzJob(), system, state), c.exit);
        EXPECT_EQ(state.outcome, c.exit);
        EXPECT_EQ(system.renewers(), c.renewers);
        EXPECT_EQ(system.writes(), c.writes);
        EXPECT_EQ(box.Count(WM_GAME_UPDATE_FAILED), c.failuresPosted);
        EXPECT_EQ(system.localDir_, L"C:\\Game Dir\\ddz");
        EXPECT_EQ(system.stagingDir_, L"C:\\Stage\\ddz");
        if (c.renewers) {
            EXPECT_EQ(system.renewerDir_, L"C:\\Game Dir");
            // Each folder is wrapped in triple quotes after /d: (game folder) and /s: (staging
            // folder).
            EXPECT_EQ(system.renewerParameters_, L"/d:\"\"\"C:\\Game Dir\\ddz\"\"\" /s:\"\"\"C:\\Stage\\ddz\"\"\"");
        }
        if (c.writes) {
            EXPECT_EQ(system.versionFile_, L"C:\\Game Dir\\ddz\\ddz.cfg");
            EXPECT_EQ(system.versionSection_, L"ddz");
            EXPECT_EQ(system.version_, L"1.0.0.0");
        }
    }
}

// Covers totals of 0 or less (none), clamping below 0 and above total, and truncation. It also
// covers totals near LLONG_MAX, where done * 100 would overflow.
TEST(GameUpdateSteps, PercentOfTheDownload) {
    const struct {
        long long done, total;
        std::optional<int> percent;
    } cases[] = {
        {0, 0, std::nullopt},  {5, -1, std::nullopt}, {0, 100, 0},   {50, 100, 50}, {1, 3, 33},
        {150, 100, 100},       {-4, 100, 0},          {LLONG_MAX - 1, LLONG_MAX, 99},
        {LLONG_MAX / 2, LLONG_MAX, 49},
    };
    for (const auto& c : cases) EXPECT_EQ(GameUpdatePercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// Totals of 0 and -5 post nothing, 10 of 40 posts wParam 25, and a cleared window gets no post.
TEST(GameUpdateSteps, ProgressIsPostedOnlyWithATotal) {
    GameUpdateState state;
    PostBox box;
    state.window = box.window;
    UpdateProgressCallback(&state, 10, 0);
    UpdateProgressCallback(&state, 10, -5);
    EXPECT_EQ(box.Count(WM_GAME_UPDATE_PROGRESS), 0);
    UpdateProgressCallback(&state, 10, 40);
    MSG msg{};
    ASSERT_TRUE(::PeekMessageW(&msg, box.window, WM_GAME_UPDATE_PROGRESS, WM_GAME_UPDATE_PROGRESS, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 25u);
    state.window = nullptr;  // a dialog that is gone gets nothing
    UpdateProgressCallback(&state, 20, 40);
    EXPECT_EQ(box.Count(WM_GAME_UPDATE_PROGRESS), 0);
}

// ---- the dialog ----------------------------------------------------------------------

class UpdateDialogTest : public ::testing::Test {
protected:
    // The skin is loaded once for the suite. The dialog tests check skin item names through
    // wd::SkinOf.
    static void SetUpTestSuite() { dsLoadSkin((testkit::ModuleDir() + L"\\resource\\skin").c_str(), 0); }
    static void TearDownTestSuite() { dsExitSkin(); }

    // A fresh system per test. The failures test calls SetUp again so each case starts with an
    // empty script and zero counters.
    void SetUp() override { system_ = std::make_shared<ScriptedSystem>(); }

    // Runs the dialog for the ddz job modally while drive(window) runs; a
    // dialog still open after the script is cancelled.
    INT_PTR Run(const std::function<void(HWND)>& drive) {
        // The dialog and its worker share ownership of system_. WorkerEnded relies on that count
        // falling back to one.
        CUpdateDlg dialog(system_);
        // Failure texts land in tips_ on the UI thread. tipCount_ is atomic so the driver thread
        // can wait on it.
        dialog.showTip = [this](const std::wstring& text) {
            tips_.push_back(text);
            ++tipCount_;
        };
        EXPECT_EQ(dialog.AddTask(DdzJob()), UpdateTaskStart::started);
        EXPECT_EQ(dialog.AddTask(DdzJob()), UpdateTaskStart::started);  // the same engine again adds nothing
        EXPECT_EQ(dialog.TaskCount(), 1u);
        // The driver finds the dialog by title and class, runs the script, then cancels a dialog
        // still open after it, so DoModal always returns and join cannot hang.
        std::thread driver([&] {
            HWND w = wd::WaitForWindow(::GetCurrentProcessId(), {L"游戏更新", L"#32770"}, kBound);
            if (w) drive(w);
            if (w && !wd::WaitForClose(w, kBound)) ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        });
        const INT_PTR result = dialog.DoModal();
        driver.join();
        return result;
    }
    // The worker has ended once the system is the test's alone again.
    bool WorkerEnded() {
        // A use count of one means the dialog and the worker have both dropped their copies of the
        // system.
        return wd::WaitUntil([&] { return system_.use_count() == 1; }, kBound);
    }
    static int BarPosition(HWND w) {
        return static_cast<int>(::SendMessageW(wd::Control(w, IDC_GAME_UPDATE_BAR), PBM_GETPOS, 0, 0));
    }
    static std::wstring ProgressText(HWND w) { return wd::Text(wd::Control(w, IDC_GAME_UPDATE_TEXT)); }

    std::shared_ptr<ScriptedSystem> system_;
    std::vector<std::wstring> tips_;  // the UI thread's; read after the run
    std::atomic<int> tipCount_{0};
};

// 30 of 60 shows 50% in the text and on the bar. Finish(-2) means current: one version write, no
// updater run, IDOK and no tip.
TEST_F(UpdateDialogTest, ProgressThenCurrentEndsWithOk) {
    const INT_PTR result = Run([&](HWND w) {
        const RECT r = wd::Place(w);
        // The skinned dialog is expected at 469 by 110 pixels.
        EXPECT_EQ(r.right - r.left, 469);
        EXPECT_EQ(r.bottom - r.top, 110);
        EXPECT_EQ(wd::SkinOf(w).item, L"updatedialog");
        EXPECT_EQ(wd::SkinOf(wd::Control(w, IDC_GAME_UPDATE_BAR)).item, L"updateBar");
        EXPECT_EQ(ProgressText(w), L"正在下载文件，已完成0%");
        EXPECT_EQ(BarPosition(w), 0);
        system_->Progress(30, 60);
        EXPECT_TRUE(wd::WaitUntil([&] { return ProgressText(w) == L"正在下载文件，已完成50%"; }, kBound));
        EXPECT_EQ(BarPosition(w), 50);
        system_->Progress(60, 60);
        EXPECT_TRUE(wd::WaitUntil([&] { return BarPosition(w) == 100; }, kBound));
        system_->Finish(-2);
        EXPECT_TRUE(wd::WaitForClose(w, kBound));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(WorkerEnded());
    EXPECT_EQ(system_->renewers(), 0);
    EXPECT_EQ(system_->writes(), 1);
    EXPECT_EQ(system_->Get(&ScriptedSystem::primaryUrl_), L"http://127.0.0.1/update/games/ddz/");
    EXPECT_TRUE(tips_.empty());
}

TEST_F(UpdateDialogTest, StagedFilesGoThroughTheUpdater) {
    // Updater code -2 counts as success, so the staged files lead to one updater run, one write
    // and IDOK.
    system_->renewerCode = -2;
    const INT_PTR result = Run([&](HWND w) {
        system_->Finish(0);
        EXPECT_TRUE(wd::WaitForClose(w, kBound));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(WorkerEnded());
    EXPECT_EQ(system_->renewers(), 1);
    EXPECT_EQ(system_->writes(), 1);
}

TEST_F(UpdateDialogTest, FailuresShowTheirTextAndKeepTheDialogOpen) {
    const struct {
        const char* what;
        int updateResult;
        std::optional<int> renewerCode;
    } cases[] = {
        {"download failed", -5, 0},
        {"updater failed", 0, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        tips_.clear();
        tipCount_ = 0;
        system_->renewerCode = c.renewerCode;
        const INT_PTR result = Run([&](HWND w) {
            system_->Progress(10, 40);
            // 10 of 40 puts the bar at 25; it must stay there after the failure.
            EXPECT_TRUE(wd::WaitUntil([&] { return BarPosition(w) == 25; }, kBound));
            system_->Finish(c.updateResult);
            // The tip comes, the dialog stays with its last progress.
            EXPECT_TRUE(wd::WaitUntil([&] { return tipCount_ == 1; }, kBound));
            EXPECT_TRUE(wd::IsShown(w));
            EXPECT_EQ(BarPosition(w), 25);
            // Nothing runs any more: Cancel asks nothing.
            ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(wd::WaitForClose(w, kBound));
        });
        // The player's cancel closes the dialog. No write confirms that neither failure reached
        // the version step.
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(tips_.size(), 1u);
        EXPECT_EQ(tips_[0], L"下载任务失败");
        EXPECT_EQ(system_->writes(), 0);
    }
}

// The question box of a cancel while a worker runs: its text, then the answer.
bool AnswerCancelQuestion(int answer, std::wstring* text) {
    // Returns false when no question box appears within kBound or when it does not close after the
    // answer button is clicked.
    HWND box = wd::WaitForWindow(::GetCurrentProcessId(), {L"信息", L"#32770"}, kBound);
    if (!box) return false;
    *text = wd::Text(wd::Control(box, 0xFFFF));
    ::PostMessageW(wd::Control(box, answer), BM_CLICK, 0, 0);
    return wd::WaitForClose(box, kBound);
}

// Answering No keeps the download going (25 to 50 on the bar). Answering Yes closes the dialog
// while Update is still blocked.
TEST_F(UpdateDialogTest, CancelWhileTheWorkerRunsAsksThenLeavesItBehind) {
    std::wstring question;
    const INT_PTR result = Run([&](HWND w) {
        system_->Progress(1, 4);
        EXPECT_TRUE(wd::WaitUntil([&] { return BarPosition(w) == 25; }, kBound));
        // No keeps the dialog and the download.
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(AnswerCancelQuestion(IDNO, &question));
        EXPECT_EQ(question, L"还有任务没完成，是否取消？");
        EXPECT_TRUE(wd::IsShown(w));
        system_->Progress(2, 4);
        EXPECT_TRUE(wd::WaitUntil([&] { return BarPosition(w) == 50; }, kBound));
        // Yes ends it while the worker still downloads.
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(AnswerCancelQuestion(IDYES, &question));
        EXPECT_TRUE(wd::WaitForClose(w, kBound));
    });
    EXPECT_EQ(result, IDCANCEL);
    // The dialog is gone; the download ends with staged files, and the
    // stopped worker neither starts the updater nor reports anything.
    system_->Progress(3, 4);
    system_->Finish(0);
    EXPECT_TRUE(WorkerEnded());
    EXPECT_EQ(system_->renewers(), 0);
    EXPECT_EQ(system_->writes(), 0);
    EXPECT_TRUE(tips_.empty());
}

// A cancelled dialog's worker still downloads into the staging folder: a
// second dialog for the game starts nothing there until that worker ends.
TEST_F(UpdateDialogTest, OneUpdatePerStagingFolder) {
    // Cancelled at once, so the first worker stays blocked in Update and keeps its claim on the
    // staging folder.
    std::wstring question;
    Run([&](HWND w) {
        ::PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(AnswerCancelQuestion(IDYES, &question));
    });
    {
        CUpdateDlg second(system_);
        // The same job is refused as busy and adds no task.
        EXPECT_EQ(second.AddTask(DdzJob()), UpdateTaskStart::busy);
        EXPECT_EQ(second.TaskCount(), 0u);
        GameUpdateJob other = DdzJob();
        other.engine = L"niuniu";
        // Another engine is refused too, since folder keys ignore case.
        other.stagingDir = L"c:\\STAGE\\DDZ";  // the same folder, spelt otherwise
        EXPECT_EQ(second.AddTask(other), UpdateTaskStart::busy);
    }
    // Only the first worker ever reached the client.
    EXPECT_EQ(system_->updates(), 1);
    // Ends the first worker as failed. Once it has released the system, the folder is expected to
    // be free again.
    system_->Finish(-5);
    ASSERT_TRUE(WorkerEnded());
    CUpdateDlg third(system_);
    // The third dialog's worker gets -2, so it writes the version once and makes the second Update
    // call.
    EXPECT_EQ(third.AddTask(DdzJob()), UpdateTaskStart::started);
    system_->Finish(-2);
    EXPECT_TRUE(wd::WaitUntil([&] { return system_->writes() == 1; }, kBound));
    EXPECT_EQ(system_->updates(), 2);
}

}  // namespace
