// Streamed writing of the padded label map of a segmentation, as a 24-bit BMP file.
#pragma once

#include <korvane/image/bmp_output.h>

class ImageGris;

namespace korvane {

// Writes the padded label map as ImageCouleur::WriteBmp stores it: the header of a blank (W + w - 1) x
// (H + w - 1) image, rows bottom-up, three bytes per pixel (blue = label, green = red = 0), then the row's padding
// bytes '0'. The label of a pixel is table[grey level of the segmentation] (a negative entry writes 0); the frame
// of (w - 1) / 2 pixels around the segmentation holds label 0. Written one row at a time; only rows that cross the
// segmentation differ from the blank row, so no W x H map is ever held in memory.
//
// The file is created by the constructor and put in place by Finish, both on the calling thread, so that the
// failures are reported as the 24-bit writer reports them ("WriteBmp: Erreur d'ouverture de fichier..." when it
// cannot be created, "WriteBmp: Erreur d'ecriture du fichier ..." when bytes are lost, status 1); Write may run on
// another thread. Until Finish the bytes go to a temporary file, which a writer destroyed unfinished removes: the
// file at `path` is replaced only by a complete map. The segmentation must outlive the writer.
class LabelMapWriter {
 public:
  LabelMapWriter(const char* path, const ImageGris& segmentation, const int (&table)[256], int w);

  // Writes the header and every row.
  void Write();

  // Closes the file and puts it in place; a failed write ends the process (or throws) through the failure channel.
  void Finish();

 private:
  BmpOutput out_;
  const ImageGris& segmentation_;
  int w_;
  char label_[256];
};

}  // namespace korvane
