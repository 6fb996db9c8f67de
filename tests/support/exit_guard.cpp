/*
 * Builds anchored regex patterns for expected error output and runs a program as a child process
 * with piped standard streams. RunProcess feeds in all of the input, then collects standard output
 * and error until both reach end of file, and finally waits for the child to learn how it ended.
 * RunTool is RunProcess on the path given by KORVANE_TOOL_PATH.
 */
#include "support/exit_guard.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace korvane_test {

std::string EscapeRegex(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A backslash before each special character makes it match itself, so "a.b" becomes "a\.b".
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string ExactLine(const std::string& message) { return "^" + EscapeRegex(message) + "\n$"; }

std::string FatalPattern(const std::string& message) {
  // Three anchored lines: a fixed first line, the message, then the exit notice with its dots
  // escaped.
  return "^affichage de l'erreur\n" + EscapeRegex(message) + "\n\\.\\.\\. now exiting to system\\.\\.\\.\n$";
}

void ThrowProcessEnded(int status) { throw ProcessEnded{status}; }

namespace {

void WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Any other write error also stops writing, and the rest of the input is dropped.
      return;  // the child closed its input early (EPIPE): it no longer wants the rest
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         const std::string& workDir) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // Every original pipe end is closed so that only the duplicated descriptors remain; a child
    // still holding the write end of its own input pipe would never see end of file.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // Exit statuses 126 and 127 let a caller tell a failed chdir from a failed exec.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // Ignoring SIGPIPE turns a write to a child that closed its input into an EPIPE error for
  // WriteAll, instead of ending this process.
  std::signal(SIGPIPE, SIG_IGN);
  WriteAll(inPipe[1], input);
  // Closing the write end gives the child end of file on its input.
  close(inPipe[1]);

  ProcessResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are also read, so a read returning 0 or -1 retires that stream.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // A status that shows neither a normal exit nor a signal leaves exitStatus at -1.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitStatus = 128 + WTERMSIG(status);
  }
  return result;
}

ProcessResult RunTool(const std::vector<std::string>& args, const std::string& input, const std::string& workDir) {
  return RunProcess(KORVANE_TOOL_PATH, args, input, workDir);
}

}  // namespace korvane_test
