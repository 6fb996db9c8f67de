// What the tool leaves when its outputs fail or it is stopped: an older "toto.bmp" keeps its bytes unless a whole
// new map replaces it, no temporary file outlives the run, and a value that standard output did not take is a
// failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/exit_guard.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using korvane_test::DirectoryNames;
using korvane_test::ExamplePath;
using korvane_test::ProcessResult;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;
using Names = std::vector<std::string>;

const std::vector<std::string> kCamera = {ExamplePath("camera.bmp"), ExamplePath("camera_otsu2.bmp"), "7"};

// ----- The label map is never written in place

// A folder that takes no new file (here without write permission, the tool run as the user nobody when the tests
// run as root) but holds a writable "toto.bmp": the tool refuses before anything is written, and the older file
// keeps its bytes (written in place, it would hold the map of a run that may still be refused, for lack of memory
// or of disk).
TEST(ToolOutput, ALabelMapThatCannotBeStagedIsRefusedAndKeepsItsBytes) {
  ScratchDir scratch;
  fs::create_directory("closed");
  WriteFileBytes("closed/toto.bmp", "old");
  const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms searchable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(scratch.path(), readable | searchable);
  fs::permissions("closed/toto.bmp", readable | writable);
  fs::permissions("closed", readable | searchable);
  const std::string folder = scratch.path() + "/closed";
  const int matched = korvane_test::RunWithoutPrivileges([&] {
    const ProcessResult r = korvane_test::RunTool(kCamera, "\n", folder);
    if (r.exitStatus != 1) return 1;
    return r.out.empty() && r.err == "WriteBmp: Erreur d'ouverture de fichier...\n" ? 0 : 2;
  });
  EXPECT_EQ(matched, 0) << "1: the tool did not refuse; 2: not with the opening message alone";
  EXPECT_EQ(ReadFileBytes("closed/toto.bmp"), "old");
  EXPECT_EQ(DirectoryNames("closed"), Names{"toto.bmp"});
}

// ----- Signals

// A file size limit set by the shell (`ulimit -f`), SIGXFSZ left at its default action: the write fails with the
// system's "File too large" instead of killing the tool, and nothing but the older map is left.
TEST(ToolOutput, AFileSizeLimitIsAWriteFailure) {
  ScratchDir scratch;
  WriteFileBytes("toto.bmp", "old");
  ::signal(SIGXFSZ, SIG_DFL);
  // 100 blocks (51200 or 102400 bytes, as the shell counts them); the map of camera.bmp takes 806062 bytes.
  const ProcessResult r = korvane_test::RunProcess("/bin/sh",
                                                   {"-c", "ulimit -f 100 && exec \"$0\" \"$1\" \"$2\" \"$3\"",
                                                    KORVANE_TOOL_PATH, kCamera[0], kCamera[1], kCamera[2]},
                                                   "\n", scratch.path());
  korvane_test::ExpectRefusal(
      r, "WriteBmp: Erreur d'ecriture du fichier \"toto.bmp\" (" + std::string(std::strerror(EFBIG)) + ")...\n");
  EXPECT_EQ(ReadFileBytes("toto.bmp"), "old");
  EXPECT_EQ(DirectoryNames(), Names{"toto.bmp"});
}

bool IsTemporaryOfTheMap(const std::string& name) { return name.rfind(".toto.bmp.", 0) == 0; }

// Starts the tool on the files in the working directory (standard input and output on /dev/null), the signals
// under test at their default action as in a terminal, whatever this process inherited.
pid_t StartTool(const std::vector<std::string>& args) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  for (const int s : {SIGHUP, SIGINT, SIGTERM}) ::signal(s, SIG_DFL);
  std::vector<char*> argv = {const_cast<char*>(KORVANE_TOOL_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(KORVANE_TOOL_PATH, argv.data());
  _exit(127);
}

// A signal that stops the tool while the map is being written: the tool ends by that signal, and neither the
// temporary file nor a partial "toto.bmp" is left; an older map keeps its bytes.
TEST(ToolOutput, ASignalDuringTheWriteLeavesNoTemporaryFile) {
  ScratchDir scratch;
  const int side = 3000;  // the map of a 3000 x 3000 evaluation with window 15 takes 27 MB
  std::vector<uint8_t> stripes(97);
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint8_t>(i / 20);
  korvane_test::Grey8(side, side, stripes).Write("segmentation.bmp");
  std::vector<uint8_t> ramp(side + 1);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7);
  korvane_test::Grey8(side, side, ramp).Write("original.bmp");
  WriteFileBytes("toto.bmp", "old");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t tool = StartTool({"original.bmp", "segmentation.bmp", "15"});
    ASSERT_GT(tool, 0);
    // Waits for the temporary file to appear (or the tool to end without one), then sends the signal.
    bool seen = false;
    int status = 0;
    pid_t ended = 0;
    while (!seen && (ended = ::waitpid(tool, &status, WNOHANG)) == 0) {
      for (const std::string& name : DirectoryNames()) seen = seen || IsTemporaryOfTheMap(name);
      if (!seen) ::usleep(200);
    }
    ASSERT_TRUE(seen) << "the tool ended before its temporary file appeared";
    ASSERT_EQ(::kill(tool, signal), 0);
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(DirectoryNames(), (Names{"original.bmp", "segmentation.bmp", "toto.bmp"}));
    EXPECT_EQ(ReadFileBytes("toto.bmp"), "old");
  }
}

// ----- Standard output

// Runs the tool with standard output on /dev/full or closed, standard input empty; returns its standard error
// and status (128 + the signal's number when a signal ended it).
ProcessResult RunToolWithOutput(const std::vector<std::string>& args, bool closed) {
  int errPipe[2];
  if (::pipe(errPipe) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(errPipe[1], 2);
    if (closed) {
      ::close(1);
    } else {
      ::dup2(::open("/dev/full", O_WRONLY), 1);
    }
    std::vector<char*> argv = {const_cast<char*>(KORVANE_TOOL_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KORVANE_TOOL_PATH, argv.data());
    _exit(127);
  }
  ::close(errPipe[1]);
  ProcessResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;) result.err.append(buffer, n);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A value (or the usage text) that standard output does not take was never delivered: status 1 and a message
// that names the cause. The map itself was complete and stays.
TEST(ToolOutput, StandardOutputThatFailsIsAFailure) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool closed;
    int cause;
  };
  const std::vector<Case> cases = {
      {"evaluation, output on a full disk", kCamera, false, ENOSPC},
      {"evaluation, output closed", kCamera, true, EBADF},
      {"usage text, output on a full disk", {}, false, ENOSPC},
      {"usage text, output closed", {}, true, EBADF},
  };
  if (!korvane_test::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const ProcessResult r = RunToolWithOutput(c.args, c.closed);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "Erreur d'ecriture sur la sortie standard (" + std::string(std::strerror(c.cause)) + ")...\n");
    EXPECT_EQ(DirectoryNames(), c.args.empty() ? Names{} : Names{"toto.bmp"});
  }
}

}  // namespace
