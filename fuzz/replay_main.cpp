// Plain entry point for the fuzz targets when no fuzzing engine is linked: runs the target once on every file
// named on the command line, descending into directories, so that any compiler can replay a corpus.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

void RunFile(const fs::path& path) {
  // Named before it runs, so that a sanitizer report that follows points at its input.
  std::printf("replay: %s\n", path.c_str());
  std::fflush(stdout);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = argv[i];
    if (fs::is_directory(arg)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());  // a stable order makes a failure easy to reproduce
      for (const auto& file : files) {
        RunFile(file);
        ++count;
      }
    } else {
      RunFile(arg);
      ++count;
    }
  }
  std::printf("%s: replayed %zu inputs\n", argc > 0 ? argv[0] : "fuzz", count);
  return 0;
}
