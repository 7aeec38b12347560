// OLE initialisation, drop target registration, storage media and object creation.
#include "ShellLink.h"
#include "WindowTree.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/Ole.h"

namespace {
thread_local LONG oleInitCount = 0;
}  // namespace

// [ui, per-thread count; no lock]
PLATFORM_API HRESULT WINAPI OleInitialize(LPVOID) { return oleInitCount++ == 0 ? S_OK : S_FALSE; }

// [ui, per-thread count; no lock] An unbalanced call does nothing.
PLATFORM_API void WINAPI OleUninitialize(void) {
    if (oleInitCount > 0) --oleInitCount;
}

// COM alone needs nothing more than OLE here; both share the count.
PLATFORM_API HRESULT WINAPI CoInitialize(LPVOID reserved) { return OleInitialize(reserved); }
PLATFORM_API void WINAPI CoUninitialize(void) { OleUninitialize(); }

// [ui; no lock]
PLATFORM_API LONG DesktopOleInitializeCount(void) { return oleInitCount; }

// [ui; no lock]
PLATFORM_API HRESULT WINAPI RegisterDragDrop(HWND hwnd, IDropTarget* target) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w || w->destroying) return DRAGDROP_E_INVALIDHWND;
    if (!target) return E_INVALIDARG;
    if (w->dropTarget) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    w->dropTarget = target;
    return S_OK;
}

// [ui; no lock]
PLATFORM_API HRESULT WINAPI RevokeDragDrop(HWND hwnd) {
    Window* w = WindowTree::instance().find(hwnd);
    if (!w) return DRAGDROP_E_INVALIDHWND;
    IDropTarget* target = w->dropTarget;
    if (!target) return DRAGDROP_E_NOTREGISTERED;
    w->dropTarget = nullptr;
    target->Release();
    return S_OK;
}

// [ui; no lock]
PLATFORM_API IDropTarget* DesktopDropTargetOf(HWND hwnd) {
    Window* w = WindowTree::instance().find(hwnd);
    return w ? w->dropTarget : nullptr;
}

// [any; takes its own lock] Frees it.
PLATFORM_API void WINAPI ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
        GlobalFree(medium->hGlobal);
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

// [any; no lock]
PLATFORM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context,
                                             REFIID iid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_ShellLink) || !(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* link = new ShellLink;
    const HRESULT hr = link->QueryInterface(iid, object);
    link->Release();  // the answer holds the only reference, or nothing does
    return hr;
}
