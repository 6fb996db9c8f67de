#include <korvane/base/lcg_random.h>

namespace korvane {
namespace {

uint32_t g_state = 1;

}  // namespace

void SrandLcg(uint32_t seed) { g_state = seed; }

int RandLcg() {
  // Unsigned arithmetic wraps modulo 2^32 as the generator requires.
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 32767u);
}

}  // namespace korvane
