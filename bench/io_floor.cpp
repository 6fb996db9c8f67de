// The I/O floor of one evaluation: reads the two BMP files whole and writes "toto.bmp" with the size that the
// tool gives it (the segmentation padded by w - 1 pixels, 24 bits per pixel, rows padded to 4 bytes), row by
// row, and nothing else. The tool cannot be faster than this; the benchmark quotes its times against it.
//
// Usage: io_floor <original.bmp> <segmented.bmp> <window size>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<unsigned char> ReadWhole(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  const long length = std::ftell(file);
  std::rewind(file);
  std::vector<unsigned char> bytes(static_cast<size_t>(length > 0 ? length : 0));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

int32_t Read32(const std::vector<unsigned char>& bytes, size_t offset) {
  if (bytes.size() < offset + 4) return 0;
  return static_cast<int32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                              (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: io_floor <original.bmp> <segmented.bmp> <window size>\n");
    return 2;
  }
  const std::vector<unsigned char> original = ReadWhole(argv[1]);
  const std::vector<unsigned char> segmented = ReadWhole(argv[2]);
  const int w = std::atoi(argv[3]);
  const int64_t width = static_cast<int64_t>(Read32(segmented, 18)) + w - 1;
  const int64_t height = static_cast<int64_t>(Read32(segmented, 22)) + w - 1;
  if (width < 0 || height < 0 || original.empty()) return 1;
  const int64_t rowBytes = 3 * width + width % 4;
  FILE* file = std::fopen("toto.bmp", "wb");
  if (file == nullptr) return 1;
  std::vector<unsigned char> row(static_cast<size_t>(rowBytes > 54 ? rowBytes : 54), 0);
  std::fwrite(row.data(), 1, 54, file);
  for (int64_t y = 0; y < height; ++y) std::fwrite(row.data(), 1, static_cast<size_t>(rowBytes), file);
  std::fclose(file);
  return 0;
}
