/*
 * A reference-counted shortcut object that answers for both the link and the file interfaces. Its
 * target comes either from Load, which parses a shortcut file, or from SetPath; each replaces
 * target_ as a whole, and GetPath and Resolve read it. The other properties are plain stored
 * values that Load leaves alone. Nothing is ever written to disk.
 */
#include "ShellLink.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "CodePage.h"
#include "platform/Kernel.h"

namespace {
// A shortcut is a few kilobytes; anything far larger is not one and is not read.
constexpr std::streamoff maxShortcutBytes = 1 << 20;

// Cuts text that does not fit and still returns S_OK; the result is always terminated. "notes"
// into 4 chars gives "not" and the terminator.
HRESULT copyOut(const std::string& text, LPSTR buffer, int bufferChars) {
    if (!buffer || bufferChars <= 0) return E_INVALIDARG;
    const size_t n = std::min(text.size(), static_cast<size_t>(bufferChars - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return S_OK;
}
}  // namespace

HRESULT ShellLink::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // Each interface has its own base-class address, so the cast must come before the pointer
    // becomes void*. IUnknown always gets the IShellLinkA address, which keeps identity
    // comparisons valid.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellLinkA))
        *object = static_cast<IShellLinkA*>(this);
    else if (IsEqualIID(iid, IID_IPersistFile) || IsEqualIID(iid, IID_IPersist))
        *object = static_cast<IPersistFile*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ShellLink::AddRef() { return ++references; }

ULONG ShellLink::Release() {
    // Kept in a local because the member is gone once the object deletes itself.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
}

HRESULT ShellLink::GetPath(LPSTR file, int fileChars, WIN32_FIND_DATAA* data, DWORD) {
    if (!file || fileChars <= 0) return E_INVALIDARG;
    if (data) {
        std::memset(data, 0, sizeof *data);
        // Either separator counts: "C:\docs\a.txt" has its last one at index 7, so the name is
        // "a.txt". A path without any is used whole.
        const size_t slash = target_.path.find_last_of("/\\");
        const std::string name =
            slash == std::string::npos ? target_.path : target_.path.substr(slash + 1);
        copyOut(name, data->cFileName, MAX_PATH);
    }
    // Every flag, the short-path one included, gives the path as it is.
    copyOut(target_.path, file, fileChars);
    // S_FALSE says that no target path is known; the buffer has been filled and terminated either
    // way.
    return target_.hasPath ? S_OK : S_FALSE;
}

HRESULT ShellLink::GetIDList(PIDLIST_ABSOLUTE* list) {
    if (list) *list = nullptr;
    return E_NOTIMPL;
}
HRESULT ShellLink::SetIDList(PCIDLIST_ABSOLUTE) { return E_NOTIMPL; }
HRESULT ShellLink::GetDescription(LPSTR name, int nameChars) {
    return copyOut(description, name, nameChars);
}
HRESULT ShellLink::SetDescription(LPCSTR name) {
    // Null clears the text; a std::string must not be assigned from a null pointer. The other text
    // setters do the same.
    description = name ? name : "";
    return S_OK;
}
HRESULT ShellLink::GetWorkingDirectory(LPSTR dir, int dirChars) {
    return copyOut(workingDirectory, dir, dirChars);
}
HRESULT ShellLink::SetWorkingDirectory(LPCSTR dir) {
    workingDirectory = dir ? dir : "";
    return S_OK;
}
HRESULT ShellLink::GetArguments(LPSTR args, int argsChars) {
    return copyOut(arguments, args, argsChars);
}
HRESULT ShellLink::SetArguments(LPCSTR args) {
    arguments = args ? args : "";
    return S_OK;
}
HRESULT ShellLink::GetHotkey(WORD* hotkey) {
    if (!hotkey) return E_POINTER;
    *hotkey = hotkey_;
    return S_OK;
}
HRESULT ShellLink::SetHotkey(WORD hotkey) {
    hotkey_ = hotkey;
    return S_OK;
}
HRESULT ShellLink::GetShowCmd(int* showCmd) {
    if (!showCmd) return E_POINTER;
    *showCmd = showCmd_;
    return S_OK;
}
HRESULT ShellLink::SetShowCmd(int showCmd) {
    showCmd_ = showCmd;
    return S_OK;
}
HRESULT ShellLink::GetIconLocation(LPSTR iconPath, int iconPathChars, int* icon) {
    // The index is delivered even when the path buffer is then refused.
    if (icon) *icon = icon_;
    return copyOut(iconPath_, iconPath, iconPathChars);
}
HRESULT ShellLink::SetIconLocation(LPCSTR iconPath, int icon) {
    iconPath_ = iconPath ? iconPath : "";
    icon_ = icon;
    return S_OK;
}
HRESULT ShellLink::SetRelativePath(LPCSTR, DWORD) { return S_OK; }

HRESULT ShellLink::Resolve(HWND, DWORD) {
    // Nothing is searched for, so the time-out in the flags never comes into play.
    struct stat st;
    // Only checks that the target exists, through the UTF-8 form of the path; the stored target is
    // never changed.
    if (!target_.hasPath) return E_FAIL;
    return ::stat(target_.pathUtf8.c_str(), &st) == 0 ? S_OK
                                                      : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT ShellLink::SetPath(LPCSTR file) {
    if (!file) return E_INVALIDARG;
    // Starts from a blank record so nothing from an earlier Load mixes with the new path.
    target_ = ShellLinkData{};
    target_.path = file;
    target_.pathUtf8 = codepage::ansiToUtf8(file);
    // An empty string is accepted but counts as no target: GetPath then answers S_FALSE and
    // Resolve E_FAIL.
    target_.hasPath = !target_.path.empty();
    return S_OK;
}

HRESULT ShellLink::GetClassID(CLSID* out) {
    if (!out) return E_POINTER;
    *out = CLSID_ShellLink;
    return S_OK;
}
// S_FALSE means unchanged, and it is the answer even after a setter ran.
HRESULT ShellLink::IsDirty() { return S_FALSE; }

HRESULT ShellLink::Load(LPCOLESTR fileName, DWORD) {
    target_ = ShellLinkData{};  // a failed load leaves no stale target behind
    if (!fileName) return E_INVALIDARG;
    std::u16string wide;
    for (const WCHAR* p = fileName; *p; ++p) wide += static_cast<char16_t>(*p);
    std::ifstream in(codepage::wideToUtf8(wide), std::ios::binary | std::ios::ate);
    if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // The stream was opened at its end, so the position is the file size. Exactly 1048576 bytes
    // still passes; one more is refused.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > maxShortcutBytes) return E_FAIL;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return E_FAIL;
    // Parsed into a local, so a failure midway cannot leave target_ half filled.
    ShellLinkData parsed;
    if (!ShellLinkData::parse(bytes.data(), bytes.size(), &parsed)) return E_FAIL;
    target_ = parsed;
    return S_OK;
}

HRESULT ShellLink::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
HRESULT ShellLink::SaveCompleted(LPCOLESTR) { return S_OK; }
HRESULT ShellLink::GetCurFile(LPOLESTR* fileName) {
    if (fileName) *fileName = nullptr;
    return E_NOTIMPL;
}
