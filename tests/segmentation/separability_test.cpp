#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "support/exit_guard.h"
#include <korvane/numeric/owned_arrays.h>
#include <korvane/segmentation/separability.h>

namespace {

struct Points {
  std::vector<double> cells;
  std::vector<const double*> rows;
  Points(std::vector<double> values, int dim) : cells(std::move(values)) {
    for (size_t i = 0; i * dim < cells.size(); ++i) rows.push_back(cells.data() + i * dim);
  }
};

TEST(CritereSeparabilite, UniformClassesWithoutHeterogeneityGiveInfinity) {
  const std::vector<int> labels = {1, 1, 2, 2};
  const std::vector<int> marks = {0, 0, 0, 0};
  korvane::MatriceDouble descriptors(1, 2, 0, 0);
  descriptors[1][0] = 0;
  descriptors[2][0] = 255;
  const Points features({0, 0, 255, 255}, 1);
  double result = -1;
  Critere_Separabilite(1, 4, labels.data(), 2, descriptors.get(), features.rows.data(), &result, marks.data());
  EXPECT_TRUE(std::isinf(result));
  EXPECT_GT(result, 0);
  // Two classes of the same grey level: nothing separates them either.
  descriptors[2][0] = 0;
  Critere_Separabilite(1, 4, labels.data(), 2, descriptors.get(), features.rows.data(), &result, marks.data());
  EXPECT_EQ(result, 0.0);
}

TEST(CritereSeparabilite, UniformAndTexturedClasses) {
  // Class 1: 10 textured pixels whose features form two groups, 0 and 10: heterogeneity 10 - 0 - 0.
  // Class 2: 5 uniform pixels. Each class separates from the other by 1.
  std::vector<int> labels(10, 1);
  labels.insert(labels.end(), 5, 2);
  std::vector<int> marks(15, 0);
  marks[3] = 1;
  std::vector<double> values;
  for (int i = 0; i < 10; ++i) values.push_back(i < 5 ? 0.0 : 10.0);
  for (int i = 0; i < 5; ++i) values.push_back(50.0);
  const Points features(values, 1);
  korvane::MatriceDouble descriptors(1, 2, 0, 0);
  double result = 0;
  Critere_Separabilite(1, 15, labels.data(), 2, descriptors.get(), features.rows.data(), &result, marks.data());
  EXPECT_DOUBLE_EQ(result, (10 * 1.0 + 5 * 1.0) / (10 * 10.0 + 5 * 0.0));
}

TEST(HeterogeneiteClasse, SinglePixelUniformAndTextured) {
  const std::vector<int> labels = {1, 2, 2, 2, 2};
  const Points features({7, 0, 0, 10, 10}, 1);
  double result = -1;
  Heterogeneite_Classe(1, 5, labels.data(), 1, features.rows.data(), 1, &result, 1);
  EXPECT_EQ(result, 1.0);
  Heterogeneite_Classe(1, 5, labels.data(), 2, features.rows.data(), 0, &result, 4);
  EXPECT_EQ(result, 0.0);
  Heterogeneite_Classe(1, 5, labels.data(), 2, features.rows.data(), 1, &result, 4);
  EXPECT_DOUBLE_EQ(result, 10.0);
  // 0, 4, 6, 10 split into {0} and {4, 6, 10}: D = 20/3, m1 = 0, m2 = (8/3 + 2/3 + 10/3) / 3 = 20/9.
  const Points ecartes({7, 0, 4, 6, 10}, 1);
  Heterogeneite_Classe(1, 5, labels.data(), 2, ecartes.rows.data(), 1, &result, 4);
  EXPECT_DOUBLE_EQ(result, 40.0 / 9);
  // Points on a ring: sub-centres closer together than the members spread around them: clipped at 0.
  std::vector<double> ring = {0, 0};
  for (int k = 0; k < 12; ++k) {
    ring.push_back(std::cos(k * 3.14159265358979 / 6));
    ring.push_back(std::sin(k * 3.14159265358979 / 6));
  }
  const Points anneau(ring, 2);
  std::vector<int> labelsAnneau(13, 2);
  labelsAnneau[0] = 1;
  Heterogeneite_Classe(2, 13, labelsAnneau.data(), 2, anneau.rows.data(), 1, &result, 12);
  EXPECT_EQ(result, 0.0);
}

TEST(HeterogeneiteClasseDeathTest, CountThatDoesNotMatchTheLabelsIsRefused) {
  const std::vector<int> labels = {1, 2, 2};
  const Points features({0, 1, 2}, 1);
  double result = 0;
  EXPECT_EXIT_WITH_STDOUT(Heterogeneite_Classe(1, 3, labels.data(), 2, features.rows.data(), 1, &result, 5), 1,
                          "Heterogeneite_Classe : la classe 2 compte 2 pixels et non 5");
}

TEST(SeparationClasse, EachCombinationOfClassKinds) {
  korvane::MatriceDouble descriptors(1, 4, 0, 1);
  descriptors[1][0] = 3;  // textured (3, 4)
  descriptors[1][1] = 4;
  descriptors[2][0] = 0;   // textured (0, 0)
  descriptors[3][0] = 51;  // uniform, grey 51
  descriptors[4][0] = 0;   // uniform, grey 0
  korvane::VecteurInt t(1, 4);
  t[1] = 1;
  t[2] = 1;
  korvane::VecteurInt n(1, 4);
  for (int c = 1; c <= 4; ++c) n[c] = 2;
  double result = 0;
  // Class 1: textured neighbour (distance 5 over norms 5 + 0), two uniform ones (1 each); over K - 1 = 3.
  Separation_Classe(2, 1, t.get(), &result, 4, n.get(), descriptors.get());
  EXPECT_DOUBLE_EQ(result, (1.0 + 1.0 + 1.0) / 3);
  // Class 3: two textured (1 each) and the uniform grey 0 (51 / 255).
  Separation_Classe(2, 3, t.get(), &result, 4, n.get(), descriptors.get());
  EXPECT_DOUBLE_EQ(result, (1.0 + 1.0 + 51 * 0.00392156862745098) / 3);
  // A textured neighbour of one pixel adds nothing.
  n[2] = 1;
  Separation_Classe(2, 1, t.get(), &result, 4, n.get(), descriptors.get());
  EXPECT_DOUBLE_EQ(result, 2.0 / 3);
  // Two zero descriptors: no separation rather than 0 / 0.
  descriptors[1][0] = 0;
  descriptors[1][1] = 0;
  n[2] = 2;
  Separation_Classe(2, 1, t.get(), &result, 4, n.get(), descriptors.get());
  EXPECT_DOUBLE_EQ(result, 2.0 / 3);
}

}  // namespace
