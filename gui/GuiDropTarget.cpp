#include "gui/GuiDropTarget.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "gui/GuiDropKind.h"
#include "gui/GuiFrame.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"

namespace {

int32_t liveTargets = 0;

// Asked of the dragged data in this order: text, then a file list.
FORMATETC formatOf(CLIPFORMAT format) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers(IDataObject* data, CLIPFORMAT format) {
    FORMATETC asked = formatOf(format);
    return data->QueryGetData(&asked) == S_OK;
}

constexpr size_t wideNameUnits = 2048;
// Room enough to tell a target path that fits a name block from one that does not.
constexpr int resolvedPathBytes = 4 * guiDropNameBytes;

// Replaces the shortcut's path in name by its target's path when the shortcut loads and
// resolves within 500 ms without any user interface; otherwise name keeps the shortcut's own.
void resolveShortcut(char (&name)[guiDropNameBytes]) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))) ||
        link == nullptr)
        return;
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
        file == nullptr) {
        link->Release();
        return;
    }
    WCHAR wide[wideNameUnits];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, static_cast<int>(wideNameUnits)) != 0 &&
        SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(wide), STGM_READ)) &&
        SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | (500u << 16)))) {
        // A buffer of its own: a target path cut to the name block would name another file.
        char target[resolvedPathBytes] = {};
        if (SUCCEEDED(link->GetPath(target, resolvedPathBytes, nullptr, SLGP_SHORTPATH))) {
            const size_t length = strnlen(target, sizeof(target));
            if (length > 0 && length < sizeof(name)) std::memcpy(name, target, length + 1);
        }
    }
    file->Release();
    link->Release();
}

// The shortcut rule looks at the text from the name's last dot only: "a.lnk.txt" is no
// shortcut, and neither is a name without a dot.
bool namesShortcut(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot, ".lnk") == 0;
}

}  // namespace

GuiDropTarget::GuiDropTarget(GuiFrame* frame) : frame(frame) { ++liveTargets; }

GuiDropTarget::~GuiDropTarget() { --liveTargets; }

int32_t GuiDropTarget::liveCount() { return liveTargets; }

HRESULT GuiDropTarget::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG GuiDropTarget::AddRef() { return static_cast<ULONG>(++references); }

ULONG GuiDropTarget::Release() {
    const int32_t count = --references;
    if (count <= 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT GuiDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    accepting = false;
    if (data != nullptr && (offers(data, CF_TEXT) || offers(data, CF_HDROP))) {
        accepting = true;
        return DragOver(keyState, point, effect);
    }
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT GuiDropTarget::DragOver(DWORD keyState, POINTL, DWORD* effect) {
    if (effect == nullptr) return S_OK;
    if (!accepting)
        *effect = DROPEFFECT_NONE;
    else
        *effect = (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return S_OK;
}

HRESULT GuiDropTarget::DragLeave() { return S_OK; }

HRESULT GuiDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    // Whatever a view does with the drop, this target stays alive until Drop returns.
    AddRef();
    bool delivered = false;
    if (frame != nullptr && data != nullptr) {
        FORMATETC text = formatOf(CF_TEXT);
        FORMATETC files = formatOf(CF_HDROP);
        STGMEDIUM medium{};
        bool isText = true;
        HRESULT got = data->GetData(&text, &medium);
        if (FAILED(got)) {
            medium = STGMEDIUM{};
            isText = false;
            got = data->GetData(&files, &medium);
        }
        if (SUCCEEDED(got)) {
            // Only a global memory block is read as one; any other medium, and one without a
            // handle, is released unread.
            if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr)
                delivered = isText ? deliverText(medium.hGlobal) : deliverFiles(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
    }
    if (effect != nullptr) *effect = delivered ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    DragLeave();
    Release();
    return S_OK;
}

bool GuiDropTarget::deliverText(HGLOBAL block) {
    void* text = GlobalLock(block);
    const size_t size = GlobalSize(block);
    bool delivered = false;
    if (text != nullptr && size != 0 && frame != nullptr) {
        // The count is the block's size; one beyond what a count can hold is not narrowed
        // into a negative one.
        const int32_t count = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        GuiPoint point;
        frame->cursorLocation(point);
        void* items[1] = {text};
        frame->acceptDrop(items, count, dropText, point);
        delivered = true;
    }
    if (text != nullptr) GlobalUnlock(block);
    return delivered;
}

bool GuiDropTarget::deliverFiles(HGLOBAL block) {
    HDROP drop = static_cast<HDROP>(block);
    uint32_t listed = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    if (listed == 0) return false;
    // A hostile data object may claim any number of names.
    if (listed > mostDroppedNames) listed = mostDroppedNames;
    char** names = new (std::nothrow) char*[listed];
    if (names == nullptr) return false;
    int32_t stored = 0;
    for (uint32_t i = 0; i < listed; ++i) {
        char name[guiDropNameBytes];
        // A name that would not fit whole would arrive cut and name another file: skipped, as
        // a name that yields no characters is.
        const UINT copied = DragQueryFileA(drop, i, name, sizeof(name));
        if (copied == 0 || copied >= sizeof(name)) continue;
        if (copied == sizeof(name) - 1 && DragQueryFileA(drop, i, nullptr, 0) != copied) continue;
        name[copied] = '\0';
        if (namesShortcut(name)) resolveShortcut(name);
        char* copy = new (std::nothrow) char[guiDropNameBytes];
        if (copy == nullptr) continue;
        std::memcpy(copy, name, std::strlen(name) + 1);
        names[stored++] = copy;
    }
    bool delivered = false;
    if (frame != nullptr) {
        GuiPoint point;
        frame->cursorLocation(point);
        frame->acceptDrop(reinterpret_cast<void**>(names), stored, dropFileNames, point);
        delivered = true;
    }
    for (int32_t i = 0; i < stored; ++i) delete[] names[i];
    delete[] names;
    return delivered;
}
