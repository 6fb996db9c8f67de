// Sizes announced by a file are never trusted into an allocation: a header that promises far more pixels than
// the file holds is refused before anything of that size is allocated. The tool runs under an address-space
// limit well below the announced size, so an early allocation would end in the allocation message instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/exit_guard.h"
#include "support/test_support.h"

namespace {

using korvane_test::ProcessResult;

// Runs the tool under a limit of `kilobytes` of address space.
ProcessResult RunToolLimited(long kilobytes, const std::string& a, const std::string& b, const std::string& w,
                             const std::string& dir) {
  const std::string script = "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$1\" \"$2\" \"$3\"";
  return korvane_test::RunProcess("/bin/sh", {"-c", script, KORVANE_TOOL_PATH, a, b, w}, "\n", dir);
}

TEST(ResourceLimits, AnnouncedSizeBeyondTheFileIsRefusedBeforeAllocation) {
#ifdef KORVANE_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  korvane_test::ScratchDir scratch;
  // 20000 x 20000 announced (400 MB of pixels), one row present; the tool may use 64 MiB.
  korvane_test::CraftedBmp file = korvane_test::Grey8(20000, 1, {1, 2, 3});
  file.header.biHeight = 20000;
  const std::string path = scratch.path() + "/liar.bmp";
  file.Write(path);
  const ProcessResult r = RunToolLimited(64 * 1024, path, path, "3", scratch.path());
  korvane_test::ExpectRefusal(r, "ReadBmp: Fichier tronque...\n");
}

TEST(ResourceLimits, TheLimitItselfLeavesRoomForAnOrdinaryEvaluation) {
#ifdef KORVANE_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  // Guards the test above: under the same limit a real evaluation still succeeds, so the refusal is the reader's.
  korvane_test::ScratchDir scratch;
  const ProcessResult r = RunToolLimited(64 * 1024, korvane_test::ExamplePath("coins.bmp"),
                                         korvane_test::ExamplePath("coins_otsu2.bmp"), "3", scratch.path());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Korvane = ", 0), 0u);
}

// Memory that runs out while the regions are measured, after the label map was written: the evaluation is
// refused and "toto.bmp" is not replaced (the map goes to a temporary file, put in place only with the value).
// Under the limit, two 6000 x 6000 images leave room to read both (about 90 MB with the program) and fail in the
// analysis (which needs about 80 MB more).
TEST(ResourceLimits, MemoryThatRunsOutDuringTheAnalysisLeavesTheLabelMapAsItWas) {
#ifdef KORVANE_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  korvane_test::ScratchDir scratch;
  const int side = 6000;
  std::vector<uint8_t> halves(side, 0);
  std::fill(halves.begin() + side / 2, halves.end(), 1);
  korvane_test::Grey8(side, side, halves).Write(scratch.path() + "/segmentation.bmp");
  std::vector<uint8_t> ramp(side + 1);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7);
  korvane_test::Grey8(side, side, ramp).Write(scratch.path() + "/original.bmp");
  const std::string original = scratch.path() + "/original.bmp";
  const std::string segmentation = scratch.path() + "/segmentation.bmp";
  for (const bool previous : {false, true}) {
    SCOPED_TRACE(previous ? "an older toto.bmp" : "no toto.bmp");
    if (previous) korvane_test::WriteFileBytes("toto.bmp", "old");
    const ProcessResult r = RunToolLimited(120000, original, segmentation, "7", scratch.path());
    korvane_test::ExpectRefusal(r, "Pas assez de memoire pour (6008 x 6006)\n");
    const std::vector<std::string> expected =
        previous ? std::vector<std::string>{"original.bmp", "segmentation.bmp", "toto.bmp"}
                 : std::vector<std::string>{"original.bmp", "segmentation.bmp"};
    EXPECT_EQ(korvane_test::DirectoryNames(), expected);
    if (previous) {
      EXPECT_EQ(korvane_test::ReadFileBytes("toto.bmp"), "old");
    }
  }
}

}  // namespace
