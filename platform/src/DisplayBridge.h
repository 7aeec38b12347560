// Every call the portable layer makes into the display backend goes through here, so the seam
// reads in one place: presenting and arranging a top-level window's family, withdrawing it,
// turning the backend's input into the desktop's devices and messages, and choosing the
// backend.
#pragma once

#include <cstdint>

#include "platform/User.h"

// [ui] Shows the window's top-level surface to the display backend.
void presentWindow(HWND hwnd);
// [ui] Tells the display backend how the children of the window's
// top-level window lie now (after one was created, moved, shown, hidden or destroyed).
void arrangeWindow(HWND hwnd);
// [ui] The top-level window leaves the display (hidden or destroyed).
void withdrawWindow(HWND hwnd);
// [ui] Turns scripted button events that fired and the display's input
// into messages.
void deliverPendingInput();
// [any] Brings the cursor and key state up to what the display has reported, as far
// as the messages the application has taken allow, for a caller that reads them without
// pumping messages (a drag loop). Asks the display nothing.
void refreshInputDevices();
// [any] The display's input not yet applied is dropped (a fresh start).
void forgetDisplayInput();

// The calling thread looks at its queue (a peek or get): a quit signalled since is posted
// to it, and input held back for its last message taken goes on.
void noteQueueLook();
// The calling thread took the message of this post serial off its queue.
void noteMessageTaken(uint64_t serial);
// The calling thread waits (a sleep): input held back for its messages goes on. True when
// some did.
bool noteThreadWaits();
// [any] The calling thread read the cursor (this point) or is about to read a key: a
// wait for moves or keys ends for a change since then, also one applied before the wait began.
void noteCursorSeen(POINT cursor);
void noteKeysSeen();
// [ui] Waits until the calling thread's queue holds a message of a kind
// in the QS_ mask, or the time has passed (INFINITE: no limit): WAIT_OBJECT_0 or
// WAIT_TIMEOUT. Wakes on the display's input, a post from any thread, scripted input coming
// due and a quit request. moveVirtualClock: in the virtual clock mode the wait moves the
// clock (as Sleep does) instead of waiting in real time.
DWORD waitForMessages(DWORD milliseconds, DWORD wakeMask, bool moveVirtualClock);
