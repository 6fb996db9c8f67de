// Row-major bytes to the column-major working maps: whole 16 x 16 blocks, the columns and rows left over, the
// level table, every band split.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <korvane/criteria/contrast/column_layout.h>

namespace {

TEST(ColumnLayout, BytesToColumnsTransposesEveryPixelWithOrWithoutTable) {
  std::mt19937 random(16);
  std::vector<uint8_t> table(256);
  for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = static_cast<uint8_t>(255 - v * 7);
  for (const int W : {1, 5, 15, 16, 17, 33, 64, 70}) {
    for (const int H : {1, 3, 16, 31, 64, 65, 130}) {
      const int stride = W + 3;  // rows longer than the image, as in a BMP plane
      std::vector<uint8_t> rows(static_cast<size_t>(stride) * H);
      for (uint8_t& v : rows) v = static_cast<uint8_t>(random());
      for (const bool mapped : {false, true}) {
        for (const int threads : {1, 2, 3, 7}) {
          SCOPED_TRACE(testing::Message()
                       << W << " x " << H << (mapped ? " with table" : "") << ", " << threads << " threads");
          std::vector<uint8_t> out(static_cast<size_t>(W) * H, 0);
          korvane::BytesToColumns([&](int y) { return rows.data() + static_cast<size_t>(y) * stride; }, W, H,
                                  out.data(), threads, mapped ? table.data() : nullptr);
          for (int x = 0; x < W; ++x) {
            for (int y = 0; y < H; ++y) {
              const uint8_t v = rows[static_cast<size_t>(y) * stride + x];
              ASSERT_EQ(out[static_cast<size_t>(x) * H + y], mapped ? table[v] : v) << "at (" << x << ", " << y << ")";
            }
          }
        }
      }
    }
  }
}

}  // namespace
