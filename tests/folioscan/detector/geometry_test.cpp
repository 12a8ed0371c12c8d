// Matrix products and boxes around transformed rectangles.
#include "folioscan/detector/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folioscan/extractor/matrix.h"

namespace folioscan::detector {
namespace {

TEST(MultiplyMatrices, TheFirstAppliesFirst) {
  const extractor::Matrix scale{2, 0, 0, 2, 0, 0};
  const extractor::Matrix shift{1, 0, 0, 1, 10, 20};
  EXPECT_EQ(extractor::multiply_matrices(scale, shift), (extractor::Matrix{2, 0, 0, 2, 10, 20}));
  EXPECT_EQ(extractor::multiply_matrices(shift, scale), (extractor::Matrix{2, 0, 0, 2, 20, 40}));
  // A rotation by 90 degrees, then a shear: no term may swap places.
  const extractor::Matrix rotate{0, 1, -1, 0, 3, 4};
  const extractor::Matrix shear{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(extractor::multiply_matrices(rotate, shear), (extractor::Matrix{3, 4, -1, -2, 20, 28}));
}

TEST(TransformBbox, Cases) {
  struct Case {
    const char* name;
    Matrix64 m;
    Rectangle r;
    Rectangle want;
  };
  const std::vector<Case> cases{
      {"identity", {}, {0, 0, 10, 5}, {0, 0, 10, 5}},
      {"unordered corners come out ordered", {}, {10, 5, 0, 0}, {0, 0, 10, 5}},
      {"rotation by 90 degrees", {0, 1, -1, 0, 0, 0}, {0, 0, 10, 5}, {-5, 0, 0, 10}},
      {"scale and shift", {2, 0, 0, 3, 100, 200}, {1, 1, 2, 2}, {102, 203, 104, 206}},
      {"mirror", {-1, 0, 0, 1, 0, 0}, {1, 0, 4, 1}, {-4, 0, -1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transform_bbox(c.m, c.r), c.want);
  }
}

TEST(TransformBbox, NonFiniteGivesNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(transform_bbox({inf, 0, 0, 1, 0, 0}, {0, 0, 1, 1}));
  EXPECT_FALSE(transform_bbox({1, 0, 0, 1, nan, 0}, {0, 0, 1, 1}));
  EXPECT_FALSE(transform_bbox({}, {0, 0, inf, 1}));
  EXPECT_FALSE(transform_bbox({1e308, 0, 0, 1, 0, 0}, {0, 0, 10, 1}));  // overflows to infinity
  // Infinity times zero is not a number, even on a corner at the origin.
  EXPECT_FALSE(transform_bbox({inf, 0, 0, 1, 0, 0}, {0, 0, 0, 0}));
}

}  // namespace
}  // namespace folioscan::detector
