// The yield a program set for blocking waits (DesktopSetWaitYield).
#pragma once

// [any] Gives the thread away through the yield set, if any: true when it did and the
// thread has come back, false when there is none or it declined (then the caller blocks).
bool yieldWait();
