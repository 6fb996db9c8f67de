// Every BMP writer replaces its file as a whole: a write that fails (a full disk, here a file size limit) is
// reported as a failure of writing that names the file, and the file keeps its old bytes.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/images.h"
#include "support/test_support.h"
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>
#include <korvane/image/label_map_writer.h>

namespace {

using korvane_test::DirectoryNames;
using korvane_test::ExactLine;
using korvane_test::FailureOf;
using korvane_test::ReadFileBytes;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

using Names = std::vector<std::string>;

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr uint64_t kLimit = 20000;  // below every file written here

struct Writer {
  const char* name;
  std::function<void(const char* path)> write;
  const char* openMessage;
};

std::vector<Writer> Writers() {
  static const std::unique_ptr<ImageGris> grey =
      korvane_test::FromFunction<ImageGris>(kWidth, kHeight, [](int x, int y) { return (x + 3 * y) % 256; });
  static const std::unique_ptr<ImageCouleur> colour =
      korvane_test::FromFunction<ImageCouleur>(kWidth, kHeight, [](int x, int y) { return x * 256 + y; });
  return {
      {"8-bit writer", [](const char* path) { grey->WriteBmp(path); }, korvane::kMsgEcriture8},
      {"24-bit writer", [](const char* path) { colour->WriteBmp(path); }, korvane::kMsgEcriture24},
      {"label map writer",
       [](const char* path) {
         int table[256];
         for (int v = 0; v < 256; ++v) table[v] = v % 7;
         korvane::LabelMapWriter writer(path, *grey, table, 5);
         writer.Write();
         writer.Finish();
       },
       korvane::kMsgEcriture24},
  };
}

std::string WriteFailure(const std::string& path, int error) {
  return "WriteBmp: Erreur d'ecriture du fichier \"" + path + "\" (" + std::strerror(error) + ")...";
}

TEST(BmpOutput, AFileIsWrittenWholeAndNothingElse) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    WriteFileBytes("out.bmp", "old");
    w.write("out.bmp");
    w.write("again.bmp");
    EXPECT_GT(ReadFileBytes("out.bmp").size(), kLimit);
    EXPECT_EQ(ReadFileBytes("out.bmp"), ReadFileBytes("again.bmp"));
    EXPECT_EQ(DirectoryNames(), (Names{"again.bmp", "out.bmp"}));
  }
}

TEST(BmpOutput, AFullDiskIsAWriteFailureAndKeepsTheOldFile) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    WriteFileBytes("out.bmp", "old");
    const korvane_test::FileSizeLimit limit(kLimit);
    const std::optional<korvane::Failure> failure = FailureOf([&] { w.write("out.bmp"); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), korvane::FailureKind::File);
    EXPECT_EQ(failure->stream(), korvane::FailureStream::Err);
    EXPECT_EQ(failure->status(), 1);
    EXPECT_EQ(failure->text(), WriteFailure("out.bmp", EFBIG) + "\n");
    EXPECT_EQ(failure->what(), WriteFailure("out.bmp", EFBIG));
    EXPECT_EQ(ReadFileBytes("out.bmp"), "old");
    EXPECT_EQ(DirectoryNames(), (Names{"out.bmp"}));
  }
}

TEST(BmpOutputDeathTest, AFullDiskEndsTheProcessAndKeepsTheOldFile) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    WriteFileBytes("out.bmp", "old");
    {
      const korvane_test::FileSizeLimit limit(kLimit);
      EXPECT_EXIT(w.write("out.bmp"), testing::ExitedWithCode(1), ExactLine(WriteFailure("out.bmp", EFBIG)));
      EXPECT_EXIT(w.write("new.bmp"), testing::ExitedWithCode(1), ExactLine(WriteFailure("new.bmp", EFBIG)));
    }
    EXPECT_EQ(ReadFileBytes("out.bmp"), "old");
    EXPECT_EQ(DirectoryNames(), (Names{"out.bmp"}));
  }
}

// The name is shown as given, a control character as '?', so that the message stays one line.
TEST(BmpOutput, TheMessageNamesTheFileOnOneLine) {
  ScratchDir dir;
  const korvane_test::FileSizeLimit limit(kLimit);
  const std::string name = "two\nlines \"quoted\".bmp";
  const std::optional<korvane::Failure> failure = FailureOf([&] { Writers()[0].write(name.c_str()); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->text(), WriteFailure("two?lines \"quoted\".bmp", EFBIG) + "\n");
  EXPECT_TRUE(DirectoryNames().empty());
}

// A file that cannot be created keeps each writer's own message; nothing is left behind.
TEST(BmpOutput, AFileThatCannotBeCreatedKeepsItsMessage) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    ScratchDir dir;
    std::filesystem::create_directory("out.bmp");
    for (const char* path : {"out.bmp", "missing/out.bmp"}) {
      const std::optional<korvane::Failure> failure = FailureOf([&] { w.write(path); });
      ASSERT_TRUE(failure.has_value()) << path;
      EXPECT_EQ(failure->text(), std::string(w.openMessage) + "\n");
      EXPECT_EQ(failure->kind(), korvane::FailureKind::File);
    }
    EXPECT_EQ(DirectoryNames(), (Names{"out.bmp"}));
    EXPECT_TRUE(DirectoryNames("out.bmp").empty());
  }
}

// Two files staged together are put in place by their caller; dropped uncommitted, neither appears.
TEST(BmpOutput, StagedFilesAppearOnlyWhenCommitted) {
  ScratchDir dir;
  const std::unique_ptr<ImageGris> grey = korvane_test::Filled<ImageGris>(5, 3, 9);
  const std::unique_ptr<ImageCouleur> colour = korvane_test::Filled<ImageCouleur>(5, 3, 9);
  {
    korvane::BmpOutput first = grey->StageBmp("first.bmp");
    korvane::BmpOutput second = colour->StageBmp("second.bmp");
    EXPECT_FALSE(korvane_test::FileExists("first.bmp"));
    EXPECT_FALSE(korvane_test::FileExists("second.bmp"));
  }
  EXPECT_TRUE(DirectoryNames().empty());
  korvane::BmpOutput first = grey->StageBmp("first.bmp");
  korvane::BmpOutput second = colour->StageBmp("second.bmp");
  first.Commit();
  second.Commit();
  EXPECT_EQ(DirectoryNames(), (Names{"first.bmp", "second.bmp"}));
  EXPECT_EQ(korvane_test::RowsOf(ImageGris("first.bmp")), korvane_test::RowsOf(*grey));
  EXPECT_EQ(korvane_test::RowsOf(ImageCouleur("second.bmp")), korvane_test::RowsOf(*colour));
}

}  // namespace
