// Grey-level counts of an image and the ranking of the levels by frequency, shared by the image class, the
// contrast criterion and the label tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ImageGris;

namespace korvane {

// Adds to counts[v], for every grey level v, the number of bytes equal to v among the first `width` bytes of rows
// y0..y1-1 of `image` (row 0 at the top). The caller keeps the rows and the width inside the stored pixels
// (ImageGris::LargeurUtile, HauteurUtile); nothing is read when y1 <= y0 or width <= 0.
void AjouterHistogramme(const ImageGris& image, int width, int y0, int y1, int64_t (&counts)[256]);

// The indices 0..n-1 ordered by decreasing counts[i], equal counts in increasing index order: the frequency order
// of the grey levels below and of the contrast criterion's region labels.
std::vector<int32_t> OrderByDecreasingCount(const int64_t* counts, size_t n);

// Ranks the levels present (counts[v] > 0) by decreasing count, equal counts to the lower level first: table[v]
// receives the rank (0 for the most frequent level) or -1 for an absent level. Returns K, the number of levels
// present. This is the frequency renumbering of RenumeroterParFrequence and of the contrast criterion's grey-level
// labels.
int ClasserParFrequence(const int64_t (&counts)[256], int (&table)[256]);

}  // namespace korvane
