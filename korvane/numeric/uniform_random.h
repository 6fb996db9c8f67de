// The library's own uniform generator: the 48-bit linear congruential generator x <- (a . x + c) mod 2^48 with
// a = 0x5DEECE66D and c = 0xB, started at x = 0x1234ABCD330E in every run and never reseeded. One process-wide
// state, unprotected: one thread only.
#pragma once

#include <cstdint>

// Advances the process-wide state by one step.
void Etape_Generateur();

// Advances the state and returns x / 2^48, in [0, 1). The first three values of a run are
// 0.39646477376027534, 0.8404853694114252 and 0.3533360972452435.
double Tirage_Uniforme();

namespace korvane {

// A generator state: the low, middle and high 16 bits of x, each in its own word.
struct Lcg48State {
  std::uint32_t x0;
  std::uint32_t x1;
  std::uint32_t x2;
};

// Returns the state that follows `state`, computed on the 16-bit parts with explicit carries, every part masked
// back to 16 bits (bits above 16 in the input parts are ignored).
Lcg48State NextLcg48State(Lcg48State state);

}  // namespace korvane
