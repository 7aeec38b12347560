// The posted messages of every thread, and which thread owns each window so that a post
// from any thread lands in the right queue.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/User.h"

class MessageQueue {
public:
    // [any; takes its own lock] This and every member below.
    static MessageQueue& instance();

    void addWindow(HWND hwnd, std::thread::id owner);
    // Forgets the window and drops the messages still queued for it.
    void removeWindow(HWND hwnd);
    // False for a window that is not known.
    bool ownerOf(HWND hwnd, std::thread::id* owner) const;

    // Queues the message and wakes the thread; the post's serial number (never 0).
    uint64_t post(std::thread::id thread, const MSG& msg);
    // The first message of the thread's queue that passes the filters; removed when asked.
    // filterWindow NULL takes any; (HWND)-1 takes only messages without a window. serial,
    // when given, gets the message's post serial. A take is a look at the queue: what is in
    // it now is no longer new to the thread.
    bool take(std::thread::id thread, HWND filterWindow, UINT filterMin, UINT filterMax,
              bool remove, MSG* out, uint64_t* serial = nullptr);
    // Whether the thread's queue holds a message of a kind in the QS_ mask that came since
    // the thread last looked at it; with markSeen, what is there is no longer new.
    bool holdsNew(std::thread::id thread, DWORD wakeMask, bool markSeen);
    void clear();

    static bool inRange(UINT message, UINT filterMin, UINT filterMax) {
        return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
    }

private:
    mutable std::mutex mutex_;
    struct Queued {
        MSG msg;
        uint64_t serial;
    };
    std::map<std::thread::id, std::deque<Queued>> queues;
    uint64_t lastSerial = 0;
    std::map<std::thread::id, uint64_t> seenUpTo;  // each thread's last look at its queue
    std::unordered_map<HWND, std::thread::id> owners;
};
