// Helpers shared by the test programs: scratch directories, captured output, exact doubles, small file utilities,
// paths to the bundled data.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// KORVANE_TEST_ASAN: defined in a build with AddressSanitizer, which reserves more address space than the tests'
// address-space limits allow (such tests are skipped there).
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_ASAN 1
#endif
#endif

namespace korvane_test {

// Creates a fresh empty directory under the system's temporary directory, makes it the working directory for
// the object's lifetime, and removes it (with its content) afterwards. Tests that write "toto.bmp" use one.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Standard output, or standard error, written while `body` runs.
template <typename Body>
std::string CaptureOut(Body body) {
  std::cout.flush();
  testing::internal::CaptureStdout();
  body();
  std::cout.flush();
  return testing::internal::GetCapturedStdout();
}
template <typename Body>
std::string CaptureErr(Body body) {
  testing::internal::CaptureStderr();
  body();
  std::cerr.flush();
  return testing::internal::GetCapturedStderr();
}

// The bits of a double, so that two results can be compared for exact equality.
uint64_t Bits(double v);

// A double as the tool prints it: 20 significant digits ("%.20g").
std::string Printed(double v);

// A disk that fills up: while the object lives, files written by this process (and the processes it starts) may
// not grow beyond `bytes` (RLIMIT_FSIZE), and SIGXFSZ is ignored, so that a write past the limit fails with EFBIG
// instead of killing the process. Restores the limit and the signal's disposition on destruction.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit previousLimit_;
  struct sigaction previousAction_;
};

// Runs `body` in a child process that permissions stop: as root (whom they do not stop), the child first becomes
// the user and group nobody (65534), so that a folder without write permission refuses it new files. Returns what
// `body` returned (0..255), or -1 when the child could not run it. What the body reaches (the working directory,
// the files it reads or writes) must be open to others.
int RunWithoutPrivileges(const std::function<int()>& body);

// The names in the directory `path`, sorted (hidden ones included).
std::vector<std::string> DirectoryNames(const std::string& path = ".");

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Paths to the bundled data.
std::string ExamplePath(const std::string& name);   // examples/<name>
std::string TestDataPath(const std::string& name);  // tests/data/<name>

}  // namespace korvane_test
