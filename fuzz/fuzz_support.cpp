/*
 * Gives each fuzz target a private scratch directory and turns the library's process end into a
 * C++ exception. Setup creates the directory once, schedules its removal at exit and installs the
 * throwing exit handler. It must run before InScratch or WriteInput, which both build on the
 * stored path. InScratch switches the working directory there for its lifetime. CheckStatus and
 * CheckColourRoundTrip abort on a finding so the engine records it.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <korvane/base/process_exit.h>
#include <korvane/image/image_couleur.h>

namespace fs = std::filesystem;

namespace korvane_fuzz {
namespace {

std::string g_scratch;

// Unwinds out of the library code to the catch in RunGuarded, carrying the status the library
// passed.
[[noreturn]] void ThrowOnExit(int status) { throw ProcessEnded{status}; }

void RemoveScratch() {
  if (g_scratch.empty()) return;
  std::error_code ec;
  // The error_code overload does not throw, so a removal failure during exit is ignored.
  fs::remove_all(g_scratch, ec);
}

}  // namespace

void Setup() {
  // A repeat call returns early, so one directory serves the whole session.
  if (!g_scratch.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the buffer then holds the created path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("korvane fuzz: mkdtemp");
    std::abort();
  }
  g_scratch = pattern;
  std::atexit(RemoveScratch);
  korvane::SetExitHandler(&ThrowOnExit);
}

// An open descriptor of the old directory lets the destructor return with fchdir even if its path
// changes meanwhile.
InScratch::InScratch() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(g_scratch.c_str()) != 0) {
    std::perror("korvane fuzz: cannot enter the scratch directory");
    std::abort();
  }
}

InScratch::~InScratch() {
  if (fchdir(previous_) != 0) {
    std::perror("korvane fuzz: cannot leave the scratch directory");
    std::abort();
  }
  close(previous_);
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = g_scratch + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, so errors raised while flushing also count.
  if (!out) {
    std::fprintf(stderr, "korvane fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

void CheckStatus(int status) {
  if (status != 1) {
    std::fprintf(stderr, "korvane fuzz: process end with status %d, expected 1\n", status);
    std::abort();
  }
}

void CheckColourRoundTrip(const ImageCouleur& image) {
  // A relative name, so the file lands in the current directory, which is the scratch directory
  // under RunGuarded.
  image.WriteBmp("copy24.bmp");
  ImageCouleur copy(1, 1);
  copy.ReadBmp("copy24.bmp");
  if (copy.GetLargeur() != image.GetLargeur() || copy.GetHauteur() != image.GetHauteur()) {
    std::fprintf(stderr, "24-bit image not read back with its size\n");
    std::abort();
  }
  // Sizes are already equal here, so GetPixel on copy stays in range and does not end the process.
  for (int x = 0; x < image.GetLargeur(); ++x) {
    for (int y = 0; y < image.GetHauteur(); ++y) {
      if (copy.GetPixel(x, y) != image.GetPixel(x, y)) {
        std::fprintf(stderr, "24-bit image not read back with its pixels at (%d, %d)\n", x, y);
        std::abort();
      }
    }
  }
}

}  // namespace korvane_fuzz
