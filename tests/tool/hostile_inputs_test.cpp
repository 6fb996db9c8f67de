// The tool against hostile inputs: broken or lying BMP files, odd window sizes and a working directory where
// "toto.bmp" cannot be written. Every case must end with either the right result or one clear message and exit
// status 1; never a crash, a hang or a silent wrong value. The README's table of hostile inputs lists these.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/exit_guard.h"
#include "support/hostile_bmp.h"
#include "support/test_support.h"

namespace {

using korvane_test::ProcessResult;
using korvane_test::RunTool;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

const char kNonBmp[] = "ReadBmp: Fichier non bmp...\n";
const char kNon8Bits[] = "ReadBmp: Fichier non 8bits...\n";
const char kOuverture[] = "ReadBmp: Erreur d'ouverture de fichier...\n";
const char kDimensions[] = "ReadBmp: Dimensions de l'image invalides...\n";
const char kTronque[] = "ReadBmp: Fichier tronque...\n";
const char kCompresse[] = "ReadBmp: Fichier compresse non supporte...\n";
const char kPosition[] = "ReadBmp: Position des pixels invalide...\n";
const char kHorsLimites[] = "Probleme acces pixels hors limites\n";
const char kEcritureToto[] = "WriteBmp: Erreur d'ouverture de fichier...\n";

// A result: the result line and the pause, nothing on standard error, status 0.
void ExpectResult(const ProcessResult& r) {
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Korvane = ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nTraitement effectue.\nAppuyez sur Entree pour continuer"), std::string::npos) << r.out;
}

class HostileInputs : public testing::Test {
 protected:
  // Writes `bytes` into the scratch directory and runs the tool with it as the segmentation, and as the
  // original too unless `original` is given. Any "toto.bmp" of an earlier run is removed first.
  ProcessResult RunOnFile(const std::string& name, const std::string& bytes, const std::string& original = "") {
    const std::string path = scratch_.path() + "/" + name + ".bmp";
    WriteFileBytes(path, bytes);
    std::remove(Toto().c_str());
    return RunTool({original.empty() ? path : original, path, "3"}, "\n", scratch_.path());
  }

  // An original with many grey levels, so that a segmentation read with wrong pixels changes the result.
  std::string RichOriginal() {
    std::vector<uint8_t> grey;
    for (int i = 0; i < korvane_test::kHostileWidth * korvane_test::kHostileHeight; ++i) {
      grey.push_back(static_cast<uint8_t>(37 * i % 251));
    }
    const std::string path = scratch_.path() + "/rich.bmp";
    WriteFileBytes(path, korvane_test::Grey8(korvane_test::kHostileWidth, korvane_test::kHostileHeight, grey).Bytes());
    return path;
  }

  // The base image as original and segmentation with the given window.
  // The many-level original and the base image as its segmentation, with the given window argument.
  ProcessResult RunBase(const std::string& window) {
    const std::string path = scratch_.path() + "/base.bmp";
    WriteFileBytes(path, korvane_test::Grey8(korvane_test::kHostileWidth, korvane_test::kHostileHeight,
                                             korvane_test::HostileBasePixels())
                             .Bytes());
    const std::string original = RichOriginal();
    std::remove(Toto().c_str());
    return RunTool({original, path, window}, "\n", scratch_.path());
  }

  std::string Toto() const { return scratch_.path() + "/toto.bmp"; }

  ScratchDir scratch_;
};

// What the tool answers for each hostile file of the catalogue: a message (status 1) or, for files that hold a
// readable image, "same" (the result of the well-formed file with the same pixels).
const std::map<std::string, std::string>& ExpectedAnswers() {
  static const std::map<std::string, std::string> answers = {
      {"empty", kNonBmp},
      {"one_byte", kNonBmp},
      {"text", kNonBmp},
      {"header_only", kTronque},
      {"header_and_palette", kTronque},
      {"truncated_rows", kTronque},
      {"width_0", kDimensions},
      {"height_0", kDimensions},
      {"width_negative", kDimensions},
      {"height_negative_top_down", "same"},
      {"width_int_max", kTronque},
      {"height_int_max", kTronque},
      {"width_int_min", kDimensions},
      {"height_int_min", kDimensions},
      {"width_and_height_65536", kTronque},
      {"bits_1", kNon8Bits},
      {"bits_4", kNon8Bits},
      {"bits_16", kNon8Bits},
      {"bits_24", kNon8Bits},
      {"bits_32", kNon8Bits},
      {"rle8", kCompresse},
      {"rle4", kNon8Bits},
      {"bitfields_16", kNon8Bits},
      {"bitfields_8", kCompresse},
      {"v4_header", "same"},
      {"v5_header", "same"},
      {"palette_2", "same"},
      {"offbits_past_end", kTronque},
      {"offbits_into_header", kPosition},
      {"offbits_max", kTronque},
      {"info_header_size_max", kPosition},
      {"palette_count_max", "same"},
  };
  return answers;
}

TEST_F(HostileInputs, EveryHostileFileGetsItsAnswer) {
  const std::string rich = RichOriginal();
  for (const korvane_test::HostileFile& file : korvane_test::HostileFiles()) {
    SCOPED_TRACE(file.name);
    const auto expected = ExpectedAnswers().find(file.name);
    ASSERT_NE(expected, ExpectedAnswers().end()) << "no expected answer for " << file.name;
    const ProcessResult r = RunOnFile(file.name, file.bytes);
    if (expected->second == "same") {
      // Read with exactly the pixels of the well-formed file: the same result as original and segmentation,
      // and as the segmentation of an original with many levels.
      ASSERT_FALSE(file.sameAs.empty());
      const ProcessResult reference = RunOnFile(file.name + "_reference", file.sameAs);
      ExpectResult(reference);
      EXPECT_EQ(r.out, reference.out);
      EXPECT_EQ(r.err, reference.err);
      EXPECT_EQ(r.exitStatus, reference.exitStatus);
      const ProcessResult segmentation = RunOnFile(file.name, file.bytes, rich);
      const ProcessResult segmentationReference = RunOnFile(file.name + "_reference", file.sameAs, rich);
      ExpectResult(segmentationReference);
      EXPECT_EQ(segmentation.out, segmentationReference.out);
    } else {
      korvane_test::ExpectRefusal(r, expected->second);
      EXPECT_FALSE(korvane_test::FileExists(Toto())) << "toto.bmp written for a refused file";
    }
  }
}

TEST_F(HostileInputs, HostileFileAsSegmentationOnlyIsRefusedWithTheSameMessage) {
  // The segmentation is read second: a valid original does not hide its faults.
  const std::string original = scratch_.path() + "/original.bmp";
  WriteFileBytes(original, korvane_test::Grey8(8, 8, {7}).Bytes());
  for (const korvane_test::HostileFile& file : korvane_test::HostileFiles()) {
    if (!file.sameAs.empty()) continue;
    SCOPED_TRACE(file.name);
    const std::string path = scratch_.path() + "/" + file.name + ".bmp";
    WriteFileBytes(path, file.bytes);
    korvane_test::ExpectRefusal(RunTool({original, path, "3"}, "", scratch_.path()), ExpectedAnswers().at(file.name));
  }
}

TEST_F(HostileInputs, MissingFileCannotBeOpened) {
  korvane_test::ExpectRefusal(
      RunTool({scratch_.path() + "/absent.bmp", scratch_.path() + "/absent.bmp", "3"}, "", scratch_.path()),
      kOuverture);
}

TEST_F(HostileInputs, DirectoryIsNotAnImage) {
  const std::string dir = scratch_.path() + "/folder.bmp";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  korvane_test::ExpectRefusal(RunTool({dir, dir, "3"}, "", scratch_.path()), kOuverture);
}

TEST_F(HostileInputs, UnreadableFileCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop reading";
  const std::string path = scratch_.path() + "/locked.bmp";
  WriteFileBytes(path, korvane_test::Grey8(4, 4).Bytes());
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  korvane_test::ExpectRefusal(RunTool({path, path, "3"}, "", scratch_.path()), kOuverture);
}

TEST_F(HostileInputs, SegmentationLargerThanTheOriginalIsRefusedBeforeWritingToto) {
  const std::string original = scratch_.path() + "/original.bmp";
  WriteFileBytes(original, korvane_test::Grey8(6, 5, korvane_test::HostileBasePixels()).Bytes());
  for (const auto& size : {std::pair<int, int>{7, 5}, {6, 6}, {7, 6}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    const std::string segmented = scratch_.path() + "/segmented.bmp";
    WriteFileBytes(segmented, korvane_test::Grey8(size.first, size.second, {0, 1}).Bytes());
    korvane_test::ExpectRefusal(RunTool({original, segmented, "3"}, "", scratch_.path()), kHorsLimites);
    EXPECT_FALSE(korvane_test::FileExists(Toto()));
  }
}

// Window sizes the usage text does not allow, and arguments that are not plain numbers.
TEST_F(HostileInputs, WindowSizesOfZeroOrLessAreRefused) {
  for (const char* window : {"0", "-1", "-2", "-2147483648", "abc", "", "-3x"}) {
    SCOPED_TRACE(window);
    korvane_test::ExpectRefusal(RunBase(window), kHorsLimites);
    EXPECT_FALSE(korvane_test::FileExists(Toto()));
  }
}

// The padded 6 x 5 images would need rows of 2^31 bytes: refused with the sizes in 64 bits, nothing written.
// A number beyond int reads as the largest int.
TEST_F(HostileInputs, HugeWindowGetsTheAllocationMessage) {
  korvane_test::ExpectRefusal(RunBase("2147483647"), "Pas assez de memoire pour (2147483652 x 2147483651)\n");
  EXPECT_FALSE(korvane_test::FileExists(Toto()));
  korvane_test::ExpectRefusal(RunBase("2147483646"), "Pas assez de memoire pour (2147483652 x 2147483650)\n");
  korvane_test::ExpectRefusal(RunBase("99999999999"), "Pas assez de memoire pour (2147483652 x 2147483651)\n");
}

TEST_F(HostileInputs, WindowArgumentIsReadLikeAtoi) {
  const ProcessResult three = RunBase("3");
  ExpectResult(three);
  for (const char* same : {"3x", " 3", "+3", "3.9", "03"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(RunBase(same).out, three.out);
  }
}

TEST_F(HostileInputs, EvenWindowSizesAreEvaluated) {
  for (const char* window : {"2", "4", "10"}) {
    SCOPED_TRACE(window);
    ExpectResult(RunBase(window));
    EXPECT_TRUE(korvane_test::FileExists(Toto()));
  }
}

TEST_F(HostileInputs, TotoBeingADirectoryIsReported) {
  ASSERT_EQ(mkdir(Toto().c_str(), 0755), 0);
  WriteFileBytes(Toto() + "/keep", "x");  // a non-empty directory survives the clean-up before each run
  korvane_test::ExpectRefusal(RunBase("3"), kEcritureToto);
}

TEST_F(HostileInputs, ReadOnlyWorkingDirectoryIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: directory permissions do not stop writing";
  const std::string base = scratch_.path() + "/base.bmp";
  WriteFileBytes(base, korvane_test::Grey8(6, 5, korvane_test::HostileBasePixels()).Bytes());
  const std::string locked = scratch_.path() + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  korvane_test::ExpectRefusal(RunTool({base, base, "3"}, "", locked), kEcritureToto);
}

}  // namespace
