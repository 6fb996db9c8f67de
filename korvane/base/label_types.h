// The integer types that labels may have: X(T) is expanded once for each, where an operation on labels is declared,
// defined or instantiated for every one of them.
#pragma once

#include <cstdint>

#define KORVANE_FOR_EACH_LABEL_TYPE(X) \
  X(int8_t)                            \
  X(uint8_t)                           \
  X(int16_t)                           \
  X(uint16_t)                          \
  X(int32_t)                           \
  X(uint32_t)                          \
  X(int64_t)                           \
  X(uint64_t)
