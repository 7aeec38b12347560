#include "WaitYield.h"

#include <mutex>

#include "platform/Desktop.h"

namespace {
struct Yield {
    DesktopWaitYield call = nullptr;
    void* context = nullptr;
};
std::mutex mutex;
Yield current;
}  // namespace

bool yieldWait() {
    Yield y;
    {
        std::lock_guard lock(mutex);
        y = current;
    }
    // Called outside the lock: the yield switches away and another context may wait too.
    return y.call != nullptr && y.call(y.context) != FALSE;
}

PLATFORM_API void DesktopSetWaitYield(DesktopWaitYield yield, void* context) {
    std::lock_guard lock(mutex);
    current = Yield{yield, context};
}
