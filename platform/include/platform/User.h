// Window calls: classes, windows, messages, painting, the cursor and the input state.
//
// Windows, their classes' window procedures and their message queues belong to the thread
// that created them (the host's user-interface thread). Unless a call says otherwise it
// must be made on that thread; PostMessageA may come from any thread.
#pragma once

#include "platform/WinTypes.h"

typedef WORD ATOM;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages ---------------------------------------------------------------------------
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETCURSOR 0x0020u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_KEYLAST 0x0109u
#define WM_TIMER 0x0113u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSELAST 0x020Eu
#define WM_USER 0x0400u

#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(wp) ((SHORT)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))

// Key-state flags in the word parameter of mouse messages.
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

// ---- Virtual keys -----------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// ---- Styles -----------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_BORDER 0x00800000u
#define WS_CAPTION 0x00C00000u

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_GLOBALCLASS 0x4000u

#define CW_USEDEFAULT ((int)0x80000000)

// Window-long indices; the Ptr forms are the same numbers.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_CHILD 5u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// System colours (index into the colour table; a class brush may also be index + 1).
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20

// System cursors, as resource numbers for LoadCursorA with no module.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)

// ---- Records (natural alignment, the documented field order) -----------------------------
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(WNDCLASSA) == 72 && offsetof(WNDCLASSA, hInstance) == 24 &&
              offsetof(WNDCLASSA, lpszClassName) == 64);
static_assert(sizeof(CREATESTRUCTA) == 80 && offsetof(CREATESTRUCTA, cy) == 32 &&
              offsetof(CREATESTRUCTA, style) == 48 && offsetof(CREATESTRUCTA, dwExStyle) == 72);
static_assert(sizeof(MSG) == 48 && offsetof(MSG, message) == 8 && offsetof(MSG, wParam) == 16 &&
              offsetof(MSG, lParam) == 24 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36);
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, fErase) == 8 &&
              offsetof(PAINTSTRUCT, rcPaint) == 12 && offsetof(PAINTSTRUCT, rgbReserved) == 36);
#endif

// ---- Classes ----------------------------------------------------------------------------
// Class names compare without regard to case. A class is found by the module that
// registered it, or by any module when it has CS_GLOBALCLASS. Registering a name that is
// already visible to the module fails (0, ERROR_CLASS_ALREADY_EXISTS) and keeps the first.
PLATFORM_API ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
// Fails while windows of the class exist, or when the module does not match.
PLATFORM_API BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
PLATFORM_API BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
PLATFORM_API int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int bufferChars);

// ---- Windows ----------------------------------------------------------------------------
// A WS_CHILD window needs a live parent; a window without WS_CHILD is top-level and sits
// on the desktop at screen coordinates. Sends WM_NCCREATE then WM_CREATE; a window that
// answers FALSE or -1 is destroyed again and NULL is returned.
PLATFORM_API HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                         DWORD style, int x, int y, int width, int height,
                                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window and then to its children (parent first), then
// WM_NCDESTROY children first; revokes any drop target still registered for them.
PLATFORM_API BOOL WINAPI DestroyWindow(HWND hwnd);
PLATFORM_API BOOL WINAPI IsWindow(HWND hwnd);
PLATFORM_API BOOL WINAPI IsWindowVisible(HWND hwnd);
PLATFORM_API BOOL WINAPI IsChild(HWND parent, HWND hwnd);
PLATFORM_API HWND WINAPI GetParent(HWND hwnd);
PLATFORM_API HWND WINAPI GetWindow(HWND hwnd, UINT relation);
// Answers whether the window was visible before the call.
PLATFORM_API BOOL WINAPI ShowWindow(HWND hwnd, int command);
PLATFORM_API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
PLATFORM_API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
PLATFORM_API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
PLATFORM_API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
PLATFORM_API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
PLATFORM_API int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferChars);
PLATFORM_API BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
PLATFORM_API HWND WINAPI GetFocus(void);
PLATFORM_API HWND WINAPI SetFocus(HWND hwnd);
PLATFORM_API int WINAPI GetSystemMetrics(int index);

// The LONG forms keep 32 bits; the Ptr forms keep a whole pointer (use them for pointers).
// Non-negative indices address the window's extra bytes.
PLATFORM_API LONG WINAPI GetWindowLongA(HWND hwnd, int index);
PLATFORM_API LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
PLATFORM_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
PLATFORM_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

// Default processing: WM_ERASEBKGND fills the client area with the class brush (answer 1,
// or 0 without a brush); WM_PAINT validates; WM_NCCREATE answers TRUE; WM_CLOSE destroys.
PLATFORM_API LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam);

// ---- Messages and the queue -------------------------------------------------------------
// [any] Queues for the thread that owns the window (NULL: the calling thread).
PLATFORM_API BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once and answers its result (0 for a dead window).
PLATFORM_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API void WINAPI PostQuitMessage(int exitCode);
// Posted messages come first, in order; WM_PAINT is made up last, and only for a window
// with a non-empty update region. A filter of (0, 0) takes every message; hwnd NULL takes
// any window of the thread. WM_PAINT stays until the region is validated, even with
// PM_REMOVE.
PLATFORM_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax,
                                      UINT removeFlags);
// Waits for a message; FALSE for WM_QUIT, -1 for a bad window handle.
PLATFORM_API BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
PLATFORM_API BOOL WINAPI TranslateMessage(const MSG* msg);

// Kinds of queued input a wait wakes for.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
// Waits until a message of a kind in wakeMask is in the calling thread's queue (a window to
// paint counts for QS_PAINT) or `milliseconds` have passed (INFINITE: no limit), while the
// display's input and scripted input keep arriving: WAIT_OBJECT_0 + count for a message,
// WAIT_TIMEOUT at the deadline. Only a message that came since the thread last looked at its
// queue (PeekMessageA, GetMessageA or this wait) counts: messages it left there do not end
// the wait again. A window to paint counts whenever QS_PAINT is asked for; for QS_MOUSEMOVE a
// move of the cursor (the desktop posts no message for a move) and for QS_KEY a key going down
// or up (a scripted key posts none either) count when the thread has not seen them: since it
// last read the cursor (GetCursorPos) or a key (GetAsyncKeyState), or its last wait ended,
// also before this wait began. The desktop has
// no waitable objects: count must be 0 (WAIT_FAILED otherwise). In the virtual clock mode
// the wait moves the clock to the next scripted event or the deadline, as Sleep does.
PLATFORM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles,
                                                    BOOL waitAll, DWORD milliseconds,
                                                    DWORD wakeMask);
PLATFORM_API LRESULT WINAPI DispatchMessageA(const MSG* msg);

// ---- Painting ---------------------------------------------------------------------------
// The update region is kept as its bounding rectangle. A NULL rectangle means the whole
// client area. Invalidating a window also invalidates the part of each visible child it
// covers, so that a repainted parent never leaves its children painted over.
PLATFORM_API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
PLATFORM_API BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
// Nonzero when the update region is not empty; erase TRUE sends a pending WM_ERASEBKGND.
PLATFORM_API BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT straight to the window when its update region is not empty.
PLATFORM_API BOOL WINAPI UpdateWindow(HWND hwnd);
// Sends WM_ERASEBKGND when an erase was asked, validates the region and answers a device
// context clipped to it; EndPaint releases that context.
PLATFORM_API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
PLATFORM_API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// ---- Cursor, input state, system colours ------------------------------------------------
// [any] Screen coordinates of the desktop's cursor.
PLATFORM_API BOOL WINAPI GetCursorPos(LPPOINT point);
// [any] High bit set while the key or button is down; VK_SHIFT, VK_CONTROL and
// VK_MENU also report their left and right keys.
PLATFORM_API SHORT WINAPI GetAsyncKeyState(int virtualKey);
// The same state as GetAsyncKeyState: on this desktop neither runs ahead of the messages the
// thread has taken (a press reads down while its message is handled, however short it was).
PLATFORM_API SHORT WINAPI GetKeyState(int virtualKey);
// System cursors only (module NULL); NULL for anything else.
PLATFORM_API HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
// Answers the previous cursor.
PLATFORM_API HCURSOR WINAPI SetCursor(HCURSOR cursor);
PLATFORM_API COLORREF WINAPI GetSysColor(int index);
// A stock brush owned by the system: never free it (deleting it does nothing).
PLATFORM_API HBRUSH WINAPI GetSysColorBrush(int index);
