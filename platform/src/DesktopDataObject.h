// The desktop's ready-made dragged data: text (CF_TEXT), a file list (CF_HDROP), both or
// neither, always in global memory. GetData hands out a fresh block each time, which the
// receiver owns (no release object). Methods beyond getting and querying answer E_NOTIMPL.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ole.h"

class DesktopDataObject final : public IDataObject {
public:
    // [any] Starts with one reference. Names are the file system's (UTF-8); the list
    // holds them in the ANSI code page, or in 16-bit units when wideNames is set.
    DesktopDataObject(std::optional<std::string> text,
                      std::optional<std::vector<std::string>> files, bool wideNames);

    // [any] Atomic count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The thread that owns the object.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                      DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

private:
    ~DesktopDataObject() = default;
    HGLOBAL makeText() const;
    HGLOBAL makeFileList() const;

    std::atomic<ULONG> references{1};
    std::optional<std::string> text_;
    std::optional<std::vector<std::string>> files_;
    bool wideNames_;
};
