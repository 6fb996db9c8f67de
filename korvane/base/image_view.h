// A view of a 2-D array held by the caller: the core's operations take images and label maps as views, never
// copy them unless they must, and never keep them after returning.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// width x height values of type T; row y starts at data + y * stride (stride in elements, may be negative).
template <typename T>
struct ImageView {
  const T* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;

  const T* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
};

// Grey levels of 8-bit images.
using GreyView = ImageView<uint8_t>;

}  // namespace korvane
