/*
 * Sets the default worker thread count to a fixed two.
 */
#include <korvane/criteria/contrast/parallel_bands.h>

namespace korvane {

int DefaultThreadCount() { return 2; }

}  // namespace korvane
