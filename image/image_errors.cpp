/*
 * Reports image failures on standard error, then ends through EndProcess with status 1, the status
 * the fuzz support expects.
 */
#include "image/image_errors.h"

#include <climits>
#include <cstdio>
#include <iostream>

#include "image/bmp_messages.h"
#include "numeric/process_exit.h"

namespace korvane {

void ErreurImage(const char* message) {
  std::cerr << message << '\n';
  std::cerr.flush();
  EndProcess(1);
}

void ErreurMemoire(int64_t rowLength, int64_t rows) {
  // For example, a row length of 3000000000 exceeds INT_MAX and takes the 64-bit format.
  const auto fitsInt = [](int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
  std::cerr.flush();
  if (fitsInt(rowLength) && fitsInt(rows)) {
    std::fprintf(stderr, kMsgMemoire, static_cast<int>(rowLength), static_cast<int>(rows));
  } else {
    std::fprintf(stderr, kMsgMemoire64, static_cast<long long>(rowLength), static_cast<long long>(rows));
  }
  EndProcess(1);
}

}  // namespace korvane
