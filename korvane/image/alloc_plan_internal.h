// Internal forms of Alloc_Plan used by the image classes.
#pragma once

#include <cstdint>

namespace korvane {

// Alloc_Plan with 64-bit sizes: sizes computed by callers (a padded row length, a height read from a file) need
// not fit in an int. `zeroed` sets every byte to 0. Negative sizes, sizes whose product overflows, and failed
// allocations end the process with the allocation message (image/image_errors.h). Release with Free_Plan.
unsigned char** AllocPlan64(int64_t rowLength, int64_t rows, bool zeroed);

}  // namespace korvane
