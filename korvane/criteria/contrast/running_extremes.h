// Running maximum and minimum of bytes along a line, over windows of any length.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// Windows up to this length are scanned cell by cell (a loop the compiler vectorises); longer ones use the
// block decomposition below, whose cost does not depend on the length.
inline constexpr int kDirectWindowLimit = 24;

// Running maximum and minimum along one line: outMax[i] and outMin[i] are the max and min of in[] over
// [i - left, i + right] clipped to [0, n - 1]. Keeps its scratch between calls.
class SlidingMaxMin {
 public:
  void Run(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin);

 private:
  static void Direct(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin);
  void Blocks(const uint8_t* in, int n, int left, int right, uint8_t* outMax, uint8_t* outMin);

  std::vector<uint8_t> preMax_, preMin_, sufMax_, sufMin_;
};

}  // namespace korvane
