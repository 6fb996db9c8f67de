// Small helpers shared by the region tests: images from literal rows, seeded random images, captured output.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <korvane/image/image_couleur.h>
#include <korvane/image/image_gris.h>

namespace regions_test {

using Rows = std::vector<std::vector<int>>;  // rows[y][x]

// Every row must be as long as the first; no rows gives a 0 x 0 image. Pixel (x, y) takes
// rows[y][x], with row 0 at the top.
inline std::unique_ptr<ImageGris> GreyFromRows(const Rows& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
  auto image = std::make_unique<ImageGris>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->SetPixel(x, y, rows[y][x]);
  }
  return image;
}

// Same layout as GreyFromRows, for a colour image set from int values.
inline std::unique_ptr<ImageCouleur> ColourFromRows(const Rows& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
  auto image = std::make_unique<ImageCouleur>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->SetPixel(x, y, rows[y][x]);
  }
  return image;
}

// The layout GreyFromRows takes, read back: rows[y][x] from pixel (x, y).
template <typename Image>
Rows RowsOf(const Image& image) {
  Rows rows(image.GetHauteur(), std::vector<int>(image.GetLargeur()));
  for (int y = 0; y < image.GetHauteur(); ++y) {
    for (int x = 0; x < image.GetLargeur(); ++x) rows[y][x] = image.GetPixel(x, y);
  }
  return rows;
}

// A width x height grey image of levels drawn uniformly from 0..levels-1 (times `step`).
inline std::unique_ptr<ImageGris> RandomGrey(std::mt19937& rng, int width, int height, int levels, int step = 1) {
  auto image = std::make_unique<ImageGris>(width, height);
  // levels must be at least 1. Levels are drawn row by row, so one seed and size always give the
  // same image.
  std::uniform_int_distribution<int> pick(0, levels - 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->SetPixel(x, y, pick(rng) * step);
  }
  return image;
}

// Independent reference: a flood fill from every unlabelled pixel in row-by-row order.
inline Rows FloodFillLabels(const ImageGris& image) {
  const int w = image.GetLargeur(), h = image.GetHauteur();
  Rows labels(h, std::vector<int>(w, -1));
  int next = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (labels[y][x] >= 0) continue;
      const int grey = image.GetPixel(x, y);
      // Breadth-first over the 8 neighbours of equal level. A pixel is labelled when queued, so
      // none is queued twice. For rows {{1,2},{2,1}} the diagonal pairs join: labels
      // {{0,1},{1,0}}.
      std::deque<std::pair<int, int>> todo{{x, y}};
      labels[y][x] = next;
      while (!todo.empty()) {
        const auto [px, py] = todo.front();
        todo.pop_front();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || labels[ny][nx] >= 0) continue;
            if (image.GetPixel(nx, ny) != grey) continue;
            labels[ny][nx] = next;
            todo.push_back({nx, ny});
          }
        }
      }
      ++next;
    }
  }
  return labels;
}

// Standard output written while `body` runs.
template <typename Body>
std::string CaptureOut(Body body) {
  // Flushing first keeps earlier buffered output out of the capture. Flushing after body makes all
  // its output reach the captured stream before it is read.
  std::cout.flush();
  testing::internal::CaptureStdout();
  body();
  std::cout.flush();
  return testing::internal::GetCapturedStdout();
}

}  // namespace regions_test
