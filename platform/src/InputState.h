// The desktop's clock and input devices: the tick count (real or virtual), the cursor,
// the keys and buttons, and scripted input waiting on the clock's timeline.
//
// Scripted events fire when the clock reaches their time: in the virtual mode when a
// Sleep or an explicit advance moves the clock, in the real mode when the time has passed
// at the next look at the clock or the devices. A button event that fires is also kept,
// with the cursor and key flags of its moment, until the user-interface thread turns it
// into a button message (the window tree belongs to that thread).
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "platform/WinTypes.h"

class InputState {
public:
    enum class ClockMode { real, virtualTime };

    struct Event {
        DWORD due = 0;        // tick count at which it fires
        unsigned long order;  // ties fire in the order they were scheduled
        bool isMove = false;
        POINT to{0, 0};
        int key = 0;
        bool down = false;
        WPARAM keyFlags = 0;  // of a fired button event: MK_ flags just after it
    };

    // [any; takes its own lock] This and every member below.
    static InputState& instance();

    DWORD tickCount();
    void sleep(DWORD milliseconds);
    void setClockMode(ClockMode mode, DWORD start);
    ClockMode clockMode();
    // Virtual mode: moves the clock; real mode: only fires what is due.
    void advance(DWORD milliseconds);

    POINT cursor();
    void setCursor(POINT p);
    bool keyDown(int virtualKey);
    void setKey(int virtualKey, bool down);
    // Counts the changes of keys other than the mouse buttons (scripted keys post no message,
    // so a wait for keys compares this count).
    unsigned long keyChanges();
    // MK_ flags of the buttons and modifier keys that are down now.
    WPARAM mouseKeyFlags();

    void schedule(DWORD afterMilliseconds, const Event& e);
    size_t pendingEvents();
    // Button events that fired since the last call, in order, with `to` set to the cursor.
    std::vector<Event> takeFiredButtons();
    // Every key and button up (the device that held them is gone, or the process is ending);
    // button events fired but not yet turned into messages are dropped.
    void releaseAll();
    // Milliseconds until the next scheduled event is due (0: due now); false when none is.
    bool untilNextEvent(DWORD* milliseconds);
    // Real clock, cursor at (0, 0), nothing down, nothing scheduled.
    void reset();

private:
    DWORD realTicks() const;
    DWORD nowLocked() const;
    // Takes the events due now off the timeline and applies them; caller holds the lock.
    void fireDueLocked();
    bool keyDownLocked(int virtualKey) const;
    void setKeyLocked(int virtualKey, bool down);
    WPARAM flagsLocked() const;

    std::mutex mutex;
    ClockMode clockMode_ = ClockMode::real;
    DWORD virtualNow = 0;
    POINT cursor_{0, 0};
    std::array<bool, 256> keys{};
    unsigned long keyChanges_ = 0;
    std::vector<Event> timeline;
    unsigned long nextOrder = 0;
    std::vector<Event> firedButtons;
};
