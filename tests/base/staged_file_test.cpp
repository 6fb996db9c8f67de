// Files replaced as a whole: the target holds its old bytes or the new ones, never a part, and no temporary file
// outlives a failure.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include <korvane/base/staged_file.h>

namespace {

namespace fs = std::filesystem;
using korvane::StagedFile;
using korvane_test::DirectoryNames;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

using Names = std::vector<std::string>;

bool WriteAndCommit(const std::string& target, const std::string& bytes) {
  StagedFile file(target);
  file.Stream() << bytes;
  return file.Commit();
}

mode_t ModeOf(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(StagedFile, TheTargetChangesOnlyOnCommit) {
  ScratchDir dir;
  WriteFileBytes("out.bin", "old");
  {
    StagedFile file("out.bin");
    ASSERT_TRUE(file.IsOpen());
    file.Stream() << "new bytes";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes("out.bin"), "old");
    // The bytes wait in one hidden file of the same folder, named after the target.
    const Names names = DirectoryNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".out.bin.", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".out.bin.").size() + 6);
    EXPECT_EQ(ReadFileBytes(names[0]), "new bytes");
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(file.Commit());  // a second commit changes nothing
  }
  EXPECT_EQ(ReadFileBytes("out.bin"), "new bytes");
  EXPECT_EQ(DirectoryNames(), (Names{"out.bin"}));
}

TEST(StagedFile, AFileDroppedUncommittedLeavesNothing) {
  ScratchDir dir;
  WriteFileBytes("old.bin", "old");
  {
    StagedFile replaced("old.bin");
    replaced.Stream() << "never";
    StagedFile created("new.bin");
    created.Stream() << "never";
    ASSERT_TRUE(created.Close());
  }
  EXPECT_EQ(ReadFileBytes("old.bin"), "old");
  EXPECT_EQ(DirectoryNames(), (Names{"old.bin"}));
}

TEST(StagedFile, WritesLargerThanTheBufferArriveWhole) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7));
  StagedFile file("big.bin");
  file.Stream().write(bytes.data(), 5);
  file.Stream().write(bytes.data() + 5, static_cast<std::streamsize>(bytes.size() - 6));
  file.Stream().put(bytes.back());
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadFileBytes("big.bin"), bytes);
}

// A disk that fills up (here a file size limit): the failure is a failure of writing, the old file keeps its bytes
// and the partial file is removed.
TEST(StagedFile, AWriteFailureLeavesTheTargetAsItWas) {
  ScratchDir dir;
  WriteFileBytes("out.bin", "old");
  const std::string bytes(200000, 'x');
  {
    const korvane_test::FileSizeLimit limit(50000);
    StagedFile file("out.bin");
    ASSERT_TRUE(file.IsOpen());
    file.Stream() << bytes;
    EXPECT_TRUE(file.Stream().bad());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(DirectoryNames(), (Names{"out.bin"}));
  }
  EXPECT_EQ(ReadFileBytes("out.bin"), "old");
  // The failure is found when the last buffered bytes go out, too.
  {
    const korvane_test::FileSizeLimit limit(10);
    StagedFile file("out.bin");
    file.Stream() << "more than ten bytes";
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Error(), EFBIG);
  }
  EXPECT_EQ(ReadFileBytes("out.bin"), "old");
  EXPECT_EQ(DirectoryNames(), (Names{"out.bin"}));
}

TEST(StagedFile, TargetsThatCannotBeWrittenAreRefusedUntouched) {
  ScratchDir dir;
  fs::create_directory("folder");
  struct Case {
    const char* target;
    int error;
  };
  const std::vector<Case> cases = {
      {"no/such/folder/out.bin", ENOENT}, {"folder", EISDIR}, {"folder/", EISDIR}, {".", EISDIR}, {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    StagedFile file(c.target);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), c.error);
    file.Stream() << "bytes";
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Target(), c.target);
  }
  EXPECT_EQ(DirectoryNames(), (Names{"folder"}));
  EXPECT_TRUE(DirectoryNames("folder").empty());
}

// Opening a link for writing writes the file it leads to: the link stays, and so does a file reached by another
// link. A dangling link creates the file it names.
TEST(StagedFile, SymbolicLinksAreFollowed) {
  ScratchDir dir;
  fs::create_directory("store");
  WriteFileBytes("store/real.bin", "old");
  fs::create_symlink("store/real.bin", "direct.bin");
  fs::create_symlink("direct.bin", "chained.bin");
  fs::create_symlink("../store/later.bin", "store/dangling.bin");
  ASSERT_TRUE(WriteAndCommit("chained.bin", "through two links"));
  EXPECT_TRUE(fs::is_symlink("chained.bin"));
  EXPECT_TRUE(fs::is_symlink("direct.bin"));
  EXPECT_EQ(ReadFileBytes("store/real.bin"), "through two links");
  ASSERT_TRUE(WriteAndCommit("store/dangling.bin", "created"));
  EXPECT_TRUE(fs::is_symlink("store/dangling.bin"));
  EXPECT_EQ(ReadFileBytes("store/later.bin"), "created");
  EXPECT_EQ(DirectoryNames("store"), (Names{"dangling.bin", "later.bin", "real.bin"}));
  // A loop of links cannot be opened.
  fs::create_symlink("loop2.bin", "loop1.bin");
  fs::create_symlink("loop1.bin", "loop2.bin");
  StagedFile loop("loop1.bin");
  EXPECT_FALSE(loop.IsOpen());
  EXPECT_EQ(loop.Error(), ELOOP);
}

TEST(StagedFile, PermissionsAreThoseTheFileWouldHaveKept) {
  ScratchDir dir;
  ASSERT_TRUE(WriteAndCommit("new.bin", "new"));
  EXPECT_EQ(ModeOf("new.bin"), 0666 & ~CurrentUmask());
  WriteFileBytes("kept.bin", "old");
  fs::permissions("kept.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteAndCommit("kept.bin", "new"));
  EXPECT_EQ(ReadFileBytes("kept.bin"), "new");
  EXPECT_EQ(ModeOf("kept.bin"), 0640u);
}

TEST(StagedFile, AReadOnlyFileIsRefusedAsOpeningItWouldBe) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from writing";
  ScratchDir dir;
  WriteFileBytes("locked.bin", "old");
  fs::permissions("locked.bin", fs::perms::owner_read);
  StagedFile file("locked.bin");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Error(), EACCES);
  EXPECT_EQ(ReadFileBytes("locked.bin"), "old");
  EXPECT_EQ(DirectoryNames(), (Names{"locked.bin"}));
}

// A writable file in a folder that takes no new file is refused, never written in place: a failure after its
// first byte would leave it neither old nor new. (As root, the writer runs as the user nobody.)
TEST(StagedFile, AWritableFileInAClosedFolderIsRefusedAndKeepsItsBytes) {
  ScratchDir dir;
  fs::create_directory("closed");
  WriteFileBytes("closed/open.bin", "old");
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions("closed/open.bin",
                  fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const int refused = korvane_test::RunWithoutPrivileges([] {
    StagedFile file("closed/open.bin");
    if (file.IsOpen() || file.Error() != EACCES) return 1;
    file.Stream() << "new";
    if (file.Commit()) return 2;
    StagedFile absent("closed/absent.bin");
    return absent.IsOpen() || absent.Error() != EACCES ? 3 : 0;
  });
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(ReadFileBytes("closed/open.bin"), "old");
  EXPECT_EQ(DirectoryNames("closed"), (Names{"open.bin"}));
}

// A device cannot be replaced: its bytes are written to it, and its failures reported.
TEST(StagedFile, DevicesAreWrittenInPlace) {
  if (!korvane_test::FileExists("/dev/null") || !korvane_test::FileExists("/dev/full")) GTEST_SKIP();
  EXPECT_TRUE(WriteAndCommit("/dev/null", "bytes"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  StagedFile full("/dev/full");
  ASSERT_TRUE(full.IsOpen());
  full.Stream() << "bytes";
  EXPECT_FALSE(full.Commit());
  EXPECT_EQ(full.Error(), ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The exit status of a child process that runs `body`, which ends it; -1 when it did not end by exiting.
int StatusOfChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(9);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A refusal that ends the process does not unwind the stack: the temporary files still pending are removed when
// the process ends through std::exit.
TEST(StagedFile, TheProcessEndRemovesPendingFiles) {
  ScratchDir dir;
  WriteFileBytes("out.bin", "old");
  const int status = StatusOfChild([] {
    StagedFile first("out.bin");
    first.Stream() << "new";
    StagedFile second("other.bin");
    second.Stream() << "new";
    std::exit(first.Close() && second.Close() && DirectoryNames().size() == 3 ? 7 : 8);
  });
  EXPECT_EQ(status, 7);  // both files were pending when the process ended
  EXPECT_EQ(DirectoryNames(), (Names{"out.bin"}));
  EXPECT_EQ(ReadFileBytes("out.bin"), "old");
}

// A program's handler of a signal that ends the process removes the temporary files still pending: the files
// of this process only, never a target.
TEST(StagedFile, PendingFilesAreRemovedOnRequest) {
  ScratchDir dir;
  WriteFileBytes("out.bin", "old");
  const int status = StatusOfChild([] {
    StagedFile first("out.bin");
    first.Stream() << "new";
    StagedFile second("other.bin");
    const bool pending = first.Close() && second.Close() && DirectoryNames().size() == 3;
    korvane::RemovePendingTemporaries();
    const bool removed = DirectoryNames() == Names{"out.bin"};
    _exit(pending && removed && !first.Commit() ? 7 : 8);  // no destructor, no exit handler runs
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(DirectoryNames(), (Names{"out.bin"}));
  EXPECT_EQ(ReadFileBytes("out.bin"), "old");
}

}  // namespace
