// The shell link object: reads a shortcut file (IPersistFile::Load) and answers its
// target (IShellLinkA). On this platform a path's short form is the path itself.
#pragma once

#include <atomic>
#include <string>

#include "ShellLinkData.h"
#include "platform/Shell.h"

class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // [any] Starts with one reference.
    ShellLink() = default;

    // IUnknown (shared by both interfaces); any thread, atomic count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IShellLinkA; the thread that owns the object.
    HRESULT STDMETHODCALLTYPE GetPath(LPSTR file, int fileChars, WIN32_FIND_DATAA* data,
                                      DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* list) override;
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE list) override;
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR name, int nameChars) override;
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR name) override;
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR dir, int dirChars) override;
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR dir) override;
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR args, int argsChars) override;
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR args) override;
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* hotkey) override;
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD hotkey) override;
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* showCmd) override;
    HRESULT STDMETHODCALLTYPE SetShowCmd(int showCmd) override;
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR iconPath, int iconPathChars,
                                              int* icon) override;
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR iconPath, int icon) override;
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR relativePath, DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR file) override;

    // IPersistFile; the thread that owns the object.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* out) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, DWORD mode) override;
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR fileName, BOOL remember) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR fileName) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName) override;

private:
    ~ShellLink() = default;

    std::atomic<ULONG> references{1};
    ShellLinkData target_;
    std::string description, workingDirectory, arguments, iconPath_;
    WORD hotkey_ = 0;
    int showCmd_ = 1;  // shown normally
    int icon_ = 0;
};
