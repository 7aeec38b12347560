#include "HeadlessDisplay.h"

DisplayBackend& displayBackend()
{
    static HeadlessDisplay* headless = new HeadlessDisplay; // lives as long as the process
    return *headless;
}
