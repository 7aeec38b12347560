/*
 * Switches one thread between its ordinary stack and a heap-allocated one by means of ucontext.
 * Both start and resume go through enter, which swaps the work in; control comes back when the
 * work calls yieldCurrent or when entry returns, and suspended_ tells the two apart. The
 * thread-local current lets yieldCurrent find its context without an argument.
 */
#include "lv2ui/CooperativeContext.h"

#include <cstdint>

namespace {
// The context running on this thread, if any.
thread_local CooperativeContext* current = nullptr;
}  // namespace

CooperativeContext::CooperativeContext(size_t bytes) : stack(new char[bytes]), stackBytes(bytes) {}

bool CooperativeContext::start(std::function<void()> w) {
    if (running) return suspended_;
    work = std::move(w);
    declining = false;
    getcontext(&own);
    own.uc_stack.ss_sp = stack.get();
    own.uc_stack.ss_size = stackBytes;
    own.uc_link = &caller;
    // makecontext passes ints only: the pointer goes in two halves.
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    makecontext(&own, reinterpret_cast<void (*)()>(&CooperativeContext::entry), 2,
                static_cast<unsigned>(self & 0xffffffffu), static_cast<unsigned>(self >> 32));
    running = true;
    return enter();
}

bool CooperativeContext::resume() {
    if (!running || !suspended_) return false;
    return enter();
}

bool CooperativeContext::enter() {
    // Cleared before the switch, so that it reads true afterwards only if yieldCurrent set it on
    // the way out.
    suspended_ = false;
    outer = current;
    current = this;
    swapcontext(&caller, &own);
    current = outer;
    return suspended_;
}

void CooperativeContext::entry(unsigned low, unsigned high) {
    auto* self = reinterpret_cast<CooperativeContext*>(static_cast<uintptr_t>(low) |
                                                       (static_cast<uintptr_t>(high) << 32));
    // No caller's frame lies below entry on this stack, so an exception ends here and the work
    // counts as finished.
    try {
        self->work();
    } catch (...) {
    }
    self->work = nullptr;
    self->running = false;
    // uc_link takes the thread back to the caller.
}

bool CooperativeContext::yieldCurrent() {
    CooperativeContext* self = current;
    if (self == nullptr || self->declining) return false;
    self->suspended_ = true;
    swapcontext(&self->own, &self->caller);
    return true;
}
