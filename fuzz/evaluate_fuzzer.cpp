// Fuzz target: the tool's whole evaluation (read the original and the segmentation, run the contrast criterion,
// write "toto.bmp") on two images and a window size derived from the input bytes.
//
// Input layout: byte 0 chooses the window size (low 5 bits, from kWindows) and the mode (bit 7).
//  - Built mode (bit 7 clear): bytes 1..4 give the original's size (1..16 x 1..16), how much smaller or larger
//    the segmentation is, and how many labels it uses; the rest are the original's grey levels followed by the
//    segmentation's levels (cycled). Both files are well-formed, so the run reaches the criterion.
//  - Raw mode (bit 7 set): bytes 1..2 split the rest into two files taken as they are, so that odd headers the
//    readers accept reach the criterion too.
// The result must be a finite number: the criterion never divides by zero. Where the test support has the
// straightforward evaluation, every run of moderate size (up to a 16 x 16 image with a window of 63) is also
// compared with it: the same refusal, or the same value to the last bit and the same "toto.bmp" bytes.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"
#include "support/bmp_builder.h"
#include <korvane/image/image_gris.h>
#if __has_include("support/straightforward_korvane.h")
#include "support/straightforward_korvane.h"
#define KORVANE_FUZZ_REFERENCE 1
#endif

namespace {

// Ordinary odd sizes first (the common case should be most of the runs), then even sizes and the values the
// tool must refuse or survive.
const int kWindows[32] = {1, 3, 5, 7, 9, 11, 13, 15, 17,  21,  25,  31, 3,       3,       5,           7,
                          2, 4, 6, 8, 0, -1, -2, -3, -15, -16, -17, 63, INT_MIN, INT_MAX, INT_MAX - 1, -INT_MAX};

// How many distinct labels the built segmentation may use: its levels are the input byte masked with one of these.
const uint8_t kLabelMasks[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x81, 0xFF, 0xC0};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Next() { return pos < size ? data[pos++] : 0; }
  std::vector<uint8_t> Rest() const { return std::vector<uint8_t>(data + pos, data + size); }
};

std::string WriteFile(const std::string& name, const std::string& bytes) {
  return korvane_fuzz::WriteInput(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "evaluate: %s\n", what);
  std::abort();
}

// The library's value, and the straightforward one when the test support has it; both refused counts as equal.
void CompareWithReference(const ImageGris& original, const ImageGris& segmented, int window, bool refused,
                          double value) {
#ifdef KORVANE_FUZZ_REFERENCE
  const auto readBytes = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The reference scans every window whole: compare where that stays cheap (a 16 x 16 image with window 63).
  const double work = 1.0 * segmented.GetLargeur() * segmented.GetHauteur() * window * window;
  if (window > 63 || work > 16.0 * 16 * 63 * 63) return;
  if (segmented.GetLargeur() > original.GetLargeur() || segmented.GetHauteur() > original.GetHauteur()) return;
  std::vector<unsigned char> grey;
  for (int y = 0; y < segmented.GetHauteur(); ++y) {
    for (int x = 0; x < segmented.GetLargeur(); ++x)
      grey.push_back(static_cast<unsigned char>(original.GetPixel(x, y)));
  }
  bool referenceRefused = true;
  double reference = 0;
  std::remove("reference.bmp");
  korvane_fuzz::RunGuarded([&] {
    reference = korvane_test::StraightforwardKorvane(segmented, grey, window, "reference.bmp");
    referenceRefused = false;
  });
  if (refused != referenceRefused) Finding("refused by one evaluation only");
  if (refused) return;
  if (std::memcmp(&value, &reference, sizeof value) != 0) Finding("value differs from the straightforward one");
  if (readBytes("toto.bmp") != readBytes("reference.bmp")) Finding("toto.bmp differs from the straightforward one");
#else
  (void)original, (void)segmented, (void)window, (void)refused, (void)value;
#endif
}

void Evaluate(const std::string& originalPath, const std::string& segmentedPath, int window) {
  korvane_fuzz::RunGuarded([&] {
    ImageGris original(originalPath.c_str());
    ImageGris segmented(segmentedPath.c_str());
    bool refused = true;
    double value = 0;
    std::remove("toto.bmp");  // (in the scratch directory, as everything inside RunGuarded)
    korvane_fuzz::RunGuarded([&] {
      value = segmented.CritereKorvane(original, window);
      refused = false;
    });
    if (!refused && !std::isfinite(value)) Finding("criterion is not finite");
    CompareWithReference(original, segmented, window, refused, value);
  });
}

void BuiltMode(Reader& in, int window) {
  const int width = 1 + in.Next() % 16;
  const int height = 1 + in.Next() % 16;
  const uint8_t shape = in.Next();
  const uint8_t mask = kLabelMasks[in.Next() % 8];
  int segWidth = width - (shape & 3);
  int segHeight = height - ((shape >> 2) & 3);
  if (shape & 0x40) segWidth = width + 1;    // wider than the original: must be refused
  if (shape & 0x80) segHeight = height + 1;  // taller than the original: must be refused
  if (segWidth < 1) segWidth = 1;
  if (segHeight < 1) segHeight = 1;

  const std::vector<uint8_t> rest = in.Rest();
  const size_t originalCount = static_cast<size_t>(width) * height;
  std::vector<uint8_t> grey(rest.begin(), rest.begin() + std::min(rest.size(), originalCount));
  std::vector<uint8_t> labels(rest.begin() + std::min(rest.size(), originalCount), rest.end());
  for (uint8_t& level : labels) level &= mask;

  Evaluate(WriteFile("original.bmp", korvane_test::Grey8(width, height, grey).Bytes()),
           WriteFile("segmented.bmp", korvane_test::Grey8(segWidth, segHeight, labels).Bytes()), window);
}

void RawMode(Reader& in, int window) {
  const size_t split = in.Next() | (static_cast<size_t>(in.Next()) << 8);
  const std::vector<uint8_t> rest = in.Rest();
  const size_t cut = rest.empty() ? 0 : split % (rest.size() + 1);
  Evaluate(korvane_fuzz::WriteInput("original.bmp", rest.data(), cut),
           korvane_fuzz::WriteInput("segmented.bmp", rest.data() + cut, rest.size() - cut), window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korvane_fuzz::Setup();
  if (size == 0) return 0;
  Reader in{data, size};
  const uint8_t control = in.Next();
  const int window = kWindows[control & 31];
  if (control & 0x80) {
    RawMode(in, window);
  } else {
    BuiltMode(in, window);
  }
  return 0;
}
