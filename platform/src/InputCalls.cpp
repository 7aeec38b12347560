// The cursor, the key state, the system colours and the kernel's clock calls.
#include <array>
#include <atomic>
#include <mutex>

#include "DisplayBridge.h"
#include "InputState.h"
#include "PermanentBrush.h"
#include "WaitYield.h"
#include "platform/Desktop.h"
#include "platform/Kernel.h"
#include "platform/User.h"

namespace {
constexpr int systemCursorFirst = 32512;
constexpr int systemCursorLast = 32651;
// System cursor handles are fixed numbers: nothing to load, nothing to free.
constexpr uintptr_t systemCursorBase = 0x7F0000;

std::atomic<HCURSOR> currentCursor{nullptr};

constexpr int systemColorCount = 31;
COLORREF systemColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    default: return RGB(192, 192, 192);
    }
}
}  // namespace

// [any; no lock]
PLATFORM_API HCURSOR DesktopCurrentCursor(void) { return currentCursor.load(); }

// [any; takes its own lock]
PLATFORM_API BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    refreshInputDevices();
    *point = InputState::instance().cursor();
    noteCursorSeen(*point);
    return TRUE;
}

// [any; takes its own lock]
PLATFORM_API SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    refreshInputDevices();
    // Counted before the read: a change in between wakes the next wait once more, never less.
    noteKeysSeen();
    return InputState::instance().keyDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}

// [any] As GetAsyncKeyState.
PLATFORM_API SHORT WINAPI GetKeyState(int virtualKey) { return GetAsyncKeyState(virtualKey); }

// [any; no lock]
PLATFORM_API HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (instance || id < systemCursorFirst || id > systemCursorLast) return nullptr;
    return reinterpret_cast<HCURSOR>(systemCursorBase + id);
}

// [any; no lock]
PLATFORM_API HCURSOR WINAPI SetCursor(HCURSOR cursor) { return currentCursor.exchange(cursor); }

// [any; no lock]
PLATFORM_API COLORREF WINAPI GetSysColor(int index) {
    return index >= 0 && index < systemColorCount ? systemColor(index) : 0;
}

// [any] A small lock guards the first creation of each brush.
PLATFORM_API HBRUSH WINAPI GetSysColorBrush(int index) {
    static std::mutex mutex;
    static std::array<HBRUSH, systemColorCount> brushes{};
    if (index < 0 || index >= systemColorCount) return nullptr;
    std::lock_guard lock(mutex);
    if (!brushes[index]) brushes[index] = platformCreatePermanentBrush(systemColor(index));
    return brushes[index];
}

// [any; takes its own lock]
PLATFORM_API DWORD WINAPI GetTickCount(void) { return InputState::instance().tickCount(); }

// [any; takes its own lock] It holds it while it moves a virtual clock.
// A sleeping thread lets the display's input held back for its messages go on.
// A yield set for waits gives the thread away instead, until the time has passed.
PLATFORM_API void WINAPI Sleep(DWORD milliseconds) {
    noteThreadWaits();
    InputState& input = InputState::instance();
    if (milliseconds != 0 && input.clockMode() == InputState::ClockMode::real) {
        const DWORD start = GetTickCount();
        while (yieldWait()) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= milliseconds) return;
            noteThreadWaits();
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return;
        milliseconds -= elapsed;
    }
    input.sleep(milliseconds);
}
