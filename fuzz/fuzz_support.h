// Shared plumbing of the fuzz targets.
//
// The library reads images from files and ends the process on any bad input. For the fuzzer, every target runs
// in a private scratch directory (the evaluation writes "toto.bmp" into the working directory), writes its input
// bytes to files there, and replaces the process end with an exception so that each refused input is a normal
// return instead of the end of the fuzzing session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ImageCouleur;

namespace korvane_fuzz {

// Thrown in place of ending the process; carries the exit status the library asked for.
struct ProcessEnded {
  int status;
};

// Creates the scratch directory (removed again at exit) and installs the throwing exit handler. Idempotent;
// every target calls it first.
void Setup();

// Writes `size` bytes to `name` in the scratch directory and returns the file's path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// Makes the scratch directory the working directory for its lifetime (files the library writes by plain name,
// such as "toto.bmp", land there), then returns to the previous one so that the engine's relative paths work.
class InScratch {
 public:
  InScratch();
  ~InScratch();
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  int previous_;
};

// Runs `body` in the scratch directory, turning a library-requested process end into a return. A status other
// than 1 is a finding: every failure of the library reports status 1.
template <typename Body>
void RunGuarded(Body&& body);

void CheckStatus(int status);

// Reads every pixel of `image`, writes it to a file, reads that file back with the plain reader and aborts
// unless the copy has the same size and pixels.
void CheckColourRoundTrip(const ImageCouleur& image);

template <typename Body>
void RunGuarded(Body&& body) {
  InScratch here;
  try {
    body();
  } catch (const ProcessEnded& ended) {
    CheckStatus(ended.status);
  }
}

}  // namespace korvane_fuzz
