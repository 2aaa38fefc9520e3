/*
 * Cuts WKT polygons along WKT lines and checks the pieces by count, area, position and overlap,
 * then exercises the ring, union, polygonize, buffer and boundary operations on small shapes.
 * Geometry is parsed through a Geos handle made in the test, and the expected numbers can be
 * worked out by hand from the coordinates. Areas are compared with a small tolerance, because cut
 * points are computed in floating point.
 */
#include "geo/polygon_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rc::geo {
namespace {

std::vector<double> areas(const std::vector<Geom>& pieces) {
  std::vector<double> out;
  for (const Geom& p : pieces) out.push_back(p.area());
  return out;
}

TEST(SplitPolygon, PiecesAreTheFacesInsideInThePolygonizersOrder) {
  struct Case {
    const char* what;
    const char* poly;
    const char* line;
    std::vector<double> want;  // piece areas, in order
  };
  // The zig-zag cuts at x = 2 and x = 6 and joins them outside at y = 11, leaving strips of 20, 40
  // and 40. The holed square has 100 - 4 = 96, halved at x = 5 into 48 and 48. The C has 100 - 7 x
  // 4 = 72: the cut at x = 6 takes 4 x 3 = 12 off each arm and leaves 48 in one piece.
  const Case cases[] = {
      {"straight cut", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (4 -5, 4 15)", {40, 60}},
      {"line that misses", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (20 -5, 20 15)", {100}},
      {"line ending inside", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (4 -5, 4 5)", {100}},
      {"line along an edge", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (-5 0, 15 0)", {100}},
      {"zig-zag crossing twice", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",
       "LINESTRING (2 -1, 2 11, 6 11, 6 -1)", {20, 40, 40}},
      {"through a hole", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))",
       "LINESTRING (5 -1, 5 11)", {48, 48}},
      {"a C cut across both arms",
       "POLYGON ((0 0, 10 0, 10 3, 3 3, 3 7, 10 7, 10 10, 0 10, 0 0))", "LINESTRING (6 -1, 6 11)", {12, 12, 48}},
      {"multi-polygon, part by part",
       "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0)))",
       "LINESTRING (-1 5, 31 5)", {50, 50, 50, 50}},
  };
  for (const Case& c : cases) {
    Geos geos;
    const Geom poly = geos.from_wkt(c.poly);
    const auto pieces = split_polygon(poly, geos.from_wkt(c.line));
    std::vector<double> got = areas(pieces);
    // The count must stop the test here, since the loop over the sorted areas indexes want by the
    // size of got.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    double sum = 0;
    for (double a : got) sum += a;
    EXPECT_NEAR(sum, poly.area(), 1e-9) << c.what;
    // Sorted areas agree; the pieces lie inside and never overlap.
    std::vector<double> want = c.want;
    // From here got[i] no longer belongs to pieces[i], so the checks on single pieces ask each
    // piece for its area again.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << c.what;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].type_id(), GEOS_POLYGON) << c.what;
      // A piece keeps its full area under intersection only if none of it lies outside the polygon
      // or over a hole.
      EXPECT_NEAR(pieces[i].intersection(poly).area(), pieces[i].area(), 1e-9) << c.what;
      for (size_t j = i + 1; j < pieces.size(); ++j) EXPECT_NEAR(pieces[i].intersection(pieces[j]).area(), 0, 1e-9);
    }
  }
}

// The first part is the right-hand one, so pieces sorted from left to right would fail. The cut at
// y = 5 gives centroids at x = 25, 25, 5, 5.
TEST(SplitPolygon, AMultiPolygonGivesItsFirstPartsPiecesFirst) {
  Geos geos;
  const auto pieces = split_polygon(
      geos.from_wkt("MULTIPOLYGON (((20 0, 30 0, 30 10, 20 10, 20 0)), ((0 0, 10 0, 10 10, 0 10, 0 0)))"),
      geos.from_wkt("LINESTRING (-1 5, 31 5)"));
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_GT(pieces[0].centroid().x, 20);
  EXPECT_GT(pieces[1].centroid().x, 20);
  EXPECT_LT(pieces[2].centroid().x, 10);
  EXPECT_LT(pieces[3].centroid().x, 10);
}

TEST(SplitPolygon, OtherKindsOfGeometryAreRefused) {
  Geos geos;
  const Geom line = geos.from_wkt("LINESTRING (-1 5, 31 5)");
  for (const char* wkt : {"POINT (1 1)", "LINESTRING (0 0, 1 1)", "GEOMETRYCOLLECTION (POINT (1 1))"}) {
    try {
      split_polygon(geos.from_wkt(wkt), line);
      // Reached only when the call returns without throwing; the failure is recorded and the loop
      // goes on to the next kind.
      ADD_FAILURE() << wkt;
    } catch (const GeosError& e) {
      EXPECT_NE(std::string(e.what()).find("split"), std::string::npos) << e.what();
    }
  }
}

TEST(GeosLines, RingsUnionsAndFaces) {
  Geos geos;
  struct Case {
    const char* wkt;
    bool ring;
  };
  const Case rings[] = {
      {"LINESTRING (0 0, 10 0, 10 10, 0 0)", true},
      {"LINESTRING (0 0, 10 0, 10 10)", false},          // open
      {"LINESTRING (0 0, 10 10, 10 0, 0 10, 0 0)", false},  // closed, crosses itself
      {"MULTILINESTRING ((0 0, 10 0, 10 10, 0 0))", false},
      {"POLYGON ((0 0, 10 0, 10 10, 0 0))", false},
      {"POINT (0 0)", false},
  };
  for (const Case& c : rings) EXPECT_EQ(geos.from_wkt(c.wkt).is_ring(), c.ring) << c.wkt;

  // Two crossing lines: the union nodes them into four pieces of one line work.
  const std::vector<Geom> lines = [&] {
    std::vector<Geom> v;
    v.push_back(geos.from_wkt("LINESTRING (0 5, 10 5)"));
    v.push_back(geos.from_wkt("LINESTRING (5 0, 5 10)"));
    return v;
  }();
  const Geom u = geos.union_of(lines);
  // The lines cross at (5, 5), which leaves four pieces of length 5, 20 in all.
  EXPECT_EQ(u.num_geometries(), 4);
  EXPECT_DOUBLE_EQ(u.length(), 20);
  EXPECT_TRUE(geos.union_of(std::span<const Geom>{}).is_empty());

  // A square and its diagonal, noded, enclose two faces.
  const Geom noded = geos.from_wkt("LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)")
                         .union_with(geos.from_wkt("LINESTRING (0 0, 10 10)"));
  // Polygonizing needs lines that meet only at their end points, so the union first breaks the
  // square's ring where the diagonal ends at (10, 10). Each face is a triangle of area 50.
  const Geom faces = geos.polygonize(std::span<const Geom>(&noded, 1));
  ASSERT_EQ(faces.num_geometries(), 2);
  EXPECT_DOUBLE_EQ(faces.part(0).area() + faces.part(1).area(), 100);

  // Flat caps, mitre joins: the corridor of a bent line is exactly as long as the line.
  const Geom bent = geos.from_wkt("LINESTRING (0 0, 100 0, 100 100)");
  // The corridor is 20 wide. At the bend the two legs overlap in a 10 x 10 square on the inside,
  // and the mitre adds the same 10 x 10 on the outside, so 200 x 20 comes out whole.
  EXPECT_NEAR(bent.buffer_styled(10, 16, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0).area(), 200 * 20, 1e-6);
  // The two half-circle caps add about 314 and the rounded outer corner gives up about 21, which
  // leaves a margin over 250.
  EXPECT_GT(bent.buffer(10).area(), 200 * 20 + 250);  // round caps reach past the ends

  const Geom square = geos.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2))");
  EXPECT_EQ(square.boundary().num_geometries(), 2);
  // The centroid (5, 5) falls in the hole, so returning it would fail here.
  EXPECT_TRUE(square.contains(square.point_on_surface()));
}

}  // namespace
}  // namespace rc::geo
