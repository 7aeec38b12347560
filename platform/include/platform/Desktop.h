// The desktop: the screen the layer's windows live on, its clock, its input devices, a
// drag-and-drop driver and window capture. Only hosts and tests use these calls; the
// plug-in sees the desktop through the ordinary window calls alone.
//
// Desktop state (windows, the queue's paint messages, focus) belongs to the thread that
// created the windows: make these calls on that thread unless one says otherwise. The
// clock and the input devices may be read from any thread.
#pragma once

#include "platform/Ole.h"
#include "platform/User.h"

// ---- Screen and host windows ------------------------------------------------------------
// [ui]
PLATFORM_API void DesktopSetScreenSize(LONG width, LONG height);
// [ui] A visible top-level window whose client area is width x height at
// screen (x, y), what a host hands a plug-in as its parent window. White background,
// default processing; NULL for a negative size.
PLATFORM_API HWND DesktopCreateHostWindow(int x, int y, int width, int height, LPCSTR title);
// [ui] The deepest visible window at the screen point, or NULL.
PLATFORM_API HWND DesktopWindowFromPoint(LONG x, LONG y);
// [ui] Destroys every window (with their messages), empties the queues
// and resets the clock and the devices: a fresh desktop for the next test.
PLATFORM_API void DesktopReset(void);

// ---- Display -----------------------------------------------------------------------------
// Where the desktop's windows show. Headless (the default) keeps them in memory; an X server
// shows each visible window, top-level or child, as a window of its own, its pointer, buttons
// and keys become the desktop's input and its window manager's close button sends WM_CLOSE.
#define DESKTOP_X11_NO_SHARED_MEMORY 0x1u
// [ui, before any window shows] Opens the named X display (NULL or "":
// the DISPLAY variable) and shows the desktop there from now on, with the real clock;
// DESKTOP_X11_NO_SHARED_MEMORY sends every update as a plain image. FALSE when the display
// cannot be opened or shows no true colour of 16 or 32 bits a pixel (DesktopDisplayFailure
// says which); the desktop stays as it was.
PLATFORM_API BOOL DesktopUseX11Display(LPCSTR displayName, DWORD flags);
// [ui] Back to the headless desktop: windows shown on a display leave it.
PLATFORM_API void DesktopUseHeadlessDisplay(void);
// [ui] TRUE when the display takes updates through shared memory (known
// once a window has shown).
PLATFORM_API BOOL DesktopDisplayUsesSharedMemory(void);
// [ui] TRUE once the X display in use has gone away (its server ended or
// the connection broke). The process goes on: the windows stay on the desktop but show
// nowhere and no input comes from the display, until DesktopUseHeadlessDisplay.
PLATFORM_API BOOL DesktopDisplayLost(void);
// Why the last DesktopUseX11Display failed ("" when it did not): the display that could not
// be opened, or the visual it shows that the desktop cannot draw, named.
PLATFORM_API LPCSTR DesktopDisplayFailure(void);
// [ui] How many requests the desktop has sent the X display so far (0
// headless): what reading the devices or holding still costs the server.
PLATFORM_API unsigned long long DesktopDisplayRequestCount(void);

// [ui] On the X11 display, the host window (made by DesktopCreateHostWindow)
// shows inside a window of another program on the same server (an LV2 host's, say) instead of
// as a top-level window: its X window is a child of parentXWindow at (0, 0) and tells no window
// manager anything. Input is measured from the host window's own place on the desktop, as for
// any window. When the other program destroys its window, ours goes with it quietly and the
// host window shows nowhere from then on. FALSE for a window that is not top-level; headless,
// TRUE and nothing else changes.
PLATFORM_API BOOL DesktopEmbedHostWindow(HWND hostWindow, unsigned long parentXWindow);
// [ui] The X window that shows the top-level window (what another program
// that embeds it is told), once it has shown; 0 headless, before it shows and once it is gone.
PLATFORM_API unsigned long DesktopNativeWindow(HWND window);

// ---- Giving the thread back during a wait --------------------------------------------------
// For a program that runs the window code on a cooperative context of its own (a module inside
// another program's event loop): while a yield is set, a wait in real time that would block
// (Sleep, MsgWaitForMultipleObjects, GetMessageA) calls yield(context) each time instead of
// sleeping; TRUE says the thread was given away and has come back, and the wait looks again
// and ends exactly when it would have (its time passed, or what it waits for came). FALSE: the
// wait blocks as usual. NULL clears it. Any thread; the yield runs on the waiting thread.
typedef BOOL (*DesktopWaitYield)(void* context);
PLATFORM_API void DesktopSetWaitYield(DesktopWaitYield yield, void* context);

// ---- Ending on a signal ------------------------------------------------------------------
// [any, signal-safe] (it stores two numbers and wakes the waiting
// threads; PostQuitMessage is not). At the next look at the devices every button and key
// reads up, so any drag or modal loop ends; at the next look at a message queue (PeekMessageA,
// GetMessageA, MsgWaitForMultipleObjects) WM_QUIT with exitCode is posted to that thread.
PLATFORM_API void DesktopSignalQuit(int exitCode);

// ---- Clock -------------------------------------------------------------------------------
#define DESKTOP_CLOCK_REAL 0
#define DESKTOP_CLOCK_VIRTUAL 1
// [any] The real clock follows the system's monotonic time (the default); the
// virtual clock starts at startTick and moves only through Sleep and DesktopAdvanceClock.
// Changing the mode drops scheduled input.
PLATFORM_API void DesktopSetClockMode(int mode, DWORD startTick);
PLATFORM_API int DesktopClockMode(void);
// [any] Virtual clock: moves it on, firing scheduled input on the way.
PLATFORM_API void DesktopAdvanceClock(DWORD milliseconds);

// ---- Input ---------------------------------------------------------------------------------
// [any] Immediate changes of the devices, without messages.
PLATFORM_API void DesktopSetCursorPos(LONG x, LONG y);
PLATFORM_API void DesktopSetKeyState(int virtualKey, BOOL down);
// [any] Input placed on the clock's timeline, afterMs from now. A mouse button
// (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) that fires also posts its button message to the
// window under the cursor when the user-interface thread next looks at its queue.
PLATFORM_API void DesktopScheduleCursorMove(DWORD afterMs, LONG x, LONG y);
PLATFORM_API void DesktopScheduleKey(DWORD afterMs, int virtualKey, BOOL down);
// [any] Scheduled events not yet fired.
PLATFORM_API DWORD DesktopPendingInputCount(void);
// [ui] Presses or releases a mouse button now, at the cursor: the device
// changes and the button message is posted to the window under the cursor (returned).
PLATFORM_API HWND DesktopPressButton(int button);
PLATFORM_API HWND DesktopReleaseButton(int button);
// [ui] Moves the cursor to (x, y) and posts a press and a release there;
// the window hit, or NULL.
PLATFORM_API HWND DesktopClick(LONG x, LONG y, int button);
// [ui] Posts WM_MOUSEWHEEL (delta as the message carries it, WHEEL_DELTA
// per notch) to the focus
// window, or the window under the cursor when none has the focus; the window, or NULL.
PLATFORM_API HWND DesktopWheel(int delta);
// [any] The cursor last set with SetCursor.
PLATFORM_API HCURSOR DesktopCurrentCursor(void);

// ---- Messages -------------------------------------------------------------------------------
// [ui] Dispatches every pending message, paints included, until none is
// left (at most a safety limit of rounds); answers how many were dispatched.
PLATFORM_API int DesktopPumpMessages(void);

// ---- OLE ------------------------------------------------------------------------------------
// [ui] How often OLE is initialised on this thread.
PLATFORM_API LONG DesktopOleInitializeCount(void);
// [ui] The drop target registered for exactly this window (no reference
// added), or NULL.
PLATFORM_API IDropTarget* DesktopDropTargetOf(HWND hwnd);

// ---- Drag and drop --------------------------------------------------------------------------
// [any] Ready-made dragged data with one reference: text (CF_TEXT) when text is not
// NULL, a file list (CF_HDROP) when files is not NULL (fileCount names, file-system UTF-8,
// stored as ANSI or, with wideNames, as 16-bit units). Both NULL: data in no format.
PLATFORM_API IDataObject* DesktopCreateDataObject(LPCSTR text, const LPCSTR* files, int fileCount,
                                                  BOOL wideNames);

struct DesktopDragResult {
    HWND target;        // window whose drop target took the last point, or NULL
    DWORD enterEffect;  // what DragEnter answered (DROPEFFECT_NONE without a target)
    DWORD lastEffect;   // what the last DragEnter or DragOver answered
    DWORD dropEffect;   // what Drop answered; DROPEFFECT_NONE when nothing was dropped
    BOOL dropped;       // Drop was called
    int enterCalls, overCalls, leaveCalls, dropCalls;
};

// [ui] Drags data along the screen points as OLE would: the cursor moves
// to each point; the window under it, or its nearest ancestor with a registered target,
// gets DragEnter on arrival, DragOver while the cursor stays over it and DragLeave when it
// leaves; at the last point the target gets Drop when drop is TRUE, else DragLeave. Effects
// offered are `allowed`; keyState goes with every call. As OLE does, a target whose last
// answer was DROPEFFECT_NONE gets DragLeave instead of Drop. The buttons and keys of
// keyState are held down on the desktop during the drag. E_INVALIDARG for no points or no
// result record.
PLATFORM_API HRESULT DesktopDragAndDrop(IDataObject* data, const POINT* path, int points,
                                        DWORD keyState, DWORD allowed, BOOL drop,
                                        DesktopDragResult* result);

// ---- Drawing counters ---------------------------------------------------------------------
// What the block transfers (BitBlt) did since the last reset, to tell how much a program
// redraws: every call with a live destination context, and of those the ones that wrote
// pixels into a window, with the pixels written and the bounding rectangle of them in the
// client coordinates of the window written (meaningful when one window was drawn on).
struct DesktopBlockTransferStats {
    LONG transfers;
    LONG windowTransfers;
    long long windowPixels;
    RECT windowArea;  // all zero while windowTransfers is 0
};
// [any] A copy of the counters; DesktopResetBlockTransferStats sets them to zero.
PLATFORM_API void DesktopGetBlockTransferStats(DesktopBlockTransferStats* stats);
PLATFORM_API void DesktopResetBlockTransferStats(void);

// ---- Capture --------------------------------------------------------------------------------
// [ui] The window's rectangle as it shows in its top-level surface
// (children composed), as RGBA bytes, rows top first. rgba NULL asks for the size: width,
// height and the bytes needed (returned). 0 for a dead or hidden window or a buffer too
// small; otherwise the bytes written.
PLATFORM_API size_t DesktopCaptureWindow(HWND hwnd, BYTE* rgba, size_t capacity, LONG* width,
                                         LONG* height);
// [ui] The same capture written as a PNG file; FALSE on failure.
PLATFORM_API BOOL DesktopSaveWindowPng(HWND hwnd, LPCSTR path);
// [ui] The same capture as the bytes of a PNG file, for a caller that writes
// them itself. png NULL asks for the size (returned); 0 for a dead, hidden or empty window or
// a buffer too small; otherwise the bytes written. Two calls without painting in between
// give the same bytes.
PLATFORM_API size_t DesktopEncodeWindowPng(HWND hwnd, BYTE* png, size_t capacity);
