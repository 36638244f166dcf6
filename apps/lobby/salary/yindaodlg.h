// The new-player guide: a modal window of nine guide pictures with the
// buttons of each step placed over the picture. Its last step lets the
// player sign up and start at once (WM_GUIDE_FINISHED to the parent).
// The caller sets the step (1) before DoModal. UI thread only.
#pragma once

#include "afx/afx.h"

#include <vector>

class CYindaoDlg : public afx::CDialogEx {
public:
    explicit CYindaoDlg(HWND parent = nullptr);
    ~CYindaoDlg() override;

    int step = 0;

    struct Placed {
        int id, x, y;
    };
    // The buttons a step shows, in client coordinates (none outside 1 to 9).
    static std::vector<Placed> ButtonsOfStep(int step);

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CYindaoDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ShowStep();
    void OnForward(UINT);
    void OnBack(UINT);
    void OnClose(UINT);
    void OnStartNow(UINT);
};
