/*
 * Checks how split_segments breaks a list of points into runs: each point stays in input order,
 * and a new run starts where the step to the next point exceeds a threshold. The first test uses
 * the default threshold on XYZ points, the second passes its own on XY points.
 */
#include "design/split.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "geo/feature.h"

namespace rc::design {
namespace {

using geo::XYZ;
using Runs = std::vector<std::vector<XYZ>>;

TEST(SplitSegments, CutsOnlyWhereAStepIsLongerThanTheThreshold) {
  // Plan steps are 5 from a to b (3 by 4), 17 from b to c and 1 from c to d. Heights differ, so a
  // length taken in 3D would put a to b over 5.
  const XYZ a{0, 0, 1}, b{3, 4, 2}, c{20, 4, 3}, d{21, 4, 4};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<XYZ> pts;
    Runs want;
  };
  // Empty input gives one empty run, not zero runs.
  const Case cases[] = {
      {"empty", {}, {{}}},
      {"one point", {a}, {{a}}},
      {"exactly 5.0 apart", {a, b}, {{a, b}}},
      {"5.01 apart", {a, {3.006, 4.008, 0}}, {{a}, {{3.006, 4.008, 0}}}},
      {"same plan position, 100 m higher", {a, {0, 0, 101}}, {{a, {0, 0, 101}}}},
      {"one long step in the middle", {a, b, c, d}, {{a, b}, {c, d}}},
      {"isolated point between long steps", {a, b, c, {40, 4, 0}, {41, 4, 0}}, {{a, b}, {c}, {{40, 4, 0}, {41, 4, 0}}}},
      {"no long step", {a, b, {6, 8, 0}, {9, 12, 0}}, {{a, b, {6, 8, 0}, {9, 12, 0}}}},
      {"a coordinate that is not a number never cuts", {a, {nan, 0, 0}, c}, {{a, {nan, 0, 0}, c}}},
      {"an infinite step cuts", {a, {inf, 0, 0}}, {{a}, {{inf, 0, 0}}}},
  };
  for (const Case& k : cases) {
    const Runs got = split_segments(k.pts);
    ASSERT_EQ(got.size(), k.want.size()) << k.what;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), k.want[i].size()) << k.what;
      for (size_t j = 0; j < got[i].size(); ++j) {
        const XYZ& g = got[i][j];
        const XYZ& w = k.want[i][j];
        // NaN never equals itself, so a pair of NaN x values is accepted separately.
        EXPECT_TRUE((g == w) || (std::isnan(g.x) && std::isnan(w.x))) << k.what;
      }
    }
  }
}

TEST(SplitSegments, ThresholdIsAnArgument) {
  // Steps are 1, 2 and 0.5: 1.5 cuts only the middle one, 2.0 cuts none because equality does not
  // cut, and 0.0 cuts all three.
  const std::vector<geo::XY> pts{{0, 0}, {1, 0}, {3, 0}, {3.5, 0}};
  EXPECT_EQ(split_segments(pts, 1.5), (std::vector<std::vector<geo::XY>>{{{0, 0}, {1, 0}}, {{3, 0}, {3.5, 0}}}));
  EXPECT_EQ(split_segments(pts, 2.0).size(), 1u);
  EXPECT_EQ(split_segments(pts, 0.0).size(), 4u);
}

}  // namespace
}  // namespace rc::design
