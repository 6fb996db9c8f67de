#include "signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <korvane/base/staged_file.h>

namespace korvane {
namespace {

// Removes what the tool staged and ends it with the same signal, its default action restored by SA_RESETHAND.
void EndBySignal(int signal) {
  RemovePendingTemporaries();
  ::raise(signal);
}

// The signals whose default action ends the process, apart from SIGKILL and SIGSTOP, which nothing can catch.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

}  // namespace

void PrepareSignals() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction end = {};
  end.sa_handler = EndBySignal;
  sigfillset(&end.sa_mask);  // one handler at a time
  end.sa_flags = SA_RESETHAND;
  for (const int signal : kEndingSignals) {
    struct sigaction current = {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    ::sigaction(signal, &end, nullptr);
  }
}

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace korvane
