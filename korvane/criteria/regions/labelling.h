// Connected-region labelling helpers: the equivalence pairs found while labelling a segmentation and their
// resolution into a correspondence table. The labelling members of ImageGris (EtiqueterRegions,
// EtiqueterRegions8Bits) save its maps through LabellingStages (labelling_stages.h).
#pragma once

#include <string>
#include <vector>

// One recorded equivalence between two provisional labels, larger > smaller. A free slot of a pair list holds
// (-1, -1); a pair list is read up to its first free slot.
struct EquivalencePair {
  int larger;
  int smaller;
};

// Returns true when one of the examined pairs is (u, v) or (v, u). Pair 0 is examined first, then each following
// pair while its index is below `capacity` and its larger label is not negative (the scan ends at the first free
// slot). A capacity of 0 or less examines nothing and returns false.
bool pairRecorded(const EquivalencePair* pairs, int capacity, int u, int v);

// `taken` holds `count` flags, -1 for a pair not yet taken. Among the pairs not taken, returns the index of the
// one with the smallest larger label and, among those, the smallest smaller label (the first index on ties);
// returns -1 when every pair is taken or `count` is 0 or less.
int nextSmallestPair(const EquivalencePair* pairs, int count, const int* taken);

// Resolves the first `count` pairs as korvane::ResolveEquivalencePairs does, and prints its large-label trace on
// standard output (no line end). Defined with the original surface (surface/).
int resolveEquivalences(const EquivalencePair* pairs, int count, int* table, int tableSize);
