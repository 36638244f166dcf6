/*
 * Makes a still picture that the rich edit can hold as an embedded OLE object. CreatePictureObject
 * copies the caller's bitmap and wraps the copy in a PictureObject, which owns it and deletes it
 * when destroyed. The object answers as IOleObject and IDataObject. GetData lends out the bitmap
 * as a GDI medium and GetExtent gives its size; the other methods report not implemented, no verbs
 * or no advise support, or succeed without doing anything.
 */
#include "picture_object.h"

#include "com_ref.h"


namespace {

class PictureObject final : public IOleObject, public IDataObject {
public:
    explicit PictureObject(HBITMAP bitmap) : bitmap_(bitmap) {}
    // Deletes the copy that CreatePictureObject made; the caller's bitmap is untouched.
    ~PictureObject() { ::DeleteObject(bitmap_); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown is answered through the IOleObject base, so asking for either interface gives
        // the same pointer, as COM identity requires.
        if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IDataObject) *out = static_cast<IDataObject*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Every interface handed out carries a reference of its own.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override { return refs_.Release(this); }

    // IDataObject: the bitmap, lent (the medium releases this object, not the bitmap).
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_POINTER;
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // The caller gets the object's own bitmap, not a copy. pUnkForRelease makes
        // ReleaseStgMedium release this object instead of deleting the bitmap, and the AddRef
        // keeps the object, and with it the bitmap, alive until then.
        medium->tymed = TYMED_GDI;
        medium->hBitmap = bitmap_;
        medium->pUnkForRelease = static_cast<IOleObject*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        if (!format) return E_POINTER;
        // Only CF_BITMAP in a GDI medium is offered. tymed is a bit mask, so a request that also
        // allows other media still matches.
        return format->cfFormat == CF_BITMAP && (format->tymed & TYMED_GDI) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // On this failure the output format's ptd is set to null.
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // IOleObject: a still picture does nothing of its own.
    STDMETHODIMP SetClientSite(IOleClientSite*) override { return S_OK; }
    STDMETHODIMP GetClientSite(IOleClientSite** site) override {
        // No site is kept, so none is handed back.
        if (site) *site = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override { return S_OK; }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return OLEOBJ_E_NOVERBS; }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_NULL;
        return S_OK;
    }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override {
        if (!size) return E_POINTER;
        if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
        BITMAP bm{};
        ::GetObjectW(bitmap_, sizeof bm, &bm);
        // HIMETRIC at 96 pixels per inch.
        size->cx = MulDiv(bm.bmWidth, 2540, 96);
        // For example, a bitmap 16 pixels wide is 16 × 2540 / 96, rounded to 423 HIMETRIC.
        size->cy = MulDiv(bm.bmHeight, 2540, 96);
        return S_OK;
    }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
        if (status) *status = OLEMISC_STATIC;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

private:
    // The count that AddRef and Release move; a new object starts with one reference, as the
    // header states.
    ComRefCount refs_;
    HBITMAP bitmap_;
};

}  // namespace

IOleObject* CreatePictureObject(HBITMAP bitmap) {
    if (!bitmap) return nullptr;
    // The object owns its own copy, so the caller keeps and frees its bitmap. Sizes of 0 keep the
    // original width and height.
    auto copy = static_cast<HBITMAP>(::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
    if (!copy) return nullptr;
    return static_cast<IOleObject*>(new PictureObject(copy));
}
