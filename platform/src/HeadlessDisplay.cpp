#include "HeadlessDisplay.h"

#include <atomic>

namespace {
// Read by device polls on any thread.
std::atomic<DisplayBackend*> installed{nullptr};
}  // namespace

DisplayBackend& displayBackend() {
    static HeadlessDisplay* headless = new HeadlessDisplay;  // lives as long as the process
    DisplayBackend* b = installed.load();
    return b ? *b : *headless;
}

void installDisplayBackend(DisplayBackend* backend) { installed.store(backend); }
