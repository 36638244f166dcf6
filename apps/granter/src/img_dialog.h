// A dialog shown as a picture with per-pixel alpha. The dialog itself stays
// nearly invisible (constant alpha 5) and takes the mouse; a companion
// layered window that it owns, at the same place, shows the picture, what a
// render hook adds and the dialog's child windows, composed with GDI+.
// Every message of the dialog and of its child windows passes a subclass
// procedure that renders again after painting. UI thread only, except the
// fade-in worker, which only raises the alpha and sends paint messages.
#pragma once

#include "wishlink/wish_widgets.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

class CImgDialogBase : public CWishBaseDialog {
public:
    CImgDialogBase(UINT templateId, const std::wstring& picture);
    ~CImgDialogBase() override;

    // Composes the picture and the child windows into the companion window.
    void Render();

    const afx::MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const afx::MessageMap<CImgDialogBase> messageMap;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Draws further content over the picture (nothing here).
    virtual void OnRender(Gdiplus::Graphics&) {}

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
    static BOOL CALLBACK SubclassChild(HWND, LPARAM);
    static DWORD WINAPI FadeWorker(void* self);
    void Subclass(HWND window);
    void CreateCompanion();
    void DestroyCompanion();
    void PlaceCompanion();
    void StopFade();
    HRGN PictureShape() const;
    LRESULT OnWindowPosChanged(WPARAM, LPARAM);
    LRESULT OnShowWindow(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnActivate(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnDestroyWindow(WPARAM, LPARAM);

    std::unique_ptr<Gdiplus::Bitmap> picture_;
    int width_ = 0;
    int height_ = 0;
    HWND companion_ = nullptr;
    std::atomic<int> alpha_{0};
    bool rendering_ = false;
    std::wstring className_;
    bool fadeStarted_ = false;
    HANDLE fade_ = nullptr;
    std::atomic<bool> stopFade_{false};
};
