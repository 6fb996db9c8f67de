#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <vector>

#include <korvane/base/staged_file.h>

namespace korvane {
namespace {

// ----- Temporary files still pending, removed when the process ends through std::exit (a refusal in the
// process-ending mode does not unwind the stack, so no destructor would remove them) or when a program's signal
// handler calls RemovePendingTemporaries. The registry is a fixed table of slots read without locks, so that a
// signal handler may walk it: a slot is claimed (free -> filling), given its path, then published (ready); only
// published slots are read.

constexpr int kPendingSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct PendingSlot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  char path[PATH_MAX] = {};
};

PendingSlot g_pending[kPendingSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the registry is read from signal handlers");

// Claims a slot for `path`; -1 when none is free or the path does not fit (a path that long cannot be opened).
int Register(const std::string& path) {
  static const bool atExit = std::atexit(RemovePendingTemporaries) == 0;
  static_cast<void>(atExit);
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = kFree;
    if (!g_pending[i].state.compare_exchange_strong(expected, kFilling)) continue;
    g_pending[i].owner = getpid();
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    g_pending[i].state.store(kReady);
    return i;
  }
  return -1;
}

void Unregister(int& slot) {
  if (slot < 0) return;
  g_pending[slot].state.store(kFree);
  slot = -1;
}

// Blocks every signal on the calling thread for the object's lifetime (a handler then runs only once the registry
// is consistent), and restores the previous mask keeping errno.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() {
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// ----- Buffered writing to a file descriptor that keeps the errno of the first failed write.

class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer() : buffer_(size_t{1} << 16) { Reset(); }
  void Attach(int fd) { fd_ = fd; }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(data, count);
    return Drain() && WriteAll(data, static_cast<size_t>(count)) ? count : 0;
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  void Reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

  bool Drain() {
    const bool written = WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    Reset();
    return written;
  }

  bool WriteAll(const char* data, size_t count) {
    if (error_ != 0 || (count > 0 && fd_ < 0)) return false;
    while (count > 0) {
      const ssize_t written = ::write(fd_, data, count);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : EIO;
        return false;
      }
      data += written;
      count -= static_cast<size_t>(written);
    }
    return true;
  }

  std::vector<char> buffer_;
  int fd_ = -1;
  int error_ = 0;
};

// ----- Paths.

// The folder part of `path` with its trailing '/', or "" for a name in the working directory.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What `link` (a symbolic link) points to; false with errno set when it cannot be read.
bool ReadLink(const std::string& link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The file that opening `path` for writing reaches: symbolic links followed (also a dangling last one, whose
// target opening would create). Returns 0, or the errno value that opening would meet.
int FollowLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  constexpr int kMaxLinks = 40;  // the kernel's own limit
  for (int depth = 0; depth < kMaxLinks; ++depth) {
    struct stat status;
    if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
    std::string target;
    if (!ReadLink(resolved, target)) return errno;
    if (target.empty()) return ENOENT;
    resolved = target[0] == '/' ? target : FolderOf(resolved) + target;
  }
  return ELOOP;
}

// Six characters of [0-9A-Za-z] that differ from call to call and from process to process.
std::string RandomSuffix() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  // splitmix64's finaliser: every input bit moves every output character.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string suffix(6, '0');
  for (char& c : suffix) {
    c = kAlphabet[x % 62];
    x /= 62;
  }
  return suffix;
}

}  // namespace

void RemovePendingTemporaries() noexcept {
  const pid_t self = getpid();
  for (PendingSlot& slot : g_pending) {
    // A forked child leaves its parent's files alone.
    if (slot.state.load() == kReady && slot.owner == self) ::unlink(slot.path);
  }
}

struct StagedFile::State {
  std::string target;     // as given
  std::string path;       // the file replaced: the target with its links followed
  std::string temporary;  // the file written, or "" when the target is written in place
  int fd = -1;
  int error = 0;
  bool closed = false;
  bool committed = false;
  DescriptorBuffer buffer;
  std::ostream stream{&buffer};
  int pending = -1;  // the registry slot of the temporary file

  ~State() {
    if (fd >= 0) ::close(fd);
    RemoveTemporary();
  }

  void RemoveTemporary() {
    if (temporary.empty()) return;
    ::unlink(temporary.c_str());
    Unregister(pending);
    temporary.clear();
  }

  void Use(int descriptor) {
    fd = descriptor;
    buffer.Attach(descriptor);
  }

  // Where the file cannot be staged: written directly, as opening it for writing would.
  int OpenInPlace() {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno;
    Use(descriptor);
    return 0;
  }

  // Creates the temporary file next to `path`; an existing target lends it its permissions (and owner and group
  // where allowed). Returns 0 or the errno value of the creation.
  int CreateTemporary(const struct stat* existing) {
    const std::string folder = FolderOf(path);
    // A name kept well below the 255-byte limit of a file name, whatever the target's length.
    const std::string name = path.substr(folder.size(), 200);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string candidate = folder + "." + name + "." + RandomSuffix();
      int descriptor = -1;
      {
        // A signal between the creation and the registration would leave the file unknown to a handler.
        const SignalsHeld held;
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
          temporary = std::move(candidate);
          pending = Register(temporary);
        }
      }
      if (descriptor < 0) {
        if (errno == EEXIST) continue;
        return errno;
      }
      Use(descriptor);
      if (existing != nullptr) {
        // Best effort: only a privileged process may give a file away.
        if (::fchown(descriptor, existing->st_uid, existing->st_gid) != 0) {
        }
        ::fchmod(descriptor, existing->st_mode & 0777);
      }
      return 0;
    }
    return EEXIST;
  }

  int Open() {
    if (const int error = FollowLinks(target, path); error != 0) return error;
    if (path.empty()) return ENOENT;
    if (path.back() == '/') return EISDIR;
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
      if (S_ISDIR(status.st_mode)) return EISDIR;
      if (!S_ISREG(status.st_mode)) return OpenInPlace();  // a device or a pipe cannot be replaced
      if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    }
    // A folder that takes no new file refuses the replacement: the file is never opened in place, where a
    // failure after the first byte would leave it neither old nor new.
    return CreateTemporary(exists ? &status : nullptr);
  }
};

StagedFile::StagedFile(const std::string& target) : state_(std::make_unique<State>()) {
  state_->target = target;
  state_->error = state_->Open();
  if (state_->error != 0) state_->stream.setstate(std::ios::badbit);
}

StagedFile::~StagedFile() = default;
StagedFile::StagedFile(StagedFile&& other) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&& other) noexcept = default;

bool StagedFile::IsOpen() const { return state_->fd >= 0 || (state_->closed && state_->error == 0); }

std::ostream& StagedFile::Stream() { return state_->stream; }

bool StagedFile::Close() {
  State& s = *state_;
  if (s.closed) return s.error == 0;
  s.closed = true;
  if (s.fd >= 0) {
    s.buffer.pubsync();
    if (s.error == 0) s.error = s.buffer.Error();
    const int descriptor = s.fd;
    s.fd = -1;
    if (::close(descriptor) != 0 && s.error == 0) s.error = errno;
  }
  if (s.error != 0) s.RemoveTemporary();
  return s.error == 0;
}

bool StagedFile::Commit() {
  State& s = *state_;
  if (s.committed) return true;
  if (!Close()) return false;
  if (!s.temporary.empty() && std::rename(s.temporary.c_str(), s.path.c_str()) != 0) {
    s.error = errno;
    s.RemoveTemporary();
    return false;
  }
  Unregister(s.pending);
  s.temporary.clear();
  s.committed = true;
  return true;
}

int StagedFile::Error() const { return state_->error; }

const std::string& StagedFile::Target() const { return state_->target; }

}  // namespace korvane
