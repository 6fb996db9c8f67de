/*
 * Checks the 48-bit state step NextLcg48State against a direct 64-bit multiply-add, on chosen edge
 * states and on 100000 random ones. It then checks three known successors of a fixed state, the
 * first draws of a fresh process, and the [0, 1) range of Tirage_Uniforme. Pack and Unpack convert
 * between the three 16-bit parts, x0 lowest, and one integer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include <korvane/numeric/uniform_random.h>

namespace {

constexpr std::uint64_t kMask48 = (std::uint64_t{1} << 48) - 1;

std::uint64_t Pack(korvane::Lcg48State s) { return (std::uint64_t{s.x2} << 32) | (std::uint64_t{s.x1} << 16) | s.x0; }

korvane::Lcg48State Unpack(std::uint64_t x) {
  return {static_cast<std::uint32_t>(x & 0xFFFF), static_cast<std::uint32_t>((x >> 16) & 0xFFFF),
          static_cast<std::uint32_t>((x >> 32) & 0xFFFF)};
}

// The 64-bit product wraps modulo 2^64, and since 2^48 divides 2^64 the mask still gives the exact
// result modulo 2^48.
std::uint64_t Reference(std::uint64_t x) { return (0x5DEECE66Dull * x + 0xB) & kMask48; }

TEST(UniformGenerator, PiecewiseStepAgreesWithTheFullProduct) {
  // The states include all-zero, all-ones, a single 16-bit part set, and the values either side of
  // the top bit.
  const std::uint64_t states[] = {
      0, 1, 0xFFFF, 0xFFFF0000, 0xFFFF00000000, kMask48, 0x1234ABCD330E, 0x8000000000, 0x7FFFFFFFFFFF, 0xFFFFFFFF0000};
  for (std::uint64_t x : states) EXPECT_EQ(Pack(korvane::NextLcg48State(Unpack(x))), Reference(x)) << std::hex << x;
  std::mt19937_64 rng(48);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t x = rng() & kMask48;
    ASSERT_EQ(Pack(korvane::NextLcg48State(Unpack(x))), Reference(x)) << std::hex << x;
  }
}

TEST(UniformGenerator, StatedStatesFollowTheInitialOne) {
  korvane::Lcg48State s = Unpack(0x1234ABCD330E);
  s = korvane::NextLcg48State(s);
  EXPECT_EQ(Pack(s), 0x657EB7255101u);
  s = korvane::NextLcg48State(s);
  EXPECT_EQ(Pack(s), 0xD72A0C966378u);
  s = korvane::NextLcg48State(s);
  EXPECT_EQ(Pack(s), 0x5A743C062A23u);
}

// The process-wide state must be fresh: the check runs in a newly started copy of this program.
TEST(UniformGeneratorDeathTest, FirstThreeValuesOfAProcess) {
  // The style is saved and restored so that later death tests keep their own setting.
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = Tirage_Uniforme() == 0.39646477376027534 && Tirage_Uniforme() == 0.8404853694114252 &&
                        Tirage_Uniforme() == 0.3533360972452435;
        std::exit(ok ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

// Every draw must lie in [0, 1); 1.0 itself is excluded.
TEST(UniformGenerator, ValuesStayInTheUnitInterval) {
  for (int i = 0; i < 10000; ++i) {
    const double u = Tirage_Uniforme();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  Etape_Generateur();
}

}  // namespace
