// Calls of the core from a program's worker thread: a bad argument is a korvane::Failure that the worker catches,
// with the operation's message, without any failure mode set, and nothing is printed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/contrast/contrast_report.h>
#include <korvane/criteria/contrast/tiled_contrast.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/regions/region_operations.h>
#include <korvane/segmentation/segmentation_operations.h>

namespace {

using korvane::GreyView;

struct BadCall {
  const char* operation;
  std::function<void()> call;
  const char* message;  // the Failure's text
};

// What a worker thread sees: the refusal's message (or "returned"), and whether its failure mode was left alone.
struct WorkerView {
  std::string message = "returned";
  bool modeUntouched = false;
};

WorkerView RunOnWorker(const std::function<void()>& call) {
  return std::async(std::launch::async,
                    [&call] {
                      WorkerView view;
                      try {
                        call();
                      } catch (const korvane::Failure& failure) {
                        view.message = failure.what();
                      }
                      view.modeUntouched =
                          korvane::CurrentFailureMode() == korvane::FailureMode::EndProcess && !korvane::InCoreCall();
                      return view;
                    })
      .get();
}

TEST(CoreCall, AWorkerThreadCatchesEveryOperationsRefusalWithoutSettingAMode) {
  const std::vector<uint8_t> pixels(16, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const GreyView empty{pixels.data(), 0, 4, 4};
  const std::vector<double> features(16, 1.0);
  const std::vector<BadCall> cases = {
      {"Contrast", [&] { korvane::Contrast(image, image, 0); }, "Contrast: window must be at least 1 (got 0)"},
      {"ContrastDetails", [&] { korvane::ContrastDetails(image, empty, 3, {}); },
       "ContrastDetails: the segmentation (0 x 4) has no pixel"},
      {"RegionQuality", [&] { korvane::RegionQuality(image, empty); },
       "RegionQuality: the segmentation (0 x 4) has no pixel"},
      {"LabelOverlap", [&] { korvane::LabelOverlap(empty, image); },
       "LabelOverlap: the label map (0 x 4) has no pixel"},
      {"GlobalCriterion", [&] { korvane::GlobalCriterion(image, image, image, 9, 0); },
       "GlobalCriterion: window 9 is larger than the image (4 x 4); at most 4 is accepted"},
      {"SegmentImageSeries", [&] { korvane::SegmentImageSeries({image}, 0, 3, 90.0, 90.0, {}); },
       "SegmentImageSeries: the image count, the class count and the window must be above 0 (got 1, 0 and 3)"},
      {"RelaxLabels", [&] { korvane::RelaxLabels(std::vector<int>(16, 1), 4, 4, features.data(), 1, {}, 1); },
       "RelaxLabels: the class count must be at least 1 (got 0)"},
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<WorkerView> seen;
  for (const BadCall& c : cases) seen.push_back(RunOnWorker(c.call));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].message, cases[i].message) << cases[i].operation;
    EXPECT_TRUE(seen[i].modeUntouched) << cases[i].operation;
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // The calling thread keeps the original surface's default too.
  EXPECT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
}

// Every refusal of a core function as a program reads it: English, after the name of the call, with the values
// involved. The original's French stays in the surface (Failure::text() and the death tests of each layer).
struct EnglishRefusal {
  const char* name;
  std::function<void()> call;
  korvane::FailureKind kind;
  const char* message;
};

TEST(CoreCall, EveryRefusalIsEnglishAndNamesTheCall) {
  using korvane::FailureKind;
  const std::vector<uint8_t> pixels(64, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const GreyView eight{pixels.data(), 8, 8, 8};
  const GreyView nine{pixels.data(), 9, 7, 9};
  const GreyView wider{pixels.data(), 5, 4, 5};
  const GreyView empty{pixels.data(), 0, 4, 4};
  const std::vector<int16_t> negative = {-1, 0, 0, 0};
  const std::vector<double> features(16, 1.0);
  const std::vector<double> column = {0.0, 1.0};
  korvane::SeriesOptions mean;
  mean.mean = true;
  korvane::SeriesOptions cooccurrence;
  cooccurrence.cooccurrence = true;
  const korvane::LabelRanks ranks = korvane::RankCensus(korvane::LabelCensus{{5}, {16}, {7}});
  const std::vector<EnglishRefusal> cases = {
      {"window 0", [&] { korvane::Contrast(image, image, 0); }, FailureKind::Argument,
       "Contrast: window must be at least 1 (got 0)"},
      {"segmentation larger", [&] { korvane::Contrast(image, wider, 3); }, FailureKind::Argument,
       "Contrast: the segmentation (5 x 4) is larger than the image (4 x 4)"},
      {"empty segmentation", [&] { korvane::ContrastDetails(image, empty, 3, {}); }, FailureKind::Argument,
       "ContrastDetails: the segmentation (0 x 4) has no pixel"},
      {"window too large to hold", [&] { korvane::Contrast(image, image, 2147483647); }, FailureKind::Memory,
       "Contrast: not enough memory for an image plane of 2147483650 rows of 2147483652 bytes"},
      {"region quality of nothing", [&] { korvane::RegionQuality(image, empty); }, FailureKind::Argument,
       "RegionQuality: the segmentation (0 x 4) has no pixel"},
      {"overlap of nothing", [&] { korvane::LabelOverlap(empty, image); }, FailureKind::Argument,
       "LabelOverlap: the label map (0 x 4) has no pixel"},
      {"maps of two sizes", [&] { korvane::PairedLabels(image, wider); }, FailureKind::Argument,
       "PairedLabels: the two maps must have the same size (4 x 4 and 5 x 4)"},
      {"negative label",
       [&] {
         korvane::PairedLabels(korvane::ImageView<int16_t>{negative.data(), 2, 2, 2},
                               korvane::ImageView<int16_t>{negative.data(), 2, 2, 2});
       },
       FailureKind::Argument, "PairedLabels: labels must lie in 0..16777215 (got -1)"},
      {"global window", [&] { korvane::GlobalCriterion(image, image, image, 9, 0); }, FailureKind::Argument,
       "GlobalCriterion: window 9 is larger than the image (4 x 4); at most 4 is accepted"},
      {"absent class", [&] { korvane::IsUniformClass(image, image, 3); }, FailureKind::Argument,
       "IsUniformClass: no pixel of the class image has the class 3"},
      {"run direction", [&] { korvane::RunLengthFeatures(image, 30, 3); }, FailureKind::Argument,
       "RunLengthFeatures: direction must be 0, 45, 90 or 135 (got 30)"},
      {"run length", [&] { korvane::RunLengthFeatures(image, 0, 0); }, FailureKind::Argument,
       "RunLengthFeatures: the longest run length must be at least 1 (got 0)"},
      {"profile window", [&] { korvane::AutocorrelationProfile(image, 0, 0, 0); }, FailureKind::Argument,
       "AutocorrelationProfile: window must be at least 1 (got 0)"},
      {"series classes", [&] { korvane::SegmentImageSeries({eight}, 20, 3, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: the class count must lie in 2..19 (got 20)"},
      {"series even window", [&] { korvane::SegmentImageSeries({eight}, 2, 4, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: window must be odd and at least 1 (got 4)"},
      {"series percentages", [&] { korvane::SegmentImageSeries({eight}, 2, 3, 90, -5, mean); }, FailureKind::Argument,
       "SegmentImageSeries: the percentages b and c must be above 0 (got b = 90, c = -5)"},
      {"series features", [&] { korvane::SegmentImageSeries({eight}, 2, 3, 90, 90, {}); }, FailureKind::Argument,
       "SegmentImageSeries: no feature is chosen; at least one is needed"},
      {"series co-occurrence", [&] { korvane::SegmentImageSeries({eight}, 2, 1, 90, 90, cooccurrence); },
       FailureKind::Argument, "SegmentImageSeries: the co-occurrence feature needs a window of 3 or more (got 1)"},
      {"series window", [&] { korvane::SegmentImageSeries({eight}, 2, 9, 90, 90, mean); }, FailureKind::Argument,
       "SegmentImageSeries: window 9 is larger than the images (8 x 8)"},
      {"series sizes",
       [&] {
         korvane::SegmentImageSeries({eight, nine}, 2, 3, 90, 90, mean);
       },
       FailureKind::Argument, "SegmentImageSeries: image 2 (9 x 7) is not the size of the first (8 x 8)"},
      {"relaxation dimension", [&] { korvane::RelaxLabels(std::vector<int>(16, 1), 4, 4, features.data(), 1, {3}, 1); },
       FailureKind::Argument, "RelaxLabels: the dimension of class 1 must lie in 1..1 (got 3)"},
      {"separability label",
       [&] {
         korvane::ClassSeparability({1, 3}, 2, column.data(), column.data(), 1, {0, 0});
       },
       FailureKind::Argument, "ClassSeparability: the label of item 1 must lie in 1..2 (got 3)"},
      {"neighbours k",
       [&] {
         korvane::ClassifyByNeighbours(column.data(), 2, 1, {1, 2}, column.data(), 2, 2, 0);
       },
       FailureKind::Argument,
       "ClassifyByNeighbours: the class count, the neighbour count and the item count must be at least 1 (got 2, 0 "
       "and 2)"},
      {"census of nothing", [&] { korvane::RankCensus({}); }, FailureKind::Argument,
       "RankCensus: the segmentation has no pixel"},
      {"sums pass",
       [&] {
         korvane::OrderedContrastSums sums(ranks);
         sums.AddColumns(2, nullptr, nullptr, nullptr, nullptr, 0, 1);
       },
       FailureKind::Argument, "OrderedContrastSums::AddColumns: pass must be 0 or 1 (got 2)"},
      {"tile 0", [&] { korvane::EvaluateContrastTiled(nullptr, 4, 4, 3, 0); }, FailureKind::Argument,
       "EvaluateContrastTiled: tile must be at least 1 (got 0)"},
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const EnglishRefusal& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": returned";
    } catch (const korvane::Failure& failure) {
      EXPECT_STREQ(failure.what(), c.message) << c.name;
      EXPECT_EQ(failure.kind(), c.kind) << c.name;
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ----- Every function of the installed headers

struct Refused {
  const char* function;
  std::function<void()> call;  // with an argument the function refuses
};

// How a call made on a std::thread of the program ended: "Failure" (and its kind), "returned", or the type of what
// else left it. A call that ended the process ends this test program.
struct Ending {
  std::string how = "returned";
  korvane::FailureKind kind = korvane::FailureKind::Argument;
  std::string message;
};

Ending OnAThread(const std::function<void()>& call) {
  Ending ending;
  std::thread worker([&] {
    try {
      call();
    } catch (const korvane::Failure& failure) {
      ending.how = "Failure";
      ending.kind = failure.kind();
      ending.message = failure.what();
    } catch (const std::bad_alloc&) {
      ending.how = "std::bad_alloc";
    } catch (const std::exception& e) {
      ending.how = std::string("std::exception: ") + e.what();
    }
  });
  worker.join();
  return ending;
}

// A complete census, ranking and block of a 2 x 2 image of two labels, for the steps of the tiled criterion.
struct TinyImage {
  std::vector<uint8_t> grey = {10, 20, 30, 40};
  std::vector<int64_t> labels = {1, 1, 2, 2};
  korvane::LabelCensus census = korvane::CensusOfBlock(grey.data(), 2, labels.data(), 2, 2, 2);
  korvane::LabelRanks ranks = korvane::RankCensus(census);
  korvane::BlockGeometry block{2, 2, 0, 0, 2, 2, 0, 0, 2, 2};
  std::vector<int32_t> ranksOut = std::vector<int32_t>(4);
  std::vector<uint8_t> internal = std::vector<uint8_t>(4), external = std::vector<uint8_t>(4),
                       interior = std::vector<uint8_t>(4);
  korvane::BlockOutput out{ranksOut.data(), internal.data(), external.data(), interior.data(), 2};
};

// Every function with an English name in an installed header, called on a thread of the program with an argument
// it refuses, throws korvane::Failure there: none ends the program, whatever thread calls it. (The failure channel
// itself, korvane::Fail and korvane::EndProcess, ends the process by design outside a core call; the thread count
// settings, the call contexts and the surface's staged files refuse nothing.)
TEST(CoreCall, EveryInstalledFunctionRefusesWithAFailureOnAProgramsThread) {
  const std::vector<uint8_t> pixels(16, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const GreyView noData{nullptr, 4, 4, 4};
  const std::vector<double> features(16, 1.0);
  const TinyImage tiny;
  korvane::LabelRanks brokenRanks = tiny.ranks;
  brokenRanks.rankOf.pop_back();
  korvane::LabelCensus shortCounts = tiny.census;
  shortCounts.counts.pop_back();
  const korvane::BlockReader reader = [](int, int, int, int, uint8_t*, int64_t*) {};
  const std::vector<Refused> cases = {
      {"Contrast", [&] { korvane::Contrast(image, image, 0); }},
      {"ContrastDetails", [&] { korvane::ContrastDetails(image, image, 0, {}); }},
      {"EvaluateContrast", [&] { korvane::EvaluateContrast(pixels.data(), 4, pixels.data(), 4, 4, 4, 0); }},
      {"EvaluateContrastTiled", [&] { korvane::EvaluateContrastTiled(reader, 4, 4, 3, 0); }},
      {"CensusOfBlock", [&] { korvane::CensusOfBlock(nullptr, 4, tiny.labels.data(), 2, 2, 2); }},
      {"MergeCensus", [&] { korvane::MergeCensus(shortCounts, tiny.census); }},
      {"RankCensus", [&] { korvane::RankCensus(korvane::LabelCensus{}); }},
      {"LabelRanks::RankOf", [&] { tiny.ranks.RankOf(99); }},
      {"HaloFor", [&] { korvane::HaloFor(0); }},
      {"ComputeBlockMaxima",
       [&] {
         korvane::ComputeBlockMaxima(tiny.ranks, tiny.grey.data(), 2, tiny.labels.data(), 2, tiny.block, 0, 1,
                                     tiny.out);
       }},
      {"OrderedContrastSums", [&] { korvane::OrderedContrastSums sums(brokenRanks); }},
      {"OrderedContrastSums::AddColumns",
       [&] {
         korvane::OrderedContrastSums sums(tiny.ranks);
         sums.AddColumns(2, tiny.ranksOut.data(), tiny.internal.data(), tiny.external.data(), tiny.interior.data(), 2,
                         2);
       }},
      {"OrderedContrastSums::Value", [&] { korvane::OrderedContrastSums(tiny.ranks).Value(0); }},
      {"ConnectedRegions", [&] { korvane::ConnectedRegions(noData); }},
      {"RegionQuality",
       [&] {
         korvane::RegionQuality(image, GreyView{pixels.data(), 0, 4, 4});
       }},
      {"LabelOverlap",
       [&] {
         korvane::LabelOverlap(GreyView{pixels.data(), 0, 4, 4}, image);
       }},
      {"PairedLabels",
       [&] {
         korvane::PairedLabels(image, GreyView{pixels.data(), 3, 4, 4});
       }},
      {"RegionInternalContrast", [&] { korvane::RegionInternalContrast(noData, image, 7, 3); }},
      {"RegionMeans", [&] { korvane::RegionMeans(image, noData); }},
      {"CooccurrenceAttributes", [&] { korvane::CooccurrenceAttributes(nullptr, 4); }},
      {"WindowCooccurrence", [&] { korvane::WindowCooccurrence(noData, image, 7, 0, 0, 2, 0, 1); }},
      {"IsUniformClass", [&] { korvane::IsUniformClass(image, image, 3); }},
      {"GlobalCriterion", [&] { korvane::GlobalCriterion(image, image, image, 9, 0); }},
      {"MultiThreshold", [&] { korvane::MultiThreshold(noData, 0); }},
      {"RunLengthFeatures", [&] { korvane::RunLengthFeatures(image, 7, 4); }},
      {"AutocorrelationProfile", [&] { korvane::AutocorrelationProfile(image, 0, 0, 0); }},
      {"SegmentImageSeries", [&] { korvane::SegmentImageSeries({image}, 0, 3, 90.0, 90.0, {}); }},
      {"RelaxLabels", [&] { korvane::RelaxLabels(std::vector<int>(15, 1), 4, 4, features.data(), 1, {1}, 1); }},
      {"ClassSeparability",
       [&] {
         korvane::ClassSeparability({1, 1}, 1, features.data(), features.data(), 1, {0});
       }},
      {"ClassifyByNeighbours",
       [&] {
         korvane::ClassifyByNeighbours(features.data(), 4, 1, {1, 1, 1}, features.data(), 1, 1, 1);
       }},
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<Ending> endings;
  for (const Refused& c : cases) endings.push_back(OnAThread(c.call));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(endings[i].how, "Failure") << cases[i].function;
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// ----- Sizes the core is given

// Arrays whose sizes do not match what the other arguments say, or that hold no data, are refused before they
// are read (AddressSanitizer reported reads past them before): an Argument failure naming the call.
TEST(CoreCall, ArraysOfTheWrongSizeAreRefusedBeforeTheyAreRead) {
  const std::vector<uint8_t> pixels(16, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  const std::vector<double> features(16, 1.0);
  const korvane::LabelCensus whole{{1, 2}, {2, 2}, {20, 40}};
  const korvane::LabelCensus shortCounts{{1, 2, 3}, {2, 2}, {20, 40, 60}};
  struct Case {
    const char* function;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"RelaxLabels", [&] { korvane::RelaxLabels(std::vector<int>(15, 1), 4, 4, features.data(), 1, {1}, 1); },
       "RelaxLabels: labels must hold 16 values (got 15)"},
      {"RelaxLabels", [&] { korvane::RelaxLabels(std::vector<int>(4, 1), 2, 2, nullptr, 8, {1}, 1); },
       "RelaxLabels: features has no data for its 4 x 8 values"},
      {"RelaxLabels",
       [&] {
         korvane::RelaxLabels({1, 2, 1, 3}, 2, 2, features.data(), 1, {1, 1}, 1);
       },
       "RelaxLabels: label 3 is 3, outside 1..2"},
      {"ClassSeparability",
       [&] {
         korvane::ClassSeparability({1, 1, 1}, 1, features.data(), features.data(), 1, {0});
       },
       "ClassSeparability: textured must hold 3 values (got 1)"},
      {"ClassSeparability",
       [&] {
         korvane::ClassSeparability({1, 1}, 2, nullptr, features.data(), 3, {0, 0});
       },
       "ClassSeparability: descriptors has no data for its 2 x 3 values"},
      {"ClassifyByNeighbours",
       [&] {
         korvane::ClassifyByNeighbours(features.data(), 4, 1, {1, 1, 1}, features.data(), 1, 1, 1);
       },
       "ClassifyByNeighbours: itemClasses must hold 4 values (got 3)"},
      {"ClassifyByNeighbours",
       [&] {
         korvane::ClassifyByNeighbours(features.data(), 4, 2, {1, 1, 1, 1}, nullptr, 3, 1, 1);
       },
       "ClassifyByNeighbours: queries has no data for its 3 x 2 values"},
      {"MergeCensus", [&] { korvane::MergeCensus(whole, shortCounts); },
       "MergeCensus: a census needs one count and one largest grey level per value (values 3, counts 2, largest "
       "grey levels 3)"},
      {"Contrast",
       [&] {
         korvane::Contrast(GreyView{nullptr, 4, 4, 4}, image, 3);
       },
       "Contrast: grey has no data for its pixels (4 x 4)"},
      {"Contrast",
       [&] {
         korvane::Contrast(image, GreyView{nullptr, 3, 2, 3}, 3);
       },
       "Contrast: labels has no data for its pixels (3 x 2)"},
      {"ContrastDetails",
       [&] {
         korvane::ContrastDetails(image, GreyView{nullptr, 3, 2, 3}, 3, {});
       },
       "ContrastDetails: labels has no data for its pixels (3 x 2)"},
      {"EvaluateContrast",
       [&] { korvane::EvaluateContrast(pixels.data(), 4, static_cast<const int32_t*>(nullptr), 4, 4, 4, 3); },
       "EvaluateContrast: labels has no data for its pixels (4 x 4)"},
  };
  for (const Case& c : cases) {
    const Ending ending = OnAThread(c.call);
    EXPECT_EQ(ending.how, "Failure") << c.function;
    EXPECT_EQ(ending.kind, korvane::FailureKind::Argument) << c.function;
    EXPECT_EQ(ending.message, c.message) << c.function;
  }
}

// ----- Memory

// The address space this process uses now, in bytes.
uint64_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Runs `call` in a child process whose address space may grow by 64 MiB only; returns how it ended: 0 for a
// korvane::Failure of the Memory kind, 1 for a std::bad_alloc that left the call, 2 for another Failure, 3 for a
// return, 4 for anything else.
int EndingUnderAnAddressSpaceLimit(const std::function<void()>& call) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{AddressSpace() + (uint64_t{64} << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(5);
    try {
      call();
      _exit(3);
    } catch (const korvane::Failure& failure) {
      _exit(failure.kind() == korvane::FailureKind::Memory ? 0 : 2);
    } catch (const std::bad_alloc&) {
      _exit(1);
    } catch (...) {
      _exit(4);
    }
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Memory that cannot be had is a korvane::Failure of the Memory kind, as every other refusal of the core, never a
// std::bad_alloc. The views repeat one row (stride 0), so that large images cost no memory before the call.
TEST(CoreCall, MemoryThatCannotBeHadIsAMemoryFailure) {
#ifdef KORVANE_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const std::vector<uint8_t> row(8192, 3);
  const GreyView huge{row.data(), 8192, 8192, 0};  // 64 MiB of pixels, 256 MiB of int32 labels
  const std::vector<double> matrix(4, 0.25);
  struct Case {
    const char* function;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"ConnectedRegions", [&] { korvane::ConnectedRegions(huge, 1); }},
      {"RegionQuality", [&] { korvane::RegionQuality(huge, huge, 1); }},
      {"MultiThreshold", [&] { korvane::MultiThreshold(huge, 0); }},
      // (WindowCooccurrence reads its window in place and counts into a table of at most 256 x 256 levels: it no
      // longer holds memory that grows with the image.)
      {"AutocorrelationProfile", [&] { korvane::AutocorrelationProfile(huge, 0, 0, INT_MAX - 2); }},
      // The rows of a matrix of 2^30 x 2^30 entries (only its first entries are real: the rows are made first).
      {"CooccurrenceAttributes", [&] { korvane::CooccurrenceAttributes(matrix.data(), 1 << 30); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndingUnderAnAddressSpaceLimit(c.call), 0)
        << c.function << " (1: std::bad_alloc escaped; 2: another Failure; 3: returned)";
  }
}

}  // namespace
