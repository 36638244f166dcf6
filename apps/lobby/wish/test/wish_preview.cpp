// The award tip with sample awards, or the wish guide, for people to look at
// (scripts/screenshot OUT.png 大厅 wish_preview.exe [tip|guide]).
#include "award_tip.h"
#include "dskin.h"
#include "preview_args.h"
#include "link_test_support.h"
#include "wish_guide.h"

namespace {

class Host : public afx::CWnd {
public:
    // Registers the host class with a light background brush and creates a visible 1024 by 738
    // top-level window titled as in the header's screenshot command; only CreateEx's result
    // decides success.
    bool Create() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = ::CreateSolidBrush(RGB(0xe9, 0xf0, 0xf8));
        wc.lpszClassName = L"WishPreviewHost";
        ::RegisterClassW(&wc);
        return CreateEx(0, L"WishPreviewHost", L"大厅", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                        RECT{0, 0, 1024, 738}, nullptr, 0);
    }
    // Once the host window is destroyed a quit message is posted, so closing the preview ends the
    // message loop.
    void PostNcDestroy() override { ::PostQuitMessage(0); }
};

AwardItem Award(const wchar_t* name, int done, int total) {
    AwardItem a;
    a.name = name;
    a.done = done;
    a.total = total;
    return a;
}

class PreviewApp : public afx::CWinApp {
public:
    // Both variants need the skin and the host first; the guide variant runs its dialog modally
    // right here and returns false when it closes, while the tip variant returns true and leaves
    // the tip showing.
    bool InitInstance() override {
        afx_test::PreviewArgs args(L"tip");
        ParseCommandLine(args);
        const std::wstring folder = wishtest::ModuleDir();
        dsLoadSkin((folder + L"\\resource\\skin").c_str(), 0);
        if (!host_.Create()) return false;
        afx::SetMainWnd(&host_);
        if (args.variant == L"guide") {
            guide_ = std::make_unique<CWishNewManDlg>(host_, folder);
            guide_->DoModal();
            return false;
        }
        AwardPicLoader::Settings s;
        s.cacheFolder = folder + L"\\wishAward";
        s.placeholder = folder + L"\\resource\\skin\\main\\MyWish\\award_default_s.png";
        loader_ = std::make_unique<AwardPicLoader>(s);
        tip_ = std::make_unique<CAwardTipDlg>(nullptr, loader_.get());
        tip_->Create(host_);
        loader_->AddOwner(tip_.get());
        const RECT& r = CAwardTipDlg::kPlace;
        tip_->Move(r.left, r.top, r.right - r.left, r.bottom - r.top);
        tip_->Show(true);
        tip_->ShowAwards({Award(L"小熊玩偶", 3, 10), Award(L"马克杯", 5, 5)});
        return true;
    }

private:
    Host host_;
    // Declared before tip_, so it is destroyed after tip_, which holds a raw pointer to this
    // loader.
    std::unique_ptr<AwardPicLoader> loader_;
    std::unique_ptr<CAwardTipDlg> tip_;
    std::unique_ptr<CWishNewManDlg> guide_;
};

PreviewApp app;

}  // namespace
