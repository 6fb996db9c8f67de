// Every file of the BMP Suite (good, questionable, bad and other files as real programs write them) run through
// the tool as original and segmentation with window 3. Each gets a result or one clear message with status 1;
// no file crashes the tool, and the 8-bit good files of the suite's usual picture give exactly the result of
// g/pal8.bmp (same pixels read) or are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using korvane_test::ProcessResult;

// The tool's answer in one word: "result" (status 0, result line, nothing on standard error) or the message
// it printed (status 1, nothing on standard output). Anything else is described as such and fails the test.
std::string Answer(const ProcessResult& r) {
  // rfind from position 0 only tests that the output starts with the result prefix.
  if (r.exitStatus == 0 && r.err.empty() && r.out.rfind("Korvane = ", 0) == 0) return "result";
  // Exactly one newline, and it ends the text: a single message line; the count of 1 also makes
  // back() valid on a non-empty string.
  if (r.exitStatus == 1 && r.out.empty() && std::count(r.err.begin(), r.err.end(), '\n') == 1 && r.err.back() == '\n') {
    // The newline is dropped, so "ReadBmp: Fichier non 8bits...\n" compares equal to kNon8Bits.
    return r.err.substr(0, r.err.size() - 1);
  }
  // Everything the tool wrote goes into the text, so a failed comparison shows it in full.
  return "unexpected: status " + std::to_string(r.exitStatus) + ", stdout [" + r.out + "], stderr [" + r.err + "]";
}

std::vector<std::string> FilesOf(const std::string& folder) {
  // Only .bmp names are kept, sorted so the files run and fail in a fixed order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(korvane_test::TestDataPath("bmpsuite/" + folder))) {
    if (entry.path().extension() == ".bmp") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ProcessResult RunOnSuiteFile(const std::string& folder, const std::string& name) {
  // Each run gets its own scratch directory, passed as the tool's working directory, so anything
  // it writes there goes with it.
  korvane_test::ScratchDir scratch;
  const std::string path = korvane_test::TestDataPath("bmpsuite/" + folder + "/" + name);
  // The same file serves as original and segmentation with window 3; the newline is the tool's
  // input.
  return korvane_test::RunTool({path, path, "3"}, "\n", scratch.path());
}

// These messages lack the trailing newline because Answer strips it before comparing.
const char kNonBmp[] = "ReadBmp: Fichier non bmp...";
const char kNon8Bits[] = "ReadBmp: Fichier non 8bits...";
const char kCompresse[] = "ReadBmp: Fichier compresse non supporte...";
const char kEntete[] = "ReadBmp: En-tete non supporte...";
const char kPosition[] = "ReadBmp: Position des pixels invalide...";

// The answer for every file, folder by folder (the README's table lists the same).
const std::map<std::string, std::map<std::string, std::string>>& ExpectedAnswers() {
  // The function-local static builds the table once, on the first call.
  static const std::map<std::string, std::map<std::string, std::string>> answers = {
      {"g", {{"pal1.bmp", kNon8Bits},         {"pal1bg.bmp", kNon8Bits},       {"pal1wb.bmp", kNon8Bits},
             {"pal4.bmp", kNon8Bits},         {"pal4gs.bmp", kNon8Bits},       {"pal4rle.bmp", kNon8Bits},
             {"pal8-0.bmp", "result"},        {"pal8.bmp", "result"},          {"pal8gs.bmp", "result"},
             {"pal8nonsquare.bmp", "result"}, {"pal8os2.bmp", "result"},       {"pal8rle.bmp", kCompresse},
             {"pal8topdown.bmp", "result"},   {"pal8v4.bmp", "result"},        {"pal8v5.bmp", "result"},
             {"pal8w124.bmp", "result"},      {"pal8w125.bmp", "result"},      {"pal8w126.bmp", "result"},
             {"rgb16-565.bmp", kNon8Bits},    {"rgb16-565pal.bmp", kNon8Bits}, {"rgb16.bmp", kNon8Bits},
             {"rgb16bfdef.bmp", kNon8Bits},   {"rgb24.bmp", kNon8Bits},        {"rgb24pal.bmp", kNon8Bits},
             {"rgb32.bmp", kNon8Bits},        {"rgb32bf.bmp", kNon8Bits},      {"rgb32bfdef.bmp", kNon8Bits}}},
      {"q", {{"pal1huffmsb.bmp", kNon8Bits},    {"pal1p1.bmp", kNon8Bits},        {"pal2.bmp", kNon8Bits},
             {"pal2color.bmp", kNon8Bits},      {"pal4rlecut.bmp", kNon8Bits},    {"pal4rletrns.bmp", kNon8Bits},
             {"pal8offs.bmp", "result"},        {"pal8os2-hs.bmp", "result"},     {"pal8os2-sz.bmp", "result"},
             {"pal8os2sp.bmp", "result"},       {"pal8os2v2-16.bmp", kEntete},    {"pal8os2v2-40sz.bmp", "result"},
             {"pal8os2v2-sz.bmp", "result"},    {"pal8os2v2.bmp", "result"},      {"pal8oversizepal.bmp", "result"},
             {"pal8rlecut.bmp", kCompresse},    {"pal8rletrns.bmp", kCompresse},  {"rgb16-231.bmp", kNon8Bits},
             {"rgb16-3103.bmp", kNon8Bits},     {"rgb16faketrns.bmp", kNon8Bits}, {"rgb24jpeg.bmp", kNon8Bits},
             {"rgb24largepal.bmp", kNon8Bits},  {"rgb24lprof.bmp", kNon8Bits},    {"rgb24png.bmp", kNon8Bits},
             {"rgb24prof.bmp", kNon8Bits},      {"rgb24prof2.bmp", kNon8Bits},    {"rgb24rle24.bmp", kNon8Bits},
             {"rgb32-111110.bmp", kNon8Bits},   {"rgb32-7187.bmp", kNon8Bits},    {"rgb32-xbgr.bmp", kNon8Bits},
             {"rgb32fakealpha.bmp", kNon8Bits}, {"rgb32h52.bmp", kNon8Bits},      {"rgba16-1924.bmp", kNon8Bits},
             {"rgba16-4444.bmp", kNon8Bits},    {"rgba16-5551.bmp", kNon8Bits},   {"rgba32-1.bmp", kNon8Bits},
             {"rgba32-1010102.bmp", kNon8Bits}, {"rgba32-2.bmp", kNon8Bits},      {"rgba32-61754.bmp", kNon8Bits},
             {"rgba32-81284.bmp", kNon8Bits},   {"rgba32abf.bmp", kNon8Bits},     {"rgba32h56.bmp", kNon8Bits},
             {"rgba64.bmp", kNon8Bits}}},
      {"b", {{"badbitcount.bmp", kNon8Bits},    {"badbitssize.bmp", kNon8Bits}, {"baddens1.bmp", kNon8Bits},
             {"baddens2.bmp", kNon8Bits},       {"badfilesize.bmp", kNon8Bits}, {"badheadersize.bmp", kNon8Bits},
             {"badpalettesize.bmp", kPosition}, {"badplanes.bmp", kNon8Bits},   {"badrle.bmp", kCompresse},
             {"badrle4.bmp", kNon8Bits},        {"badrle4bis.bmp", kNon8Bits},  {"badrle4ter.bmp", kNon8Bits},
             {"badrlebis.bmp", kCompresse},     {"badrleter.bmp", kCompresse},  {"badwidth.bmp", kNon8Bits},
             {"pal8badindex.bmp", "result"},    {"reallybig.bmp", kNon8Bits},   {"rgb16-880.bmp", kNon8Bits},
             {"rletopdown.bmp", kCompresse},    {"shortfile.bmp", kNon8Bits}}},
      {"x", {{"ba-bm.bmp", kNonBmp}}},
  };
  return answers;
}

// The parameter is the name of a bmpsuite folder.
class BmpSuiteFolder : public testing::TestWithParam<std::string> {};

TEST_P(BmpSuiteFolder, EveryFileGetsItsAnswer) {
  const std::string folder = GetParam();
  const auto& expected = ExpectedAnswers().at(folder);
  const std::vector<std::string> files = FilesOf(folder);
  // An empty or absent folder would otherwise pass with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const std::string& name : files) {
    SCOPED_TRACE(folder + "/" + name);
    // The lookup happens before the run but is asserted after it, so a file missing from the table
    // still reports what the tool said.
    const auto it = expected.find(name);
    const std::string answer = Answer(RunOnSuiteFile(folder, name));
    ASSERT_NE(it, expected.end()) << "no expected answer; the tool says: " << answer;
    EXPECT_EQ(answer, it->second);
  }
  // Each file was found in the table and names are unique, so equal sizes mean the table names no
  // file the folder lacks.
  EXPECT_EQ(files.size(), expected.size()) << "a file of the table is missing from the folder";
}

// One test per folder: good, questionable, bad and other files.
INSTANTIATE_TEST_SUITE_P(BmpSuite, BmpSuiteFolder, testing::Values("g", "q", "b", "x"));

TEST(BmpSuite, GoodEightBitFilesOfTheUsualPictureReadAsPal8) {
  const ProcessResult reference = RunOnSuiteFile("g", "pal8.bmp");
  ASSERT_EQ(Answer(reference), "result");
  // Files answering with a message, such as pal8rle.bmp with its compression refusal, skip the
  // comparison; only files that give a result must match.
  for (const char* name : {"pal8-0.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp"}) {
    SCOPED_TRACE(name);
    const ProcessResult r = RunOnSuiteFile("g", name);
    if (Answer(r) == "result") {
      // The whole standard output is compared, so the value must agree to all twenty printed
      // digits.
      EXPECT_EQ(r.out, reference.out);
    }
  }
}

}  // namespace
