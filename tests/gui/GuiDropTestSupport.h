// What the drop target's tests and fuzz targets share: a data object that hands out whatever
// medium it is given, a release object that counts its calls, shortcut files in the
// documented layout and drop lists built from names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Kernel.h"
#include "platform/Ole.h"
#include "platform/Shell.h"
#include "tests/support/ShortcutFile.h"

namespace droptest {

// Counts the Release calls a medium's release object gets.
class CountingRelease : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++releases); }
    int releases = 0;
};

// Offers one format and answers GetData with a copy of the medium it was given, once per call.
class HandOutData : public IDataObject {
public:
    HandOutData(CLIPFORMAT format, STGMEDIUM medium, HRESULT answer = S_OK)
        : format(format),
          medium(medium),
          answer(answer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* asked, STGMEDIUM* out) override {
        ++getDataCalls;
        if (asked == nullptr || out == nullptr || asked->cfFormat != format) return DV_E_FORMATETC;
        *out = medium;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* asked) override {
        return asked != nullptr && asked->cfFormat == format ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    CLIPFORMAT format;
    STGMEDIUM medium;
    HRESULT answer;
    int getDataCalls = 0;
};

// A moveable global block holding the bytes.
inline HGLOBAL globalBlock(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) return nullptr;
    if (size != 0) {
        void* p = GlobalLock(block);
        std::memcpy(p, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

// A drop list block of 8-bit names.
inline std::vector<uint8_t> dropListBytes(const std::vector<std::string>& names) {
    std::vector<uint8_t> bytes(sizeof(DROPFILES), 0);
    DROPFILES head{};
    head.pFiles = sizeof(DROPFILES);
    std::memcpy(bytes.data(), &head, sizeof(head));
    for (const std::string& n : names) {
        bytes.insert(bytes.end(), n.begin(), n.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

using linkfile::shortcutBytes;

}  // namespace droptest
