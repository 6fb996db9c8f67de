// The padded label map file ("toto.bmp") of an 8-bit segmentation, streamed row by row.
#pragma once

#include <fstream>

class ImageGris;

namespace korvane {

// The padded label map as ImageCouleur::WriteBmp stores it: the header of a blank (W + w - 1) x (H + w - 1)
// image, rows bottom-up, three bytes per pixel (blue = label, green = red = 0), then the row's padding bytes
// '0'. Written one row at a time; only rows that cross the segmentation differ from the blank row. The file is
// created by the constructor and checked by Finish, both on the calling thread, so that the failures (the
// 24-bit writer's message, status 1) are reported as that writer reports them; Write may run on another thread.
class LabelMapWriter {
 public:
  // table[level]: the label of a grey level of the segmentation (negative entries, absent levels, write 0).
  LabelMapWriter(const char* path, const ImageGris& segmentation, const int (&table)[256], int w);
  void Write();
  void Finish();

 private:
  std::ofstream out_;
  const ImageGris& segmentation_;
  int w_;
  char label_[256];
};

}  // namespace korvane
