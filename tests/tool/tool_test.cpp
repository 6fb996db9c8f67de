// The command-line tool end to end: arguments, console texts, pause, exit statuses, "toto.bmp".
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/test_support.h"

namespace {

using korvane_test::ExamplePath;
using korvane_test::FileExists;
using korvane_test::ProcessResult;
using korvane_test::ReadFileBytes;
using korvane_test::RunTool;
using korvane_test::ScratchDir;
using korvane_test::WriteFileBytes;

using Rows = std::vector<std::vector<int>>;

const char* const kUsage =
    "Mauvais nombre de parametres. La syntaxe correcte est:\n"
    "Korvane <Nom_Image_Originale> <Nom_Image_Segmentee> <Taille_Fenetre_Analyse_Impaire>\n"
    "Les images originales et segmentees doivent etre en format bmp 8bits en niveaux de gris.\n";
const char* const kPause = "Traitement effectue.\nAppuyez sur Entree pour continuer";

void Put(std::string& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An 8-bit grey BMP file as any writer produces it: 54-byte header, 256-entry grey palette, rows bottom-up padded
// to 4 bytes. Written here byte by byte so that the tool is tested against files it did not make itself.
std::string GreyBmp(const Rows& rows, int bitCount = 8) {
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  const int rowLength = (width + 3) / 4 * 4;
  std::string bytes;
  Put(bytes, 19778, 2);
  Put(bytes, 1078 + rowLength * height, 4);
  Put(bytes, 0, 4);
  Put(bytes, 1078, 4);
  Put(bytes, 40, 4);
  Put(bytes, static_cast<uint32_t>(width), 4);
  Put(bytes, static_cast<uint32_t>(height), 4);
  Put(bytes, 1, 2);
  Put(bytes, static_cast<uint64_t>(bitCount), 2);
  Put(bytes, 0, 4);
  Put(bytes, static_cast<uint32_t>(rowLength * height), 4);
  Put(bytes, 2834, 4);
  Put(bytes, 2834, 4);
  Put(bytes, 0, 8);
  for (int i = 0; i < 256; ++i) Put(bytes, static_cast<uint32_t>(i * 0x010101), 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) bytes.push_back(static_cast<char>(rows[y][x]));
    bytes.append(static_cast<size_t>(rowLength - width), '\0');
  }
  return bytes;
}

std::string Absolute(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

// Writes `rows` as an 8-bit BMP in the current (scratch) directory and returns its absolute path.
std::string WriteGrey(const std::string& name, const Rows& rows) {
  WriteFileBytes(name, GreyBmp(rows));
  return Absolute(name);
}

std::string Formatted(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.20g", value);
  return text;
}

// The worked example: two halves of 10 and 50, value 580/441 as the double arithmetic gives it.
struct TwoHalvesFiles {
  std::string original = WriteGrey("original.bmp", Rows(4, {10, 10, 50, 50}));
  std::string segmentation = WriteGrey("segmentation.bmp", Rows(4, {0, 0, 255, 255}));
  static double Value() {
    double left = 0.0;
    double right = 0.0;
    for (int i = 0; i < 4; ++i) {
      left += 40 / 9.0;
      right += 40 / 49.0;
    }
    return (0.0 + 8 * (left / 8) + 8 * (right / 8)) / 16;
  }
};

// ----- Usage

TEST(Tool, WrongNumberOfArgumentsPrintsTheUsageWithoutPausing) {
  const std::vector<std::vector<std::string>> argumentLists = {{}, {"a.bmp", "b.bmp"}, {"a", "b", "3", "4"}, {"x"}};
  for (const auto& args : argumentLists) {
    const ProcessResult result = RunTool(args, "x");
    EXPECT_EQ(result.exitStatus, 0) << args.size();
    EXPECT_EQ(result.out, kUsage) << args.size();
    EXPECT_EQ(result.err, "") << args.size();
  }
}

// ----- Successful runs

TEST(Tool, PrintsTheValueWithTwentyDigitsThenPauses) {
  ScratchDir scratch;
  const TwoHalvesFiles files;
  for (const std::string input : {"", "\n", "x", "abc\n"}) {
    const ProcessResult result = RunTool({files.original, files.segmentation, "3"}, input, scratch.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "Korvane = " + Formatted(TwoHalvesFiles::Value()) + "\n" + kPause);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(Formatted(TwoHalvesFiles::Value()).substr(0, 13), "1.31519274376");
  EXPECT_TRUE(FileExists("toto.bmp"));
}

TEST(Tool, ZeroAndOneHalfPrintShort) {
  ScratchDir scratch;
  // One grey level: 0.
  const std::string flat = WriteGrey("flat.bmp", Rows(3, {4, 4, 4}));
  ProcessResult result = RunTool({flat, flat, "3"}, "", scratch.path());
  EXPECT_EQ(result.out, std::string("Korvane = 0\n") + kPause);
  // Left half of levels 0 and 1 (largest level 1: contributes nothing); right half 50, whose four pixels next to
  // the left half see 49, scaled by 1/49: score 4/8 over half of the image.
  const std::string dark = WriteGrey("dark.bmp", Rows(4, {0, 1, 50, 50}));
  const std::string halves = WriteGrey("halves.bmp", Rows(4, {3, 3, 9, 9}));
  result = RunTool({dark, halves, "3"}, "", scratch.path());
  EXPECT_EQ(result.out, std::string("Korvane = 0.25\n") + kPause);
  // 0.5: a 2 x 1 image of levels 1 and 3, each pixel its own region: the right one scores 2/2 = 1, the left one
  // (largest level 1) nothing.
  const std::string pair = WriteGrey("pair.bmp", Rows(1, {1, 3}));
  const std::string split = WriteGrey("split.bmp", Rows(1, {0, 1}));
  result = RunTool({pair, split, "3"}, "", scratch.path());
  EXPECT_EQ(result.out, std::string("Korvane = 0.5\n") + kPause);
}

TEST(Tool, WritesThePaddedLabelMap) {
  ScratchDir scratch;
  const std::string original = WriteGrey("o.bmp", Rows(3, {100, 100, 100, 100}));
  const std::string segmentation = WriteGrey("s.bmp", {{7, 7, 2, 9}, {7, 7, 2, 9}, {7, 7, 2, 2}});
  const ProcessResult result = RunTool({original, segmentation, "3"}, "", scratch.path());
  ASSERT_EQ(result.exitStatus, 0);
  const std::string map = ReadFileBytes("toto.bmp");
  ASSERT_EQ(map.size(), 54u + 5 * 20);
  // Width 6, height 5, 24 bits; the top padded row is the last file row and is all label 0 with pad bytes '0'.
  EXPECT_EQ(map.substr(18, 4), std::string("\x06\0\0\0", 4));
  EXPECT_EQ(map.substr(22, 4), std::string("\x05\0\0\0", 4));
  EXPECT_EQ(map.substr(28, 2), std::string("\x18\0", 2));
  // Row y = 1 of the picture (file row 3): labels 0 0 0 1 2 0, then "00".
  const std::string row = map.substr(54 + 3 * 20, 20);
  EXPECT_EQ(row, std::string("\0\0\0\0\0\0\0\0\0\x01\0\0\x02\0\0\0\0\0"
                             "00",
                             20));
}

TEST(Tool, WindowArgumentIsReadLikeAtoi) {
  ScratchDir scratch;
  const TwoHalvesFiles files;
  const std::string expected = "Korvane = " + Formatted(TwoHalvesFiles::Value()) + "\n" + kPause;
  for (const char* w : {"3", " 3", "+3", "3abc", "3.9", "03"}) {
    const ProcessResult result = RunTool({files.original, files.segmentation, w}, "", scratch.path());
    EXPECT_EQ(result.exitStatus, 0) << w;
    EXPECT_EQ(result.out, expected) << w;
  }
}

// ----- Failures: message on standard error, nothing on standard output, status 1

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "{O}" and "{S}" stand for the valid original and segmentation
  const char* err;
  bool labelMapWritten;
};

TEST(Tool, FailuresEndWithTheirMessageAndStatusOne) {
  ScratchDir scratch;
  const TwoHalvesFiles files;
  WriteGrey("small.bmp", Rows(3, {1, 2, 3}));
  WriteGrey("tall.bmp", Rows(5, {1, 2, 3, 4}));
  WriteGrey("wide.bmp", Rows(4, {1, 2, 3, 4, 5}));
  WriteFileBytes("text.bmp", "Ceci n'est pas une image.\n");
  WriteFileBytes("colour.bmp", GreyBmp(Rows(4, {1, 2, 3, 4}), 24));
  std::string compressed = GreyBmp(Rows(4, {1, 2, 3, 4}));
  compressed[30] = 1;  // biCompression: 8-bit run-length encoding
  WriteFileBytes("compressed.bmp", compressed);
  const std::string whole = GreyBmp(Rows(4, {1, 2, 3, 4}));
  WriteFileBytes("truncated.bmp", whole.substr(0, whole.size() - 3));
  std::string flat = GreyBmp(Rows(4, {1, 2, 3, 4}));
  flat[22] = 0;  // biHeight 0
  WriteFileBytes("zero-height.bmp", flat);
  const char* const range = "Probleme acces pixels hors limites\n";
  const std::vector<FailureCase> cases = {
      {"missing original", {"missing.bmp", "{S}", "3"}, "ReadBmp: Erreur d'ouverture de fichier...\n", false},
      {"missing segmentation", {"{O}", "missing.bmp", "3"}, "ReadBmp: Erreur d'ouverture de fichier...\n", false},
      {"text file", {"text.bmp", "{S}", "3"}, "ReadBmp: Fichier non bmp...\n", false},
      {"24-bit segmentation", {"{O}", "colour.bmp", "3"}, "ReadBmp: Fichier non 8bits...\n", false},
      {"compressed original", {"compressed.bmp", "{S}", "3"}, "ReadBmp: Fichier compresse non supporte...\n", false},
      {"truncated segmentation", {"{O}", "truncated.bmp", "3"}, "ReadBmp: Fichier tronque...\n", false},
      {"segmentation of height 0",
       {"{O}", "zero-height.bmp", "3"},
       "ReadBmp: Dimensions de l'image invalides...\n",
       false},
      {"original smaller", {"small.bmp", "{S}", "3"}, range, false},
      {"segmentation wider", {"{O}", "wide.bmp", "3"}, range, false},
      {"segmentation taller", {"{O}", "tall.bmp", "3"}, range, false},
      {"window 0", {"{O}", "{S}", "0"}, range, false},
      {"window not a number", {"{O}", "{S}", "abc"}, range, false},
      {"negative window", {"{O}", "{S}", "-3"}, range, false},
      {"very negative window", {"{O}", "{S}", "-2147483648"}, range, false},
      {"window of int max",
       {"{O}", "{S}", "2147483647"},
       "Pas assez de memoire pour (2147483652 x 2147483650)\n",
       false},
      {"window beyond int",
       {"{O}", "{S}", "99999999999"},
       "Pas assez de memoire pour (2147483652 x 2147483650)\n",
       false},
      {"label map beyond 4 GiB", {"{O}", "{S}", "40000"}, "Pas assez de memoire pour (40004 x 40003)\n", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (size_t i = 0; i < c.args.size(); ++i) {
      const std::string& a = c.args[i];
      args.push_back(a == "{O}" ? files.original : a == "{S}" ? files.segmentation : i < 2 ? Absolute(a) : a);
    }
    std::filesystem::remove("toto.bmp");
    const ProcessResult result = RunTool(args, "x", scratch.path());
    korvane_test::ExpectRefusal(result, c.err);
    EXPECT_EQ(FileExists("toto.bmp"), c.labelMapWritten);
  }
}

TEST(Tool, LabelMapThatCannotBeCreated) {
  ScratchDir scratch;
  const TwoHalvesFiles files;
  ASSERT_TRUE(std::filesystem::create_directory("toto.bmp"));
  const ProcessResult result = RunTool({files.original, files.segmentation, "3"}, "", scratch.path());
  korvane_test::ExpectRefusal(result, "WriteBmp: Erreur d'ouverture de fichier...\n");
}

// A disk that fills up while "toto.bmp" is written (here a file size limit): a failure of writing that names the
// file, and the older "toto.bmp" keeps its bytes; nothing else is left in the directory.
TEST(Tool, LabelMapThatCannotBeWrittenWhole) {
  ScratchDir scratch;
  WriteFileBytes("toto.bmp", "old");
  ProcessResult result;
  {
    const korvane_test::FileSizeLimit limit(100000);  // the map of camera.bmp with window 7 takes 806062 bytes
    result = RunTool({ExamplePath("camera.bmp"), ExamplePath("camera_otsu2.bmp"), "7"}, "\n", scratch.path());
  }
  korvane_test::ExpectRefusal(
      result, "WriteBmp: Erreur d'ecriture du fichier \"toto.bmp\" (" + std::string(std::strerror(EFBIG)) + ")...\n");
  EXPECT_EQ(ReadFileBytes("toto.bmp"), "old");
  EXPECT_EQ(korvane_test::DirectoryNames(), std::vector<std::string>{"toto.bmp"});
}

// "toto.bmp" replaces an older file whole, follows a symbolic link to the file it names (the link stays) and keeps
// the permissions of the file it replaces.
TEST(Tool, LabelMapReplacesTheFileItNames) {
  ScratchDir scratch;
  const std::vector<std::string> args = {ExamplePath("camera.bmp"), ExamplePath("camera_otsu2.bmp"), "7"};
  ASSERT_EQ(RunTool(args, "\n", scratch.path()).exitStatus, 0);
  const std::string map = ReadFileBytes("toto.bmp");
  ASSERT_EQ(map.size(), 806062u);
  std::filesystem::create_directory("maps");
  std::filesystem::rename("toto.bmp", "maps/camera.bmp");
  WriteFileBytes("maps/camera.bmp", "old");
  std::filesystem::permissions("maps/camera.bmp", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::others_read);
  std::filesystem::create_symlink("maps/camera.bmp", "toto.bmp");
  ASSERT_EQ(RunTool(args, "\n", scratch.path()).exitStatus, 0);
  EXPECT_TRUE(std::filesystem::is_symlink("toto.bmp"));
  EXPECT_EQ(ReadFileBytes("maps/camera.bmp"), map);
  EXPECT_EQ(std::filesystem::status("maps/camera.bmp").permissions(), std::filesystem::perms::owner_read |
                                                                          std::filesystem::perms::owner_write |
                                                                          std::filesystem::perms::others_read);
  EXPECT_EQ(korvane_test::DirectoryNames(), (std::vector<std::string>{"maps", "toto.bmp"}));
  EXPECT_EQ(korvane_test::DirectoryNames("maps"), std::vector<std::string>{"camera.bmp"});
}

// ----- The bundled sample images: exact printed values (checked against the independent reference of
// tests/criteria/contrast, DISABLED_MatchesTheReferenceOnAllBundledSamples)

struct SampleCase {
  const char* original;
  const char* segmentation;
  const char* window;
  const char* printed;
};

TEST(Tool, BundledSamplesPrintTheirRecordedValues) {
  ScratchDir scratch;
  const std::vector<SampleCase> cases = {
      {"camera.bmp", "camera_otsu2.bmp", "7", "0.69622243445262688155"},
      {"coins.bmp", "coins_otsu2.bmp", "7", "0.6315324140188348645"},
      {"coins.bmp", "coins_slic.bmp", "3", "0.50952631674647308468"},
      {"cell.bmp", "cell_otsu4.bmp", "4", "0.56540169341009349768"},
      {"brick.bmp", "brick_slic.bmp", "7", "0.50081141172555798668"},
      {"grass.bmp", "grass_otsu4.bmp", "3", "0.65208259128729073595"},
      {"gravel.bmp", "gravel_slic.bmp", "3", "0.076429545974497026251"},
      {"mosaic.bmp", "mosaic_truth.bmp", "7", "0.44168712719768832287"},
      {"series1.bmp", "series2.bmp", "3", "0.95077064507422015538"},
      {"camera.bmp", "camera_slic.bmp", "1", "0"},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(std::string(c.segmentation) + " w=" + c.window);
    const ProcessResult result =
        RunTool({ExamplePath(c.original), ExamplePath(c.segmentation), c.window}, "", scratch.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, std::string("Korvane = ") + c.printed + "\n" + kPause);
  }
}

}  // namespace
