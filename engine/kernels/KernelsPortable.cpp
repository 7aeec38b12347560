// The "portable" table: 4 lanes on the compiler's generic vectors and nothing of any one
// processor, for every machine without a table of its own (and run by the tests everywhere).
#include "engine/kernels/LaneKernels.h"

LRM_KERNEL_TABLE(portable, "portable", 4, )
