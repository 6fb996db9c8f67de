/*
 * Checks the eight-neighbour lookup on small grids and the probabilistic relaxation on seeded
 * two-half scenes with one feature per pixel. Relaxer runs the relaxation with stdout captured, so
 * a test can compare the printed progress or ignore it, while the labels are updated in place. The
 * tests check that scattered flipped pixels return to their true half, that a class with no member
 * or a single pixel takes no pixel, and that a class dimension beyond the feature count ends the
 * process with status 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/segmentation/relaxation.h>
#include <korvane/surface/relaxation.h>

namespace {

// Neighbours come in row-major order around the pixel (above-left, above, above-right, left,
// right, then the row below), with -1 off the grid. The second argument is the width: pixel 5 of a
// 3 x 2 grid is row 1, column 2, so only 1, 2 and 4 exist.
TEST(Voisins8, OrderAndMissingNeighbours) {
  int out[8];
  Voisins8(4, 3, 3, out);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));
  Voisins8(0, 3, 3, out);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{-1, -1, -1, -1, 1, -1, 3, 4}));
  Voisins8(5, 3, 2, out);  // bottom-right corner of a 3 x 2 grid
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{1, 2, -1, 4, -1, -1, -1, -1}));
}

// A W x H image of two halves (left around 20, right around 80) with seeded noise; one feature per pixel.
struct Scene {
  int W, H;
  std::vector<double> values;
  std::vector<const double*> points;
  std::vector<int> truth;
  Scene(int w, int h, unsigned seed) : W(w), H(h) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int p = 0; p < W * H; ++p) {
      // A pixel is on the left when its column p % W is below W / 2; labels are 1-based, 1 on the
      // left and 2 on the right.
      const bool gauche = p % W < W / 2;
      values.push_back((gauche ? 20.0 : 80.0) + noise(rng));
      truth.push_back(gauche ? 1 : 2);
    }
    // The pointers are taken only after values is full, so no later push_back can move the doubles
    // they point to.
    for (const double& v : values) points.push_back(&v);
  }
};

// H goes before W and the feature dimension is 1; D is taken by value so that its data can be
// passed as a non-const pointer.
std::string Relaxer(std::vector<int>& labels, const Scene& scene, int K, std::vector<int> D, int iterations) {
  testing::internal::CaptureStdout();
  Relaxation_Probabiliste(labels.data(), scene.H, scene.W, K, scene.points.data(), 1, D.data(), iterations);
  return testing::internal::GetCapturedStdout();
}

TEST(RelaxationProbabiliste, ProgressLines) {
  const Scene scene(6, 4, 1);
  std::vector<int> labels = scene.truth;
  EXPECT_EQ(Relaxer(labels, scene, 2, {0, 1, 1}, 2), "\n\n\nIteration 0\n\n\nIteration 1\n\n\nIteration 2\n");
  // Counts of 1 or below, 0 and negative ones included, print the same two passes, 0 and 1.
  for (const int iterations : {0, 1, -3}) {
    EXPECT_EQ(Relaxer(labels, scene, 2, {0, 1, 1}, iterations), "\n\n\nIteration 0\n\n\nIteration 1\n");
  }
}

TEST(RelaxationProbabiliste, RestoresScatteredMislabelledPixels) {
  const Scene scene(16, 12, 2);
  std::vector<int> labels = scene.truth;
  // 3 - label swaps 1 and 2 at five pixels spread over the image.
  for (const int p : {17, 40, 75, 100, 150}) labels[p] = 3 - labels[p];
  Relaxer(labels, scene, 2, {0, 1, 1}, 3);
  EXPECT_EQ(labels, scene.truth);
}

TEST(RelaxationProbabiliste, EmptyAndSingularClassesNeverWin) {
  const Scene scene(8, 6, 3);
  std::vector<int> labels = scene.truth;
  // Class 3 has no member; class 4 has one pixel, whose covariance is 0.
  labels[0] = 4;
  // D holds one entry per class after an unused slot at index 0, each class reading one feature.
  Relaxer(labels, scene, 4, {0, 1, 1, 1, 1}, 1);
  for (size_t p = 0; p < labels.size(); ++p) EXPECT_EQ(labels[p], scene.truth[p]) << p;
}

TEST(RelaxationProbabilisteDeathTest, ClassDimensionOutsideTheFeaturesIsRefused) {
  const Scene scene(4, 4, 4);
  std::vector<int> labels = scene.truth;
  std::vector<int> D = {0, 1, 2};
  EXPECT_EXIT_WITH_STDOUT(Relaxation_Probabiliste(labels.data(), 4, 4, 2, scene.points.data(), 1, D.data(), 1), 1,
                          "Relaxation_Probabiliste : dimension de la classe 2 hors de 1\\.\\.1 : 2");
}

}  // namespace
