// The classes and levels of the global criterion numbered (a building block of the library: programs call
// korvane::GlobalCriterion, global_operations.h). The tables are those of class_tables.h.
#pragma once

#include <vector>

#include <korvane/criteria/global/class_tables.h>

namespace korvane {

// Renumbers classImage in place by decreasing pixel count (lowest grey level on ties), classes 0..K-1; writes
// rows 0 and 1 of `table` and returns K. The renumbered image is copied in with Copier, so the class image also
// takes a fresh header and grey palette.
int RenumberClasses(double** table, ImageGris& classImage);

// Fills levelTableOut[0..n-1] (257 entries available) with the distinct grey levels of labelImage in increasing
// order and returns n.
int ListLevels(int* levelTableOut, const ImageGris& labelImage);

}  // namespace korvane
