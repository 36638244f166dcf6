/*
 * Implements the pane's two popups. The quick-message dialog fills its list box from its own copy
 * of the messages, keeps the list filling its client area, and on a selection replaces the pane's
 * input, hides itself and clears the selection. The emotion picker registers its window class once
 * and in WM_CREATE builds its 2D engine objects: a resource manager, a renderer, a layer of four
 * sprites, one registered picture per emotion name and two clippers, all released in WM_DESTROY.
 * Hovering over the grid moves the highlight and plays the emotion's preview, stepped by a timer
 * that runs only while the picker shows; a click inserts the emotion's code at the pane's caret.
 * Both popups hide when they lose activation.
 */
#include "popups.h"

#include "afx/str.h"
#include "chat_pane.h"
#include "dskin.h"
#include "emotion_grid.h"
#include "res/resource.h"

#include <algorithm>

namespace {

// Height in pixels of every list row, so row r spans y from 20*r to 20*r+19.
constexpr int kQuickRowHeight = 20;

// Registered once per process by CreatePicker and used as the picker's class name.
const wchar_t kPickerClass[] = L"ChatEmotionPicker";
// Names inside the image pack given by the image path; each is loaded through LoadPicture.
const char kBackgroundPicture[] = "chat\\emotion_wnd_bg.png";
const char kHighlightPicture[] = "chat\\emotion_select_bg.png";
const char kPreviewBoxPicture[] = "chat\\emotion_preview_bg.png";

// Converts to the ANSI code page because the engine takes a char path. With length -1 the
// terminating zero is converted too, so the first call's count n includes it and n of 1 means an
// empty result; the buffer holds n characters for the second call and is then cut by one to drop
// the zero.
std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string narrow(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

// Casting each 16-bit half to short keeps coordinates left of or above the client area negative
// instead of turning them into values near 65535.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

// ---- CQuickMsgDlg

using QM = afx::MessageMap<CQuickMsgDlg>;
// Messages not listed here fall through to CDialog's map, given as the base.
const QM CQuickMsgDlg::messageMap{&afx::CDialog::messageMap, {
    QM::On(WM_ACTIVATE, &CQuickMsgDlg::OnActivate),
    QM::On(WM_SIZE, &CQuickMsgDlg::OnSize),
    QM::Control(LBN_SELCHANGE, IDC_QUICK_LIST, &CQuickMsgDlg::OnSelChange),
}};

// The messages are taken by value and moved in, so the list stays as it was when the pane was made
// even if the shared settings are read again.
CQuickMsgDlg::CQuickMsgDlg(CChatPane* owner, std::vector<std::wstring> messages)
    : CDialog(IDD_QUICK_MSG), owner_(owner), messages_(std::move(messages)) {}

// Only the size is set; position, z-order and activation are left as they are, and the window
// stays hidden until shown.
bool CQuickMsgDlg::CreatePopup(HWND pane, int width, int height) {
    if (!Create(pane)) return false;
    SetPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    return true;
}

void CQuickMsgDlg::DoDataExchange(afx::DataExchange& dx) { dx.Control(IDC_QUICK_LIST, list_); }

BOOL CQuickMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    dsSkinWindow(m_hWnd, DS_KIND_CHILD_DIALOG, L"childdlg", 1);
    dsSkinWindow(list_, DS_KIND_LISTBOX, L"listbox", 0);
    // The list keeps no strings: each row's value is the address of our own copy.
    for (size_t i = 0; i < messages_.size(); ++i) {
        list_.Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(messages_[i].c_str()));
        // The skin draws each row from this value, keyed by row index and the "textdefault" item.
        dsSetDrawItemValueEx(list_, static_cast<dsRow>(i), 0, L"textdefault", messages_[i].c_str(), 0);
    }
    list_.SetItemHeight(0, kQuickRowHeight);
    // Stays 0 when no device context is obtained, which gives the list no horizontal scroll range.
    int extent = 0;
    if (HDC dc = ::GetDC(list_)) {
        // Text is measured with the list's own font; the previous object is selected back before
        // the context is released.
        HGDIOBJ old = ::SelectObject(dc, list_.Font());
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        for (const std::wstring& text : messages_) {
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            // The widest message plus one average character width as a margin.
            extent = std::max(extent, static_cast<int>(size.cx + metrics.tmAveCharWidth));
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(list_, dc);
    }
    // Lets the list scroll sideways as far as the widest message.
    list_.Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent));
    return TRUE;
}

// Default runs first so activation is handled normally; losing activation, such as a click
// elsewhere, hides the popup like a dropdown.
LRESULT CQuickMsgDlg::OnActivate(WPARAM state, LPARAM) {
    Default();
    if (LOWORD(state) == WA_INACTIVE) ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQuickMsgDlg::OnSize(WPARAM, LPARAM size) {
    Default();
    // The check skips sizes that arrive while the list has no window yet.
    if (list_.Handle()) list_.Move(0, 0, LOWORD(size), HIWORD(size), true);
    return 0;
}

void CQuickMsgDlg::OnSelChange(UINT) {
    // Rows were added in the order of messages_, so the row is its index; the bounds check drops
    // LB_ERR (-1) and any row past the end.
    const int row = list_.GetCurSel();
    if (row < 0 || row >= Count()) return;
    if (owner_) owner_->SetInputText(messages_[static_cast<size_t>(row)].c_str());
    ShowWindow(SW_HIDE);
    list_.SetCurSel(-1);  // the same row can be chosen again
}

// ---- CEmotionWnd

using EW = afx::MessageMap<CEmotionWnd>;
// Besides the window messages, the map takes the drawing clipper's redraw message and timer 1,
// which steps the preview animation.
const EW CEmotionWnd::messageMap{&afx::CWnd::messageMap, {
    EW::On(WM_CREATE, &CEmotionWnd::OnCreate),
    EW::On(WM_DESTROY, &CEmotionWnd::OnDestroy),
    EW::On(WM_ERASEBKGND, &CEmotionWnd::OnEraseBkgnd),
    EW::On(WM_PAINT, &CEmotionWnd::OnPaint),
    EW::On(WM_PICKER_REDRAW, &CEmotionWnd::OnRedrawRequest),
    EW::On(WM_WINDOWPOSCHANGED, &CEmotionWnd::OnWindowPosChanged),
    EW::Timer(kAnimationTimer, &CEmotionWnd::OnTimer),
    EW::On(WM_ACTIVATE, &CEmotionWnd::OnActivate),
    EW::On(WM_MOUSEMOVE, &CEmotionWnd::OnMouseMove),
    EW::On(WM_LBUTTONDOWN, &CEmotionWnd::OnLButtonDown),
}};

CEmotionWnd::CEmotionWnd(CChatPane* owner, std::vector<std::wstring> names, std::wstring imagePath)
    : owner_(owner), names_(std::move(names)), imagePath_(std::move(imagePath)) {}

// Stops a preview animation that is still playing.
CEmotionWnd::~CEmotionWnd() {
    if (preview_.playing()) preview_.stop();
}

bool CEmotionWnd::CreatePicker(HWND pane) {
    // The static local registers the class only on the first call; a failed registration stays 0,
    // so every later call fails as well.
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = afx::ResourceModule();
        wc.lpszClassName = kPickerClass;
        return ::RegisterClassExW(&wc);
    }();
    if (!registered) return false;
    // WS_POPUP without WS_VISIBLE: a hidden 322 x 259 window at (0, 0) owned by the pane.
    return CreateEx(0, kPickerClass, L"", WS_POPUP, RECT{0, 0, emotion_grid::kWidth, emotion_grid::kHeight}, pane, 0);
}

// Registers the named picture of the pack and returns its render target; the picture itself is
// read by the later vel2d_load_all_resource call, and callers test the result for 0 before use.
VEL2D_RENDERTGT CEmotionWnd::LoadPicture(const char* name) {
    return vel2d_res_to_rendertgt(vel2d_reg_resource(resources_, pack_, name, factory_, 0, 0, 0));
}

LRESULT CEmotionWnd::OnCreate(WPARAM, LPARAM create) {
    // A -1 from the default handling means creation failed; returning -1 aborts it.
    if (Default() == -1) return -1;
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(create);
    const int width = cs->cx, height = cs->cy;
    // The tooltip is optional: when it fails, no tools are added and WindowProc relays nothing.
    if (tooltip_.Create(m_hWnd, TTS_NOPREFIX)) tooltip_.SetDelayTime(TTDT_INITIAL, 500);

    resources_ = vel2d_create_resmanager();
    renderer_ = vel2d_create_dx_renderer(m_hWnd, width, height);
    layer_.set_target(vel2d_screen_buffer(renderer_));
    factory_ = vel2d_image_factory(renderer_);
    // The pack must be registered after the factory, since LoadPicture uses both.
    pack_ = vel2d_reg_respack(resources_, Narrow(imagePath_).c_str());

    const VEL2D_RENDERTGT backgroundPicture = LoadPicture(kBackgroundPicture);
    const VEL2D_RENDERTGT highlightPicture = LoadPicture(kHighlightPicture);
    const VEL2D_RENDERTGT previewPicture = LoadPicture(kPreviewBoxPicture);
    // Loads the three pictures registered so far; the emotions registered below with id n+1 are
    // loaded one at a time on their first hover.
    vel2d_load_all_resource(resources_);

    // A missing picture leaves the sprite without an image, but the background still gets the
    // window's size.
    if (backgroundPicture) background_.set_image(backgroundPicture, 1, 1, 1);
    background_.set_size(width, height);
    layer_.add(&background_);
    if (highlightPicture) highlight_.set_image(highlightPicture, 1, 1, 1);
    highlight_.set_visible(false);
    layer_.add(&highlight_);

    // One entry per emotion name, indexed by emotion number; nothing is loaded yet.
    pictures_.assign(names_.size(), 0);
    loaded_.assign(names_.size(), false);
    for (size_t i = 0; i < names_.size(); ++i) {
        const int n = static_cast<int>(i);
        // Emotion n uses "emotion\n.gif" of the pack and id n+1, so emotion 12 uses
        // "emotion\12.gif" and id 13; its tooltip tool also has id n+1.
        const std::string name = "emotion\\" + std::to_string(n) + ".gif";
        pictures_[i] = vel2d_res_to_rendertgt(vel2d_reg_resource(resources_, pack_, name.c_str(), factory_, 0, n + 1, 0));
        if (tooltip_.Handle()) tooltip_.AddTool(static_cast<UINT_PTR>(n + 1), emotion_grid::TooltipRect(n), names_[i]);
    }

    if (previewPicture) previewBox_.set_image(previewPicture, 1, 1, 1);
    previewBox_.set_visible(false);
    layer_.add(&previewBox_);
    previewPicture_.set_visible(false);
    layer_.add(&previewPicture_);

    // The drawing clipper marks which parts of the layer's buffer need drawing and asks for it
    // with WM_PICKER_REDRAW; the present clipper marks the screen areas OnPaint flips. Marking
    // everything makes the first redraw draw the whole layer.
    drawClipper_ = vel2d_create_clipper(renderer_);
    presentClipper_ = vel2d_create_clipper(renderer_);
    vel2d_set_clipper(layer_.target(), drawClipper_);
    vel2d_set_redraw_msg(drawClipper_, WM_PICKER_REDRAW);
    vel2d_invalidate_all(drawClipper_);
    // The animation timer runs only while the picker shows (OnWindowPosChanged).
    return 0;
}

// The handles are zeroed after release so nothing is released twice; killing a timer that is not
// running does nothing.
LRESULT CEmotionWnd::OnDestroy(WPARAM, LPARAM) {
    KillTimer(kAnimationTimer);
    if (resources_) vel2d_release_resmanager(resources_);
    if (drawClipper_) vel2d_release_clipper(drawClipper_);
    if (presentClipper_) vel2d_release_clipper(presentClipper_);
    if (renderer_) vel2d_release_renderer(renderer_);
    resources_ = renderer_ = drawClipper_ = presentClipper_ = 0;
    return Default();
}

// When the buffer was lost its whole area is marked first so the draw repaints everything;
// afterwards the drawing clipper is cleared.
void CEmotionWnd::RedrawLayer() {
    const VEL2D_RENDERTGT back = layer_.target();
    if (vel2d_is_target_lost(back)) vel2d_invalidate_all(drawClipper_);
    layer_.draw();
    vel2d_validate_all(drawClipper_);
}

// Draws what the drawing clipper marked, then invalidates the window so OnPaint puts it on screen.
LRESULT CEmotionWnd::OnRedrawRequest(WPARAM, LPARAM) {
    RedrawLayer();
    Invalidate(true);
    return 0;
}

LRESULT CEmotionWnd::OnPaint(WPARAM, LPARAM) {
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    // The update region's rectangles are mapped to screen coordinates, the space of the present
    // clipper's bound set in UpdateRenderArea, and marked there. GetRegionData is called first for
    // the size, and a size below the header skips the copy.
    if (update && ::GetUpdateRgn(m_hWnd, update, FALSE) != ERROR) {
        const DWORD size = ::GetRegionData(update, 0, nullptr);
        std::vector<char> buffer(size);
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        if (size >= sizeof(RGNDATAHEADER) && ::GetRegionData(update, size, data)) {
            auto* rects = reinterpret_cast<RECT*>(data->Buffer);
            for (DWORD i = 0; i < data->rdh.nCount; ++i) {
                RECT r = rects[i];
                ::MapWindowPoints(m_hWnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
                vel2d_invalidate(presentClipper_, &r);
            }
        }
    }
    if (update) ::DeleteObject(update);
    const VEL2D_RENDERTGT back = layer_.target();
    // A lost buffer is redrawn whole and the whole window is marked for presenting.
    if (vel2d_is_target_lost(back)) {
        if (vel2d_is_target_lost(back)) vel2d_invalidate_all(drawClipper_);
        layer_.draw();
        vel2d_validate_all(drawClipper_);
        vel2d_invalidate_all(presentClipper_);
    }
    // BeginPaint and EndPaint after the flip validate the update region; without them the window
    // would keep getting WM_PAINT.
    vel2d_flip(renderer_, presentClipper_);
    vel2d_validate_all(presentClipper_);
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// Sets the renderer's area and the present clipper's bound to the client area in screen
// coordinates, and the drawing clipper's bound to the whole buffer, then redraws. It does nothing
// without a window or with a client width of 0 or less.
void CEmotionWnd::UpdateRenderArea() {
    if (!IsWindow()) return;
    RECT r = ClientRect();
    ::MapWindowPoints(m_hWnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    if (r.right - r.left <= 0) return;
    vel2d_set_render_area(renderer_, &r, 1);
    vel2d_set_clipper_bound(presentClipper_, &r);
    const VEL2D_RENDERTGT back = layer_.target();
    const RECT all{0, 0, vel2d_rendertgt_width(back), vel2d_rendertgt_height(back)};
    vel2d_set_clipper_bound(drawClipper_, &all);
    RedrawLayer();
    Invalidate(true);
}

LRESULT CEmotionWnd::OnWindowPosChanged(WPARAM, LPARAM pos) {
    Default();
    const auto* wp = reinterpret_cast<const WINDOWPOS*>(pos);
    // The 10 ms animation timer starts when the picker shows and stops when it hides.
    if (wp->flags & SWP_SHOWWINDOW) SetTimer(kAnimationTimer, 10);
    if (wp->flags & SWP_HIDEWINDOW) KillTimer(kAnimationTimer);
    UpdateRenderArea();
    return 0;
}

void CEmotionWnd::OnTimer(UINT_PTR) { preview_.tick(); }

LRESULT CEmotionWnd::OnActivate(WPARAM state, LPARAM) {
    Default();
    // Deactivation hides the picker and clears the hover state.
    if (LOWORD(state) == WA_INACTIVE) HidePicker();
    return 0;
}

LRESULT CEmotionWnd::OnMouseMove(WPARAM, LPARAM point) {
    // Example: (10, 10) and (12, 12) both fall in cell 0, and (60, 10) in column (60-3)/45 = 1, so
    // emotion 1.
    const emotion_grid::Cell cell = emotion_grid::CellAt(PointOf(point));
    if (!emotion_grid::Holds(cell, static_cast<int>(names_.size()))) {
        // Outside the emotions any shown preview is cleared.
        if (previewBox_.visible()) ResetHover();
        return Default();
    }
    const int n = cell.index;
    // A move within the emotion already previewed changes nothing, so its animation is not
    // restarted on every move.
    if (previewPicture_.visible() && n == hover_) return Default();

    highlight_.set_position(emotion_grid::CellOrigin(n));
    highlight_.set_visible(true);
    // The first hover loads the emotion's picture by its id n+1; later hovers reuse it.
    if (!loaded_[static_cast<size_t>(n)]) {
        vel2d_load_resource(resources_, n + 1);
        loaded_[static_cast<size_t>(n)] = true;
    }
    previewBox_.set_position(emotion_grid::PreviewBoxPlace(n, background_.width(), previewBox_.width()));
    previewBox_.set_visible(true);
    previewPicture_.set_multi_frame_image(pictures_[static_cast<size_t>(n)]);
    const int boxX = previewBox_.x(), boxY = previewBox_.y();
    // Centres the picture in the box: with the box at x 4 and 100 wide and a picture 40 wide, x is
    // (8+100)/2 - 20 = 34.
    previewPicture_.set_position({(2 * boxX + previewBox_.width()) / 2 - previewPicture_.width() / 2,
                                  (2 * boxY + previewBox_.height()) / 2 - previewPicture_.height() / 2});
    previewPicture_.set_visible(true);
    // The previous animation is stopped before the animation is bound again.
    if (preview_.playing()) preview_.stop();
    preview_.bind(&previewPicture_);
    preview_.play(0x7FFFFFFF);
    hover_ = n;
    return Default();
}

LRESULT CEmotionWnd::OnLButtonDown(WPARAM, LPARAM point) {
    const emotion_grid::Cell cell = emotion_grid::CellAt(PointOf(point));
    if (!emotion_grid::Holds(cell, static_cast<int>(names_.size()))) return Default();
    // Inserts "/e" and the index at the input's caret, e.g. column 5, row 1 gives 1*7+5 = 12 and
    // "/e12"; clicks outside the emotions leave the picker open.
    if (owner_) owner_->InsertInputText(afx::Format(L"/e%d", cell.index).c_str());
    HidePicker();
    return Default();
}

void CEmotionWnd::ResetHover() {
    if (preview_.playing()) preview_.stop();
    previewBox_.set_visible(false);
    previewPicture_.set_visible(false);
    highlight_.set_visible(false);
    // -1 means nothing is previewed, so the next move over any emotion shows it again.
    hover_ = -1;
}

void CEmotionWnd::HidePicker() {
    ShowWindow(SW_HIDE);
    ResetHover();
}

LRESULT CEmotionWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mouse messages from WM_MOUSEMOVE up to that bound are relayed to the tooltip, with the
    // message's time and screen position, before normal handling, so names show over the cells.
    if (message >= WM_MOUSEMOVE && message <= 0x020D && tooltip_.Handle()) {
        MSG msg{m_hWnd, message, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
        const DWORD pos = ::GetMessagePos();
        msg.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        tooltip_.RelayEvent(msg);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
