// The process-wide linear congruential generator shared by the random recolouring of label maps and the random
// split mode of the clustering code. It is the library's own, so that its sequence does not depend on the
// platform's rand: state <- state x 214013 + 2531011 (mod 2^32), output bits 16..30 of the new state.
#pragma once

#include <cstdint>

namespace korvane {

// Largest value RandLcg returns.
inline constexpr int kRandLcgMax = 32767;

// Sets the generator state to `seed`.
void SrandLcg(uint32_t seed);

// Advances the state and returns (state >> 16) & 32767, a value in 0..kRandLcgMax. The state starts at 1 when
// SrandLcg was never called.
int RandLcg();

}  // namespace korvane
