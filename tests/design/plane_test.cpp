/*
 * Checks get_z_on_plane, which gives the height at (x, y) of the plane through three points. A
 * table pins exact heights, including triangles that define no single plane height; a second test
 * feeds large coordinates in every vertex order, and a third passes the wrong number of points.
 */
#include "design/plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace rc::design {
namespace {

using geo::XYZ;

TEST(GetZOnPlane, HeightsOnThePlaneThroughThreePoints) {
  struct Case {
    const char* what;
    std::array<XYZ, 3> tri;
    double x, y, want;
  };
  // When the points lie in one line in plan, the height of the first listed vertex is expected, so
  // the same three points give 1 or 9 depending on their order.
  const Case cases[] = {
      {"level triangle, inside", {{{0, 0, 7}, {5, 0, 7}, {0, 5, 7}}}, 1, 1, 7},
      {"level triangle, far outside", {{{0, 0, 7}, {5, 0, 7}, {0, 5, 7}}}, 100, -3, 7},
      {"rises 1 m per metre of x", {{{0, 0, 0}, {10, 0, 10}, {0, 10, 0}}}, 5, 0, 5},
      {"extended beyond the triangle", {{{0, 0, 0}, {10, 0, 10}, {0, 10, 0}}}, 15, 3, 15},
      {"in a line in plan: first height", {{{0, 0, 1}, {1, 1, 5}, {2, 2, 9}}}, 0.3, 7, 1},
      {"in a line, other order", {{{2, 2, 9}, {0, 0, 1}, {1, 1, 5}}}, 0.3, 7, 9},
      {"vertical triangle", {{{0, 0, 1}, {0, 0, 5}, {3, 0, 2}}}, 1, 1, 1},
      {"two equal vertices", {{{3, 3, 4}, {3, 3, 6}, {5, 1, 2}}}, 0, 0, 4},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(get_z_on_plane(c.x, c.y, c.tri), c.want) << c.what;
}

TEST(GetZOnPlane, VerticesKeepTheirHeightsInAnyOrder) {
  std::array<XYZ, 3> tri{{{512340.5, 1203400.25, 310.2}, {512352.0, 1203398.0, 315.9}, {512345.5, 1203411.5, 306.4}}};
  // next_permutation visits all six orders only when it starts from the sorted one; the three x
  // values differ, so comparing x is enough.
  std::sort(tri.begin(), tri.end(), [](XYZ a, XYZ b) { return a.x < b.x; });
  const double mid_x = (tri[0].x + tri[1].x + tri[2].x) / 3, mid_y = (tri[0].y + tri[1].y + tri[2].y) / 3;
  const double mid = get_z_on_plane(mid_x, mid_y, tri);
  // At the mean of the vertices the plane has the mean of their heights.
  EXPECT_NEAR(mid, (tri[0].z + tri[1].z + tri[2].z) / 3, 1e-8);
  do {
    for (const XYZ& v : tri) EXPECT_NEAR(get_z_on_plane(v.x, v.y, tri), v.z, 1e-8);
    EXPECT_NEAR(get_z_on_plane(mid_x, mid_y, tri), mid, 1e-8);
  } while (std::next_permutation(tri.begin(), tri.end(), [](XYZ a, XYZ b) { return a.x < b.x; }));
}

TEST(GetZOnPlane, OtherThanThreePointsIsAnError) {
  const std::vector<XYZ> pts{{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}};
  for (size_t n : {0u, 2u, 4u}) {
    EXPECT_THROW(get_z_on_plane(0, 0, std::span<const XYZ>(pts.data(), n)), std::invalid_argument) << n;
  }
}

}  // namespace
}  // namespace rc::design
