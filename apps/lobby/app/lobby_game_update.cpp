/*
 * Builds a GameUpdateJob from the game's record and the lobby configuration, runs it in a modal
 * update dialog and logs the outcome. When the job cannot start, a tip is shown and false is
 * returned without the dialog appearing.
 */
#include "lobby_game_update.h"

#include "lobby_app.h"
#include "system.h"
#include "update_check.h"
#include "win_profile.h"
#include "updatedlg.h"

bool RunGameUpdateModal(HWND parent, const matchdata::GameInfo& game) {
    const CLobbyApp& app = App();
    GameUpdateJob job;
    job.gameId = game.gameId;
    job.gameName = W(game.gameName);
    job.engine = W(game.engName);
    job.version = W(game.version);
    job.programDir = GetModuleDir();
    // The engine name is appended to each base URL with a trailing "/": base B and engine E give B
    // + E + "/".
    job.primaryUrl = W(app.cfg.urlUpdate) + job.engine + L"/";
    job.alternativeUrl = W(app.cfg.urlUpdateFtp) + job.engine + L"/";
    if (!job.engine.empty()) job.stagingDir = GetUpdateDir(job.engine);

    CUpdateDlg dialog(MakeGameUpdateSystem(LinkedUpdateClient()), parent);
    dialog.showTip = [](const std::wstring& text) { ShowTipsText(text, 0); };
    // An empty engine leaves no staging folder, which counts as failed without calling AddTask.
    const UpdateTaskStart start = job.stagingDir.empty() ? UpdateTaskStart::failed : dialog.AddTask(job);
    if (start != UpdateTaskStart::started) {
        const bool busy = start == UpdateTaskStart::busy;
        LogLine((busy ? L"游戏更新仍在进行: " : L"游戏更新无法开始: ") + job.engine);
        ShowTipsText(busy ? kUpdateBusyText : kUpdateFailedText, 0);
        return false;
    }
    const INT_PTR result = dialog.DoModal();
    LogLine(L"游戏更新 " + job.engine + (result == IDOK ? L" 完成" : L" 未完成"));
    // True only when the dialog ends with IDOK.
    return result == IDOK;
}
