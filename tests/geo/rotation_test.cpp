// Rotations about a point, on plain coordinates and on GEOS geometries.
#include <gtest/gtest.h>

#include <cmath>

#include "geo/affine.h"
#include "geo/geos.h"

namespace rc::geo {
namespace {

// Compared without tolerance. For the half turn, (11, 22) lies (1, 2) from the centre (10, 20);
// the offset becomes (-1, -2) and the point (9, 18). 270 and -90 degrees must agree.
TEST(Rotation, QuarterAndHalfTurnsAndNoTurnAreExact) {
  struct Case {
    double degrees;
    XY in;
    XY out;
  };
  const XY c{10.0, 20.0};
  const Case cases[] = {
      {0.0, {13.25, 21.5}, {13.25, 21.5}},   {-0.0, {13.25, 21.5}, {13.25, 21.5}},
      {90.0, {11.0, 20.0}, {10.0, 21.0}},    {-90.0, {11.0, 20.0}, {10.0, 19.0}},
      {180.0, {11.0, 22.0}, {9.0, 18.0}},    {270.0, {11.0, 20.0}, {10.0, 19.0}},
      {360.0, {13.25, 21.5}, {13.25, 21.5}},
  };
  for (const Case& k : cases) {
    const XY got = Rotation::about(c, k.degrees).apply(k.in);
    EXPECT_EQ(got, k.out) << k.degrees;
  }
}

TEST(Rotation, TurnsCounterClockwiseAboutTheOrigin) {
  // The offset from the centre is (2, 0), so x shows only the cosine and y only the sine; a
  // clockwise turn would put y at 0 instead of 2.
  const XY got = Rotation::about({1.0, 1.0}, 30.0).apply({3.0, 1.0});
  EXPECT_NEAR(got.x, 1.0 + 2.0 * std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(got.y, 1.0 + 2.0 * std::sin(M_PI / 6), 1e-12);
}

TEST(Rotation, GeometryTurnedAsItsCoordinatesAndBackAgain) {
  Geos geos;
  const Geom poly = geos.from_wkt("POLYGON ((0 0, 40 0, 40 10, 25 10, 25 30, 0 30, 0 0))");
  const XY c = poly.centroid();
  const Rotation turn = Rotation::about(c, -37.5);
  const Geom turned = poly.rotated(turn);
  const auto before = poly.coords();
  const auto after = turned.coords();
  ASSERT_EQ(after.size(), before.size());
  // Equality is exact: turning a geometry must give the very doubles that apply gives for each
  // vertex.
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], turn.apply(before[i])) << i;
  EXPECT_NEAR(turned.area(), poly.area(), 1e-9);

  // The way back uses the same centre c, and is only near because the sine and cosine of 37.5
  // degrees are rounded.
  const auto back = turned.rotated(Rotation::about(c, 37.5)).coords();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(back[i].x, before[i].x, 1e-12);
    EXPECT_NEAR(back[i].y, before[i].y, 1e-12);
  }
  // Heights travel along.
  const Geom line3d = geos.from_wkt("LINESTRING Z (1 2 7, 3 4 8)");
  // A quarter turn about the origin maps (x, y) to (-y, x), so (1, 2, 7) becomes (-2, 1, 7).
  const auto z = line3d.rotated(Rotation::about({0, 0}, 90)).coords<XYZ>();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0], (XYZ{-2, 1, 7}));
  EXPECT_EQ(z[1], (XYZ{-4, 3, 8}));
}

}  // namespace
}  // namespace rc::geo
