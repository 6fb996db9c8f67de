/*
 * Implements the shared test helpers: an exact bit view and 20-digit printing of doubles, a
 * scratch working directory, a soft file-size limit, a forked unprivileged runner and small file
 * and path utilities. ScratchDir and FileSizeLimit save the process state they change in their
 * constructors and put it back in their destructors, which swallow errors so they never throw.
 */
#include "support/test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvane_test {

uint64_t Bits(double v) {
  uint64_t b;
  // memcpy copies the representation without breaking aliasing rules; 0.0 and -0.0 compare equal
  // as doubles but give different bits here.
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::string Printed(double v) {
  char text[64];
  // Twenty significant digits expose the binary value: 0.1 prints as 0.10000000000000000555.
  std::snprintf(text, sizeof text, "%.20g", v);
  return text;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX inside the buffer, so the pattern string holds the real
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // The old working directory is saved before switching so the destructor can return to it.
  previous_ = fs::current_path().string();
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Leaving the directory comes first so it is not the working directory when removed; the
  // error_code overloads keep the destructor from throwing.
  fs::current_path(previous_, ec);
  // Make read-only test directories removable again before deleting them.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Adding owner rwx lets directories made 0555 by a test be entered and emptied.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The signal is ignored before the limit is lowered, so no write can be killed in between.
  if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0) throw std::runtime_error("sigaction failed");
  if (getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0) throw std::runtime_error("getrlimit failed");
  struct rlimit limit = previousLimit_;
  // Only the soft limit changes; the hard limit stays, so the destructor may raise it back, and a
  // value above the hard limit makes setrlimit fail.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
  // Undone in reverse order: the limit goes back before SIGXFSZ regains its old disposition.
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

int RunWithoutPrivileges(const std::function<int()>& body) {
  // Flushing every stdio stream before fork keeps buffered output from being written by both
  // parent and child.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // Supplementary groups and the group are dropped before the user, because after setuid the
    // child could no longer change them; 255 marks this failure.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(255);
    // The result is masked to one byte, so 256 reads as 0 and 255 as failure; _exit skips the
    // inherited atexit handlers and buffers.
    _exit(body() & 0xff);
  }
  int status = 0;
  // A child killed by a signal or exiting with 255 counts as not run.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort.
  for (const fs::directory_entry& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Write errors are not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::string ExamplePath(const std::string& name) { return std::string(KORVANE_EXAMPLES_DIR) + "/" + name; }

std::string TestDataPath(const std::string& name) { return std::string(KORVANE_TEST_DATA_DIR) + "/" + name; }

}  // namespace korvane_test
