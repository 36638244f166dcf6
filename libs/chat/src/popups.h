// The pane's two popups that fill its input line: the quick-message list
// (template 3004) and the emotion picker drawn by the 2D engine. Both take
// their content from the shared settings when the pane is created, keep
// their own copy, and hide when they lose activation.
#pragma once

#include "afx/controls.h"
#include "afx/dialog.h"
#include "vel2d_sprite.h"

#include <string>
#include <vector>

class CChatPane;

class CQuickMsgDlg : public afx::CDialog {
public:
    CQuickMsgDlg(CChatPane* owner, std::vector<std::wstring> messages);
    // Creates the hidden popup owned by the pane, sized width x height.
    bool CreatePopup(HWND pane, int width, int height);
    int Count() const { return static_cast<int>(messages_.size()); }

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CQuickMsgDlg> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void DoDataExchange(afx::DataExchange& dx) override;

private:
    LRESULT OnActivate(WPARAM state, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM size);
    void OnSelChange(UINT);

    CChatPane* owner_;
    std::vector<std::wstring> messages_;
    afx::CListBox list_;
};

class CEmotionWnd : public afx::CWnd {
public:
    // The redraw request of the drawing clipper.
    static constexpr UINT WM_PICKER_REDRAW = 0x053B;
    static constexpr UINT_PTR kAnimationTimer = 1;

    CEmotionWnd(CChatPane* owner, std::vector<std::wstring> names, std::wstring imagePath);
    ~CEmotionWnd() override;
    // Creates the hidden picker window (322 x 259) owned by the pane.
    bool CreatePicker(HWND pane);
    void HidePicker();
    void ResetHover();
    int Hover() const { return hover_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CEmotionWnd> messageMap;

private:
    LRESULT OnCreate(WPARAM, LPARAM create);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnRedrawRequest(WPARAM, LPARAM);
    LRESULT OnWindowPosChanged(WPARAM, LPARAM pos);
    void OnTimer(UINT_PTR);
    LRESULT OnActivate(WPARAM state, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM point);
    LRESULT OnLButtonDown(WPARAM, LPARAM point);

    VEL2D_RENDERTGT LoadPicture(const char* name);
    void RedrawLayer();
    void UpdateRenderArea();

    afx::CToolTipCtrl tooltip_;
    VEL2D_RESMGR resources_ = 0;
    VEL2D_RENDERER renderer_ = 0;
    VEL2D_CLIPPER drawClipper_ = 0;
    VEL2D_CLIPPER presentClipper_ = 0;
    VEL2D_RESPACK pack_ = 0;
    VEL2D_FACTORY factory_ = 0;
    vel2d::layer layer_;
    vel2d::image_sprite background_, previewBox_, previewPicture_, highlight_;
    std::vector<VEL2D_RENDERTGT> pictures_;
    std::vector<bool> loaded_;
    vel2d::sub_image_ani preview_;
    int hover_ = -1;
    CChatPane* owner_;
    std::vector<std::wstring> names_;
    std::wstring imagePath_;
};
