/*
 * Keeps one process-wide clock with the cursor, keys and buttons, and plays scheduled events into
 * that state as the clock reaches them. schedule stamps an event onto the timeline; readers such
 * as tickCount, cursor and keyDown call fireDueLocked first, so their answer includes what has
 * come due. Fired button events also collect in firedButtons until takeFiredButtons empties it.
 * One non-recursive mutex guards the shared state: methods ending in Locked expect it held, and
 * the public ones that take it must not be called under it.
 */
#include "InputState.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/User.h"

InputState& InputState::instance() {
    static InputState* state = new InputState;  // outlives every other module's exit code
    return *state;
}

// The cast keeps the low 32 bits, so the count wraps after 2^32 ms, about 49.7 days; due times are
// therefore compared by signed difference.
DWORD InputState::realTicks() const {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(ms);
}

DWORD InputState::nowLocked() const {
    return clockMode_ == ClockMode::real ? realTicks() : virtualNow;
}

DWORD InputState::tickCount() {
    std::lock_guard lock(mutex);
    fireDueLocked();
    return nowLocked();
}

// No lock is held during a real sleep, so other threads can still use the devices. In virtual mode
// the thread does not wait at all.
void InputState::sleep(DWORD milliseconds) {
    if (clockMode() == ClockMode::real) {
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        tickCount();  // fire what came due meanwhile
        return;
    }
    advance(milliseconds);
}

void InputState::advance(DWORD milliseconds) {
    std::lock_guard lock(mutex);
    if (clockMode_ == ClockMode::virtualTime) {
        // Step from event time to event time so that each fires with the devices as they
        // were at its moment.
        const DWORD target = virtualNow + milliseconds;
        // With the clock at 100, events due at 120 and 150 and a step of 40, the target is 140:
        // the first pass fires 120, the second ends at 140, and 150 stays scheduled. Fired events
        // leave the timeline, so one due right now cannot stall the loop.
        for (;;) {
            DWORD next = target;
            for (const Event& e : timeline)
                if (static_cast<int32_t>(e.due - virtualNow) >= 0 &&
                    static_cast<int32_t>(e.due - next) < 0)
                    next = e.due;
            virtualNow = next;
            fireDueLocked();
            if (next == target) break;
        }
    }
    fireDueLocked();
}

void InputState::setClockMode(ClockMode mode, DWORD start) {
    std::lock_guard lock(mutex);
    clockMode_ = mode;
    virtualNow = start;
    timeline.clear();  // event times were relative to the old clock
}

InputState::ClockMode InputState::clockMode() {
    std::lock_guard lock(mutex);
    return clockMode_;
}

POINT InputState::cursor() {
    std::lock_guard lock(mutex);
    fireDueLocked();
    return cursor_;
}

void InputState::setCursor(POINT p) {
    std::lock_guard lock(mutex);
    cursor_ = p;
}

bool InputState::keyDown(int virtualKey) {
    std::lock_guard lock(mutex);
    fireDueLocked();
    return keyDownLocked(virtualKey);
}

// The generic shift, control and menu codes are down while either sided key or the generic entry
// itself is set.
bool InputState::keyDownLocked(int virtualKey) const {
    if (virtualKey < 0 || virtualKey > 255) return false;
    switch (virtualKey) {
    case VK_SHIFT: return keys[VK_SHIFT] || keys[VK_LSHIFT] || keys[VK_RSHIFT];
    case VK_CONTROL: return keys[VK_CONTROL] || keys[VK_LCONTROL] || keys[VK_RCONTROL];
    case VK_MENU: return keys[VK_MENU] || keys[VK_LMENU] || keys[VK_RMENU];
    default: return keys[virtualKey];
    }
}

void InputState::setKey(int virtualKey, bool down) {
    std::lock_guard lock(mutex);
    setKeyLocked(virtualKey, down);
}

// Setting a key to the state it already has returns early, so keyChanges_ counts transitions, not
// calls.
void InputState::setKeyLocked(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255 || keys[virtualKey] == down) return;
    keys[virtualKey] = down;
    if (virtualKey != VK_LBUTTON && virtualKey != VK_RBUTTON && virtualKey != VK_MBUTTON)
        ++keyChanges_;
}

unsigned long InputState::keyChanges() {
    std::lock_guard lock(mutex);
    fireDueLocked();
    return keyChanges_;
}

WPARAM InputState::mouseKeyFlags() {
    std::lock_guard lock(mutex);
    fireDueLocked();
    return flagsLocked();
}

WPARAM InputState::flagsLocked() const {
    WPARAM flags = 0;
    if (keyDownLocked(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (keyDownLocked(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (keyDownLocked(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (keyDownLocked(VK_SHIFT)) flags |= MK_SHIFT;
    if (keyDownLocked(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// Overwrites the caller's due and order. Even a delay of 0 fires only at the next look or clock
// step.
void InputState::schedule(DWORD afterMilliseconds, const Event& e) {
    std::lock_guard lock(mutex);
    Event copy = e;
    copy.due = nowLocked() + afterMilliseconds;
    copy.order = nextOrder++;
    timeline.push_back(copy);
}

size_t InputState::pendingEvents() {
    std::lock_guard lock(mutex);
    return timeline.size();
}

std::vector<InputState::Event> InputState::takeFiredButtons() {
    std::lock_guard lock(mutex);
    fireDueLocked();
    std::vector<Event> out;
    out.swap(firedButtons);
    return out;
}

void InputState::releaseAll() {
    std::lock_guard lock(mutex);
    keys.fill(false);
    firedButtons.clear();
}

// Fires nothing itself; an overdue event gives a negative difference, which is raised to 0. When
// false, the output is left untouched.
bool InputState::untilNextEvent(DWORD* milliseconds) {
    std::lock_guard lock(mutex);
    if (timeline.empty()) return false;
    const DWORD now = nowLocked();
    int32_t soonest = INT32_MAX;
    for (const Event& e : timeline) soonest = std::min(soonest, static_cast<int32_t>(e.due - now));
    *milliseconds = static_cast<DWORD>(std::max(0, soonest));
    return true;
}

void InputState::reset() {
    std::lock_guard lock(mutex);
    clockMode_ = ClockMode::real;
    virtualNow = 0;
    cursor_ = POINT{0, 0};
    keys.fill(false);
    timeline.clear();
    firedButtons.clear();
}

void InputState::fireDueLocked() {
    if (timeline.empty()) return;
    const DWORD now = nowLocked();
    // Wrap-safe: an event is due when now is not before it.
    auto isDue = [now](const Event& e) { return static_cast<int32_t>(now - e.due) >= 0; };
    std::vector<Event> due;
    std::copy_if(timeline.begin(), timeline.end(), std::back_inserter(due), isDue);
    if (due.empty()) return;
    std::erase_if(timeline, isDue);
    // The signed difference keeps order across the wrap: due 0xFFFFFFF0 against 0x10 gives -32, so
    // the earlier one sorts first.
    std::sort(due.begin(), due.end(), [](const Event& a, const Event& b) {
        return a.due != b.due ? static_cast<int32_t>(a.due - b.due) < 0 : a.order < b.order;
    });
    for (Event e : due) {
        if (e.isMove) {
            cursor_ = e.to;
            continue;
        }
        if (e.key < 0 || e.key > 255) continue;
        setKeyLocked(e.key, e.down);
        if (e.key == VK_LBUTTON || e.key == VK_RBUTTON || e.key == VK_MBUTTON) {
            // Earlier moves in this batch have already set cursor_, and setKeyLocked has run, so a
            // press carries its own MK_ flag and a release does not.
            e.to = cursor_;
            e.keyFlags = flagsLocked();
            firedButtons.push_back(e);
        }
    }
}
