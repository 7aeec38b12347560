/*
 * Keeps one queue of posted messages per thread and a map from each window to its owning thread,
 * both under a single mutex. A poster finds the thread with ownerOf and hands it to post; the
 * reading thread sleeps in waitForPost and pulls messages with take.
 */
#include "MessageQueue.h"

#include <chrono>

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
    // Sweeps every thread's queue under the same lock as the erase, so no take can still return a
    // message for the forgotten window.
    for (auto& [thread, queue] : queues)
        std::erase_if(queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

bool MessageQueue::ownerOf(HWND hwnd, std::thread::id* owner) const {
    std::lock_guard lock(mutex_);
    auto it = owners.find(hwnd);
    if (it == owners.end()) return false;
    *owner = it->second;
    return true;
}

void MessageQueue::post(std::thread::id thread, const MSG& msg) {
    {
        std::lock_guard lock(mutex_);
        queues[thread].push_back(msg);
    }
    // One condition variable serves all threads: waking a single waiter could pick one whose queue
    // is still empty, and the right thread would sleep on.
    posted.notify_all();
}

bool MessageQueue::take(std::thread::id thread, HWND filterWindow, UINT filterMin, UINT filterMax,
                        bool remove, MSG* out) {
    std::lock_guard lock(mutex_);
    auto q = queues.find(thread);
    if (q == queues.end()) return false;
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    // Oldest first; messages the filters skip keep their place and order.
    for (auto it = q->second.begin(); it != q->second.end(); ++it) {
        const bool windowOk =
            filterWindow == nullptr ||
            (filterWindow == threadOnly ? it->hwnd == nullptr : it->hwnd == filterWindow);
        // WM_QUIT passes any message range, as documented.
        if (!windowOk || !(inRange(it->message, filterMin, filterMax) || it->message == WM_QUIT))
            continue;
        *out = *it;
        if (remove) q->second.erase(it);
        return true;
    }
    return false;
}

void MessageQueue::waitForPost(std::thread::id thread, int milliseconds) {
    std::unique_lock lock(mutex_);
    // The test runs before sleeping, so a message already queued returns at once. It ignores
    // take's filters.
    posted.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        auto q = queues.find(thread);
        return q != queues.end() && !q->second.empty();
    });
}

void MessageQueue::clear() {
    std::lock_guard lock(mutex_);
    // Window owners stay registered.
    queues.clear();
}
