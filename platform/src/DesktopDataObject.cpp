/*
 * Serves a drag's text and file names to a drop target as freshly built global memory blocks.
 * GetData lets QueryGetData judge the request and then has the matching builder make the block.
 * The contents are fixed at construction, and an absent optional means that its format is not
 * offered. The reference count alone decides the object's lifetime.
 */
#include "DesktopDataObject.h"

#include <cstring>

#include "CodePage.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

DesktopDataObject::DesktopDataObject(std::optional<std::string> text,
                                     std::optional<std::vector<std::string>> files, bool wideNames)
    : text_(std::move(text)),
      files_(std::move(files)),
      wideNames_(wideNames) {}

HRESULT DesktopDataObject::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DesktopDataObject::AddRef() { return ++references; }

// The count is kept in a local, since the object's members are gone once it deletes itself.
ULONG DesktopDataObject::Release() {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
}

// The checks run from format to medium, and the first mismatch picks the error. tymed is a set of
// bits, so a request that lists other media too passes as long as TYMED_HGLOBAL is among them.
HRESULT DesktopDataObject::QueryGetData(FORMATETC* format) {
    if (!format) return E_INVALIDARG;
    const bool offered =
        (format->cfFormat == CF_TEXT && text_) || (format->cfFormat == CF_HDROP && files_);
    if (!offered) return DV_E_FORMATETC;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (format->lindex != -1) return DV_E_LINDEX;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
}

HRESULT DesktopDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!medium) return E_INVALIDARG;
    // This also rejects a null format and an absent optional, so the lines below may dereference
    // both. On failure the medium is left untouched.
    const HRESULT ok = QueryGetData(format);
    if (ok != S_OK) return ok;
    HGLOBAL block = format->cfFormat == CF_TEXT ? makeText() : makeFileList();
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

// Copies the bytes unconverted with their terminator: "abc" asks for 4 bytes.
HGLOBAL DesktopDataObject::makeText() const {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text_->size() + 1);
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, text_->c_str(), text_->size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

HGLOBAL DesktopDataObject::makeFileList() const {
    // The head, then each name and its terminator, then one more terminator.
    std::string list;
    for (const std::string& name : *files_) {
        if (wideNames_) {
            const std::u16string wide = codepage::utf8ToWide(name);
            for (char16_t u : wide) {
                // Low byte first, the order of UTF-16 on Windows.
                list += static_cast<char>(u & 0xFF);
                list += static_cast<char>(u >> 8);
            }
            list.append(2, '\0');
        } else {
            list += codepage::utf8ToAnsi(name);
            list += '\0';
        }
    }
    // Ends the list: the single name "a" takes 3 bytes in ANSI (61 00 00) and 6 in wide form (61
    // 00 00 00 00 00).
    list.append(wideNames_ ? 2 : 1, '\0');
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
    if (auto* p = static_cast<unsigned char*>(GlobalLock(block))) {
        DROPFILES head{};
        // The offset of the names from the start of the block, directly behind the head.
        head.pFiles = sizeof(DROPFILES);
        head.fWide = wideNames_ ? TRUE : FALSE;
        std::memcpy(p, &head, sizeof head);
        std::memcpy(p + sizeof head, list.data(), list.size());
        GlobalUnlock(block);
    }
    return block;
}

HRESULT DesktopDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
HRESULT DesktopDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}
HRESULT DesktopDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
HRESULT DesktopDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT DesktopDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT DesktopDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT DesktopDataObject::EnumDAdvise(IEnumSTATDATA** out) {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}
