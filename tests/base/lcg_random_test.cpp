#include <gtest/gtest.h>

#include <cstdint>

#include <korvane/base/lcg_random.h>

namespace {

// The generator written out with 64-bit arithmetic reduced by hand, as a reference.
int ReferenceDraw(uint64_t& state) {
  state = (state * 214013u + 2531011u) % 4294967296u;
  return static_cast<int>((state >> 16) & 32767u);
}

TEST(LcgRandom, FirstDrawsFromSeedOne) {
  // state 1 -> 2745024 -> 41 after >> 16; the well-known opening of this generator.
  korvane::SrandLcg(1);
  EXPECT_EQ(korvane::RandLcg(), 41);
  EXPECT_EQ(korvane::RandLcg(), 18467);
  EXPECT_EQ(korvane::RandLcg(), 6334);
}

TEST(LcgRandom, MatchesTheReferenceForManySeeds) {
  for (uint32_t seed : {0u, 1u, 10000u, 123456789u, 4294967295u}) {
    korvane::SrandLcg(seed);
    uint64_t state = seed;
    for (int i = 0; i < 1000; ++i) {
      const int r = korvane::RandLcg();
      ASSERT_EQ(r, ReferenceDraw(state)) << "seed " << seed << " draw " << i;
      ASSERT_GE(r, 0);
      ASSERT_LE(r, korvane::kRandLcgMax);
    }
  }
}

}  // namespace
