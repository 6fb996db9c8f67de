#include <korvane/numeric/uniform_random.h>

namespace {

constexpr std::uint64_t kMask16 = 0xFFFF;

// The multiplier 0x5DEECE66D and the addend, in 16-bit parts.
constexpr std::uint64_t kA0 = 0xE66D;
constexpr std::uint64_t kA1 = 0xDEEC;
constexpr std::uint64_t kA2 = 0x0005;
constexpr std::uint64_t kC = 0xB;

korvane::Lcg48State g_state = {0x330E, 0xABCD, 0x1234};

}  // namespace

namespace korvane {

Lcg48State NextLcg48State(Lcg48State state) {
  const std::uint64_t x0 = state.x0 & kMask16;
  const std::uint64_t x1 = state.x1 & kMask16;
  const std::uint64_t x2 = state.x2 & kMask16;
  // Schoolbook product, column by column; each column sum fits easily in 64 bits.
  const std::uint64_t low = kA0 * x0 + kC;
  const std::uint64_t middle = kA0 * x1 + kA1 * x0 + (low >> 16);
  const std::uint64_t high = kA0 * x2 + kA1 * x1 + kA2 * x0 + (middle >> 16);
  return {static_cast<std::uint32_t>(low & kMask16), static_cast<std::uint32_t>(middle & kMask16),
          static_cast<std::uint32_t>(high & kMask16)};
}

}  // namespace korvane

void Etape_Generateur() { g_state = korvane::NextLcg48State(g_state); }

double Tirage_Uniforme() {
  Etape_Generateur();
  return ((g_state.x0 / 65536.0 + g_state.x1) / 65536.0 + g_state.x2) / 65536.0;
}
