// Contiguous 2-D byte arrays: one block of rowLength x rows bytes plus an array of row pointers into it.
// Both image classes keep their pixel planes in such arrays.
#pragma once

#include <memory>

// Returns `rows` row pointers into one uninitialised block; row r starts at byte r x rowLength.
// Ends the process with "Pas assez de memoire pour (%d x %d)\n" on standard error (status 1) when a size is
// negative, when the block would exceed 512 GiB (a fixed limit, checked before the allocator is asked), or when
// the allocation fails.
unsigned char** Alloc_Plan(int rowLength, int rows);

// Releases an array made by Alloc_Plan (the block, then the row pointers). nullptr is ignored.
void Free_Plan(unsigned char** plan);

// Owning handle for an Alloc_Plan array.
struct FreePlanDeleter {
  void operator()(unsigned char** plan) const { Free_Plan(plan); }
};
using PlanOctets = std::unique_ptr<unsigned char*, FreePlanDeleter>;
