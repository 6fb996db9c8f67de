// The catalogue of hostile BMP files: broken, unusual or lying files built around one small valid 8-bit image.
// The end-to-end tests run the tool on each of them and the fuzz seed corpora start from them.
#pragma once

#include <string>
#include <vector>

namespace korvane_test {

struct HostileFile {
  std::string name;   // short identifier, usable as a file name
  std::string bytes;  // the file's content
  // For files that hold a readable 8-bit image: the well-formed file with the same pixels (what a correct
  // reader must see). Empty for files that must be refused.
  std::string sameAs;
};

// The valid image every hostile file is made from: 6 x 5 pixels, levels 0..3 in blocks with some noise, so that
// a segmentation of it by its own levels has several regions, interior and boundary pixels.
std::vector<uint8_t> HostileBasePixels();
constexpr int kHostileWidth = 6;
constexpr int kHostileHeight = 5;

// Every hostile file, in a fixed order.
std::vector<HostileFile> HostileFiles();

}  // namespace korvane_test
