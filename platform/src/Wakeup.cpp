#include "Wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace {
// A fixed table, so that waking needs neither a lock nor memory: a thread takes a free slot
// the first time it waits and gives it back when it ends. A slot's descriptor stays open for
// the next thread that takes it, so a waker that read it a moment late wakes that thread at
// worst, never writes into a descriptor reused for something else.
constexpr int slotCount = 64;
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<int> fd{-1};
    std::atomic<size_t> thread{0};  // the hash of its thread's id; 0 while free
};
Slot slots[slotCount];

size_t hashOf(std::thread::id id) { return std::hash<std::thread::id>{}(id); }

void signal(int fd) {
    const uint64_t one = 1;
    // A full counter already wakes the thread; nothing more to do on failure.
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void drain(int fd) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t r = read(fd, &count, sizeof count);
}

// The calling thread's slot, taken on first use.
struct Own {
    int slot = -1;
    int fd = -1;
    Own() {
        for (int i = 0; i < slotCount; ++i) {
            bool free = false;
            if (!slots[i].taken.compare_exchange_strong(free, true)) continue;
            if (slots[i].fd.load() < 0) slots[i].fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
            fd = slots[i].fd.load();
            if (fd < 0) {
                slots[i].taken.store(false);
                return;
            }
            drain(fd);  // what was meant for the slot's last thread
            slots[i].thread.store(hashOf(std::this_thread::get_id()));
            slot = i;
            return;
        }
    }
    ~Own() {
        if (slot < 0) return;
        slots[slot].thread.store(0);
        slots[slot].taken.store(false);
    }
};

Own& own() {
    thread_local Own mine;
    return mine;
}
}  // namespace

void Wakeup::prepare() { own(); }

void Wakeup::wake(std::thread::id thread) {
    const size_t h = hashOf(thread);
    for (Slot& s : slots)
        if (s.thread.load() == h) signal(s.fd.load());
}

void Wakeup::wakeAll() {
    for (Slot& s : slots)
        if (s.thread.load() != 0) signal(s.fd.load());
}

bool Wakeup::wait(int displayFd, int timeoutMs) {
    const int fd = own().fd;
    pollfd fds[2];
    nfds_t n = 0;
    if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    if (displayFd >= 0) fds[n++] = pollfd{displayFd, POLLIN, 0};
    // Without a descriptor of its own (none left) the thread looks again every few
    // milliseconds instead.
    if (fd < 0 && (timeoutMs < 0 || timeoutMs > 5)) timeoutMs = 5;
    const int ready = poll(fds, n, timeoutMs);
    if (fd >= 0) drain(fd);
    return ready > 0;
}
