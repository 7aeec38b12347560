// A second stack on the calling thread: work started on it runs until it finishes or yields,
// and the next resume goes on where it yielded. The UI runs the panel's message handling here,
// so that a drag loop inside it gives the host's thread back at each wait.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

class CooperativeContext {
public:
    explicit CooperativeContext(size_t stackBytes = 1024 * 1024);
    // Must not be destroyed while suspended: resume it to its end first.
    ~CooperativeContext() = default;
    CooperativeContext(const CooperativeContext&) = delete;
    CooperativeContext& operator=(const CooperativeContext&) = delete;

    // Starts work on the context (nothing may be suspended on it); returns when it finishes or
    // yields. True when it yielded and waits for resume.
    bool start(std::function<void()> work);
    // Goes on with suspended work until it finishes or yields again; true when it yielded.
    bool resume();
    bool suspended() const { return suspended_; }

    // On the context: back to whoever started or resumed it, true once resumed. Outside any
    // context (or on one that must run to its end) false, at once.
    static bool yieldCurrent();
    // From now on until the work ends, yieldCurrent declines: the work runs to its end.
    void runToEnd() { declining = true; }

private:
    static void entry(unsigned low, unsigned high);
    bool enter();

    std::unique_ptr<char[]> stack;
    size_t stackBytes;
    ucontext_t own{};
    ucontext_t caller{};
    std::function<void()> work;
    bool suspended_ = false;
    bool running = false;
    bool declining = false;
    CooperativeContext* outer = nullptr;  // the context that was current when this one entered
};
