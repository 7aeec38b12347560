#include "HeadlessDisplay.h"

namespace {
DisplayBackend* installed = nullptr;
}

DisplayBackend& displayBackend()
{
    static HeadlessDisplay* headless = new HeadlessDisplay; // lives as long as the process
    return installed ? *installed : *headless;
}

void installDisplayBackend(DisplayBackend* backend) { installed = backend; }
