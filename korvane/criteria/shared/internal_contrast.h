// Internal contrast of one region of a label image.
#pragma once

#include <optional>

class ImageGris;

namespace korvane {

// What the reports print (followed by a line end) for a region without pixels.
inline constexpr const char* kMsgNoPixelsOfLabel = "Probleme : pas de pixels du label demande...";

// The internal contrast of region `label` of `labels` over the grey levels of `original` with window w: the mean,
// over the region's pixels, of the largest grey-level difference between a pixel and the pixels of its region in
// the window around it (columns x-w/2..x+w/2, rows y-w/2..y+w/2-1), divided by the region's largest grey level.
// Empty when the region has no pixel. Prints nothing.
std::optional<double> InternalContrast(const ImageGris& labels, const ImageGris& original, int label, int w);

struct ClassGrid;

// The same for region `label` of a class grid, whose pixels are pixels[0..count-1] (y * width + x, count >= 1,
// column by column: x outer, y inner, the order of the sum).
double InternalContrast(const ClassGrid& labels, const ImageGris& original, int label, const int* pixels, int count,
                        int w);

}  // namespace korvane
