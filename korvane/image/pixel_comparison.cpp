/*
 * Compares two grey images by size first, then pixel by pixel column by column, stopping at the
 * first difference.
 */
#include <korvane/image/image_gris.h>
#include <korvane/image/pixel_comparison.h>

bool korvane::SamePixels(const ImageGris& a, const ImageGris& b) {
  if (a.GetLargeur() != b.GetLargeur() || a.GetHauteur() != b.GetHauteur()) return false;
  for (int x = 0; x < a.GetLargeur(); ++x) {
    for (int y = 0; y < a.GetHauteur(); ++y) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    }
  }
  return true;
}
