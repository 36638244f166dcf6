/*
 * Embeds the system web browser control in a window through one reference-counted COM object,
 * Site. Site acts as the control's client site, in-place site and frame, its document UI handler
 * and its event sink. Open creates the control, gives it the site, finds IWebBrowser2, connects
 * the event sink and activates the control in place; any failing step returns null, and the host's
 * destructor undoes whatever was already set up. The other BrowserHost methods call the control
 * through the pointers Site holds. HtmlEngineAvailable separately checks, once per process,
 * whether an HTML engine can be loaded.
 */
#include "browser_host.h"

#include "com_ref.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <ole2.h>

#include <iterator>

namespace {

// The HTML engine's document class and the browser control's classes and
// interfaces, as the SDK publishes them.
constexpr CLSID kHtmlDocument{0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
constexpr CLSID kWebBrowser{0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
constexpr IID kWebBrowser2{0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
constexpr IID kWebBrowserEvents2{0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
constexpr IID kDocHostUIHandler{0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};

// Nulling the pointer keeps a later call, such as the destructor after OnInPlaceDeactivate, from
// releasing the same object twice.
template <class T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The text of an event argument that holds a URL (a BSTR, or a reference
// to a variant holding one); empty for anything else.
std::wstring TextOf(const VARIANT& arg) {
    const VARIANT* v = &arg;
    // Only one level of VT_VARIANT reference is unwrapped.
    if (V_VT(v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(v)) v = V_VARIANTREF(v);
    // The length comes from SysStringLen, so characters after an embedded null are kept.
    if (V_VT(v) == VT_BSTR && V_BSTR(v)) return std::wstring(V_BSTR(v), ::SysStringLen(V_BSTR(v)));
    if (V_VT(v) == (VT_BSTR | VT_BYREF) && V_BSTRREF(v) && *V_BSTRREF(v))
        return std::wstring(*V_BSTRREF(v), ::SysStringLen(*V_BSTRREF(v)));
    return {};
}

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's HTML engine is an add-on; installing it registers its folder as
// "GeckoPath" under a version key of Software\Wine\MSHTML.
bool WineEngineRegistered() {
    // The machine key is checked before the user key, and the first root that has a match returns
    // true.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(root, L"Software\\Wine\\MSHTML", 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        bool found = false;
        wchar_t name[64];
        for (DWORD i = 0; !found; ++i) {
            // RegEnumKeyExW overwrites length with the length of the name it found, so the length
            // is reset before each call.
            DWORD length = static_cast<DWORD>(std::size(name));
            if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            // No buffer is passed, so the call only tests whether a string-typed GeckoPath value
            // exists under that version key.
            found = ::RegGetValueW(key, name, L"GeckoPath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
        }
        ::RegCloseKey(key);
        if (found) return true;
    }
    return false;
}

}  // namespace

// Everything the control asks of its container. Reference counted; the host
// holds one reference and the control its own while it is attached.
class BrowserHost::Site final : public IOleClientSite,
                                public IOleInPlaceSite,
                                public IOleInPlaceFrame,
                                public IDocHostUIHandler,
                                public IDispatch {
public:
    Site(HWND window, Handlers handlers) : window_(window), handlers_(std::move(handlers)) {}

    HWND window_;
    Handlers handlers_;
    // This is the owned reference from CoCreateInstance, and the destructor releases it.
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    // SetActiveObject sets this pointer; TranslateKey uses it to send keys to the page.
    IOleInPlaceActiveObject* active_ = nullptr;
    IConnectionPoint* events_ = nullptr;
    // Advise sets the cookie, and the destructor calls Unadvise only when the cookie is nonzero.
    DWORD cookie_ = 0;

    // The rectangle is in client coordinates, so left and top are 0 and the control covers the
    // whole client area.
    RECT Client() const {
        RECT r{};
        ::GetClientRect(window_, &r);
        return r;
    }

    // ---- IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown always maps to the IOleClientSite base, so every query for IUnknown returns the
        // same pointer.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == kDocHostUIHandler) *out = static_cast<IDocHostUIHandler*>(this);
        else if (iid == IID_IDispatch || iid == kWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

    // ---- IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // ---- IOleWindow
    STDMETHODIMP GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = window_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // ---- IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                  RECT* clip, OLEINPLACEFRAMEINFO* info) override {
        if (!frame || !document || !position || !clip || !info) return E_POINTER;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        // The frame pointer goes out with its own reference, which the caller releases.
        AddRef();
        *document = nullptr;  // the frame serves as the document window too
        *position = *clip = Client();
        info->fMDIApp = FALSE;
        info->hwndFrame = ::GetAncestor(window_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override {
        ReleaseAndClear(active_);
        return S_OK;
    }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT rect) override {
        IOleInPlaceObject* inPlace = nullptr;
        // FitToWindow also calls this; the object's position and its clip rectangle are both set
        // to rect.
        if (rect && object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            inPlace->SetObjectRects(rect, rect);
            inPlace->Release();
        }
        return S_OK;
    }

    // ---- IOleInPlaceUIWindow, IOleInPlaceFrame: no menus, tools or status bar
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        // The new object gets its reference before the old one is released, so passing the current
        // object again leaves it alive.
        if (object) object->AddRef();
        ReleaseAndClear(active_);
        active_ = object;
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // ---- IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }  // no menu
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_POINTER;
        // The flags are ORed into whatever the control has already placed in dwFlags.
        info->dwFlags |= handlers_.hostFlags ? handlers_.hostFlags() : 0;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return S_OK;  // no tools of ours to show, nor of the browser's
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        if (key) *key = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetExternal(IDispatch** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }

    // ---- IDispatch: the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The event handler sees every event before BeforeNavigate2 gets its special handling.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        if (handlers_.event) handlers_.event(id);
        // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), last first.
        if (id != DISPID_BEFORENAVIGATE2 || !params || params->cArgs != 7) return S_OK;
        // The arguments arrive in reverse order, so of 7 arguments Cancel, the last, is at index 0
        // and URL, the second, is at 7 - 2 = 5.
        VARIANT& cancel = params->rgvarg[0];
        // Cancel is set only when it arrives as a VARIANT_BOOL by reference.
        if (V_VT(&cancel) != (VT_BOOL | VT_BYREF) || !V_BOOLREF(&cancel)) return S_OK;
        if (handlers_.beforeNavigate && handlers_.beforeNavigate(TextOf(params->rgvarg[5])))
            *V_BOOLREF(&cancel) = VARIANT_TRUE;
        return S_OK;
    }

private:
    ComRefCount refs_;
};

BrowserHost::BrowserHost(Site* site) : site_(site) {}

std::unique_ptr<BrowserHost> BrowserHost::Open(HWND window, Handlers handlers, std::string* why) {
    // The lambda formats the HRESULT as 8 hex digits, for example "DoVerb 0x80004005", and returns
    // nullptr, which becomes an empty unique_ptr.
    const auto fail = [why](const char* step, HRESULT hr) {
        if (why) {
            char code[16];
            wsprintfA(code, "%08lX", static_cast<unsigned long>(hr));
            *why = std::string(step) + " 0x" + code;
        }
        return nullptr;
    };
    // Undone by the host's destructor, or below when opening fails.
    const HRESULT ole = ::OleInitialize(nullptr);
    // When this fails no host exists yet, so no OleUninitialize will be called to match it.
    if (FAILED(ole)) return fail("OleInitialize", ole);
    // The host is created before the COM steps, so every later failing return runs the destructor,
    // which releases what was acquired and balances the OleInitialize.
    std::unique_ptr<BrowserHost> host(new BrowserHost(new Site(window, std::move(handlers))));
    Site& s = *host->site_;
    HRESULT hr = ::CoCreateInstance(kWebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&s.object_));
    if (FAILED(hr) || !s.object_) return fail("CoCreateInstance", hr);
    hr = s.object_->SetClientSite(static_cast<IOleClientSite*>(&s));
    if (FAILED(hr)) return fail("SetClientSite", hr);
    hr = s.object_->QueryInterface(kWebBrowser2, reinterpret_cast<void**>(&s.browser_));
    if (FAILED(hr) || !s.browser_) return fail("IWebBrowser2", hr);
    IConnectionPointContainer* points = nullptr;
    hr = s.object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
    // When the container query fails, its HRESULT is reported under FindConnectionPoint.
    if (SUCCEEDED(hr) && points) {
        hr = points->FindConnectionPoint(kWebBrowserEvents2, &s.events_);
        points->Release();
    }
    if (FAILED(hr) || !s.events_) return fail("FindConnectionPoint", hr);
    hr = s.events_->Advise(static_cast<IDispatch*>(&s), &s.cookie_);
    if (FAILED(hr)) return fail("Advise", hr);
    RECT client = s.Client();
    // The control is activated in place over the current client rectangle, so GetWindowContext is
    // asked for the same area.
    hr = s.object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(&s), 0, window, &client);
    if (FAILED(hr)) return fail("DoVerb", hr);
    return host;
}

// Events are disconnected first, then navigation is stopped, the control is deactivated and closed
// without saving, and its client site is detached before the last references are dropped.
BrowserHost::~BrowserHost() {
    Site& s = *site_;
    if (s.events_) {
        if (s.cookie_) s.events_->Unadvise(s.cookie_);
        ReleaseAndClear(s.events_);
    }
    if (s.browser_) s.browser_->Stop();
    ReleaseAndClear(s.browser_);
    ReleaseAndClear(s.active_);
    if (s.object_) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(s.object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        s.object_->Close(OLECLOSE_NOSAVE);
        s.object_->SetClientSite(nullptr);
        ReleaseAndClear(s.object_);
    }
    // Clearing the handlers releases what they captured, even if the control still holds its own
    // reference to the site.
    s.handlers_ = {};
    // This drops the host's reference; the site is freed only once the control's references are
    // gone too.
    site_->Release();
    ::OleUninitialize();
}

// Open returns a host only when browser_ is set, so this method and those below can call it
// directly.
bool BrowserHost::Navigate(const std::wstring& url) {
    VARIANT address;
    ::VariantInit(&address);
    V_VT(&address) = VT_BSTR;
    // The string is allocated with the url's size, so embedded nulls survive, and VariantClear
    // below frees it.
    V_BSTR(&address) = ::SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (!V_BSTR(&address)) return false;
    VARIANT none;
    ::VariantInit(&none);
    // The empty variants leave the flags, target frame, post data and headers unset.
    const HRESULT hr = site_->browser_->Navigate2(&address, &none, &none, &none, &none);
    ::VariantClear(&address);
    return SUCCEEDED(hr);
}

void BrowserHost::SetSilent(bool silent) { site_->browser_->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE); }

bool BrowserHost::IsSilent() const {
    VARIANT_BOOL silent = VARIANT_FALSE;
    // Any nonzero VARIANT_BOOL counts as silent.
    return SUCCEEDED(site_->browser_->get_Silent(&silent)) && silent != VARIANT_FALSE;
}

void BrowserHost::FitToWindow() {
    const RECT client = site_->Client();
    site_->OnPosRectChange(&client);
}

bool BrowserHost::TranslateKey(MSG& msg) {
    // Only keyboard messages go to the active object, and only S_OK from it counts as the page
    // taking the key.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !site_->active_) return false;
    return site_->active_->TranslateAccelerator(&msg) == S_OK;
}

bool BrowserHost::HasDocument() const {
    IDispatch* document = nullptr;
    const HRESULT hr = site_->browser_->get_Document(&document);
    const bool has = SUCCEEDED(hr) && document;
    if (document) document->Release();
    return has;
}

std::wstring BrowserHost::LocationUrl() const {
    BSTR url = nullptr;
    std::wstring text;
    if (SUCCEEDED(site_->browser_->get_LocationURL(&url)) && url) text.assign(url, ::SysStringLen(url));
    ::SysFreeString(url);
    return text;
}

bool HtmlEngineAvailable(std::string* why) {
    // The static local runs the check once per process, even with several threads, and each later
    // call returns the stored reason.
    static const std::string reason = [] {
        const HRESULT ole = ::OleInitialize(nullptr);
        IClassFactory* factory = nullptr;
        // Only the class factory is requested, so no document is created; see the note in
        // browser_host.h.
        const HRESULT hr = ::CoGetClassObject(kHtmlDocument, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                              reinterpret_cast<void**>(&factory));
        if (factory) factory->Release();
        // OLE is uninitialized only when this probe's own OleInitialize succeeded.
        if (SUCCEEDED(ole)) ::OleUninitialize();
        if (FAILED(hr)) {
            char code[16];
            wsprintfA(code, "%08lX", static_cast<unsigned long>(hr));
            return std::string("no HTML document class: 0x") + code;
        }
        // Under Wine the class can exist without the engine, so the registry is checked as well.
        if (UnderWine() && !WineEngineRegistered()) return std::string("Wine without its HTML engine");
        return std::string();
    }();
    if (why) *why = reason;
    // An empty reason means an engine is available.
    return reason.empty();
}
