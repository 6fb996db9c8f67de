/*
 * The constructor opens the output and builds byte labels, Write sends the header and every row
 * through that output's stream, and Finish commits the file, so Write comes between them.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include <korvane/image/bmp_file.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_errors.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/label_map_writer.h>

namespace korvane {

LabelMapWriter::LabelMapWriter(const char* path, const ImageGris& segmentation, const int (&table)[256], int w)
    : out_(path, kMsgEcriture24), segmentation_(segmentation), w_(w) {
  // Negative entries become label 0.
  for (int v = 0; v < 256; ++v) label_[v] = static_cast<char>(std::max(table[v], 0));
}

void LabelMapWriter::Write() {
  std::ostream& out = out_.Stream();
  const int W = segmentation_.GetLargeur();
  const int H = segmentation_.GetHauteur();
  // For w = 5, r = 2, so a 10 x 4 segmentation is written as 14 x 8 pixels.
  const int r = (w_ - 1) / 2;
  const int64_t paddedWidth = static_cast<int64_t>(W) + w_ - 1;
  const int64_t paddedHeight = static_cast<int64_t>(H) + w_ - 1;
  const int64_t rowBytes = LongueurLigne24(paddedWidth);
  // The fields of a blank 24-bit image of the padded size.
  EcrireEnteteBmp(out, EnteteEcrite(EnteteBmp{}, static_cast<int>(paddedWidth), static_cast<int>(paddedHeight), 24, 54,
                                    rowBytes, 0));
  std::vector<char> row(static_cast<size_t>(rowBytes), 0);
  // The padding after the 3 * paddedWidth pixel bytes holds the character '0'.
  std::fill(row.begin() + 3 * paddedWidth, row.end(), '0');
  const std::vector<char> blank = row;
  for (int64_t py = paddedHeight - 1; py >= 0; --py) {  // bottom row first
    // With r = 2, padded rows 0 and 1 and the last two fall outside the segmentation.
    const int64_t y = py - r;
    if (y < 0 || y >= H) {
      out.write(blank.data(), static_cast<std::streamsize>(blank.size()));
      continue;
    }
    const unsigned char* seg = segmentation_.Ligne(static_cast<int>(y));
    // Only the blue bytes of columns r..r+W-1 change, so the reused row keeps its blank frame and
    // padding.
    char* blue = row.data() + 3 * static_cast<size_t>(r);
    for (int x = 0; x < W; ++x) blue[3 * static_cast<size_t>(x)] = label_[seg[x]];
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
}

void LabelMapWriter::Finish() { out_.Commit(); }

}  // namespace korvane
