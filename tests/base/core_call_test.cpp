// Calls of the core from a program's worker thread: a bad argument is a korvane::Failure that the worker catches,
// with the operation's message, without any failure mode set, and nothing is printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/failure.h>
#include <korvane/criteria/contrast/contrast.h>
#include <korvane/criteria/global/global_operations.h>
#include <korvane/criteria/regions/region_operations.h>
#include <korvane/segmentation/segmentation_operations.h>

namespace {

using korvane::GreyView;

// One operation that must be refused: its name, used only to label failed expectations, a call
// with one bad argument, and the exact what() expected from the worker.
struct BadCall {
  const char* operation;
  std::function<void()> call;
  const char* message;  // the Failure's text
};

// What a worker thread sees: the refusal's message (or "returned"), and whether its failure mode was left alone.
struct WorkerView {
  // Left as "returned" when the call comes back without throwing, so a missing refusal shows up as
  // a message mismatch.
  std::string message = "returned";
  bool modeUntouched = false;
};

WorkerView RunOnWorker(const std::function<void()>& call) {
  // launch::async forces a new thread for each call; get() waits for it and hands back its view,
  // and an exception other than Failure would be rethrown here by get().
  return std::async(std::launch::async,
                    [&call] {
                      WorkerView view;
                      try {
                        call();
                      } catch (const korvane::Failure& failure) {
                        view.message = failure.what();
                      }
                      // Checked after the catch: the worker still has the EndProcess default and
                      // is no longer inside a core call, so the refused operation left no scope
                      // behind.
                      view.modeUntouched =
                          korvane::CurrentFailureMode() == korvane::FailureMode::EndProcess && !korvane::InCoreCall();
                      return view;
                    })
      .get();
}

TEST(CoreCall, AWorkerThreadCatchesEveryOperationsRefusalWithoutSettingAMode) {
  const std::vector<uint8_t> pixels(16, 7);
  const GreyView image{pixels.data(), 4, 4, 4};
  // Same pixels as image with a first size of 0, which the messages report as a 0 x 4 map with no
  // pixel.
  const GreyView empty{pixels.data(), 0, 4, 4};
  const std::vector<double> features(16, 1.0);
  // Each case breaks one argument: a window of 0, an empty segmentation or label map, a window of
  // 9 on a 4 x 4 image, or a class count of 0.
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
  // Both standard streams are captured around every call, so any text a refusal printed would
  // appear in out or err.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<WorkerView> seen;
  // The calls run one after another, each on its own fresh thread.
  for (const BadCall& c : cases) seen.push_back(RunOnWorker(c.call));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // seen and cases are parallel, by index.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(seen[i].message, cases[i].message) << cases[i].operation;
    EXPECT_TRUE(seen[i].modeUntouched) << cases[i].operation;
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // The calling thread keeps the original surface's default too.
  EXPECT_EQ(korvane::CurrentFailureMode(), korvane::FailureMode::EndProcess);
}

}  // namespace
