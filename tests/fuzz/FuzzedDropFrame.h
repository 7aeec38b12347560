// A frame on the desktop whose only view takes every drop and reads all it is handed, for the
// fuzz targets that drive the frame's drop target with any medium.
#pragma once

#include "platform/Kernel.h"
#include "platform/Ole.h"

namespace fuzzdrop {

// Makes the host window, the frame and its view; call from LLVMFuzzerInitialize.
void setUp();
// Drops one global block in the format on the frame's target, as a data object would hand it
// out; the target owns the block from then on. Aborts on a wrong answer.
void drop(CLIPFORMAT format, HGLOBAL block);

}  // namespace fuzzdrop
