/*
 * Holds a queue of posted messages for each thread and tells new messages from those the thread
 * has already looked at. post gives every message a rising serial and wakes the target thread;
 * take records the latest serial in seenUpTo, and holdsNew reports only messages numbered above
 * that mark. One mutex covers the queues, marks and window owners.
 */
#include "MessageQueue.h"

#include "Wakeup.h"

MessageQueue& MessageQueue::instance() {
    static MessageQueue* queue = new MessageQueue;  // outlives every other module's exit code
    return *queue;
}

void MessageQueue::addWindow(HWND hwnd, std::thread::id owner) {
    std::lock_guard lock(mutex_);
    owners[hwnd] = owner;
}

void MessageQueue::removeWindow(HWND hwnd) {
    std::lock_guard lock(mutex_);
    owners.erase(hwnd);
    for (auto& [thread, queue] : queues)
        std::erase_if(queue, [hwnd](const Queued& q) { return q.msg.hwnd == hwnd; });
}

bool MessageQueue::ownerOf(HWND hwnd, std::thread::id* owner) const {
    std::lock_guard lock(mutex_);
    auto it = owners.find(hwnd);
    if (it == owners.end()) return false;
    *owner = it->second;
    return true;
}

uint64_t MessageQueue::post(std::thread::id thread, const MSG& msg) {
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        serial = ++lastSerial;
        queues[thread].push_back(Queued{msg, serial});
    }
    // Woken after the lock is released, so the thread does not run straight into a held mutex.
    Wakeup::wake(thread);
    return serial;
}

bool MessageQueue::take(std::thread::id thread, HWND filterWindow, UINT filterMin, UINT filterMax,
                        bool remove, MSG* out, uint64_t* serial) {
    std::lock_guard lock(mutex_);
    // Marked before the search, so a take that finds nothing, or does not remove, still counts as
    // a look. The serial is shared by all threads, which works because serials only rise: after a
    // mark of 7, a post numbered 8 is new.
    seenUpTo[thread] = lastSerial;
    auto q = queues.find(thread);
    if (q == queues.end()) return false;
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    for (auto it = q->second.begin(); it != q->second.end(); ++it) {
        const MSG& m = it->msg;
        const bool windowOk =
            filterWindow == nullptr ||
            (filterWindow == threadOnly ? m.hwnd == nullptr : m.hwnd == filterWindow);
        // WM_QUIT passes any message range, as documented.
        if (!windowOk || !(inRange(m.message, filterMin, filterMax) || m.message == WM_QUIT))
            continue;
        *out = m;
        if (serial) *serial = it->serial;
        if (remove) q->second.erase(it);
        return true;
    }
    return false;
}

bool MessageQueue::holdsNew(std::thread::id thread, DWORD wakeMask, bool markSeen) {
    auto kind = [](UINT message) -> DWORD {
        if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return QS_KEY;
        if (message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
        if (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST) return QS_MOUSEBUTTON;
        if (message == WM_TIMER) return QS_TIMER;
        return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    };
    std::lock_guard lock(mutex_);
    uint64_t& seen = seenUpTo[thread];
    // The old mark is copied before markSeen overwrites it; otherwise nothing would compare as
    // new. A thread without a mark starts at 0, below the first serial, 1.
    const uint64_t since = seen;
    if (markSeen) seen = lastSerial;
    auto q = queues.find(thread);
    if (q == queues.end()) return false;
    for (const Queued& m : q->second)
        if (m.serial > since && ((kind(m.msg.message) & wakeMask) != 0 || m.msg.message == WM_QUIT))
            return true;
    return false;
}

// Window owners and lastSerial are kept, so later posts still find their threads and serials do
// not repeat.
void MessageQueue::clear() {
    std::lock_guard lock(mutex_);
    queues.clear();
    seenUpTo.clear();
}
