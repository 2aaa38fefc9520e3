// Overlays of areas that stay areas, and a set of polygons that never
// overlap: what the slope split relies on when neighbouring sub-plots meet
// along edges that nearly coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geo/disjoint_polygons.h"
#include "geo/geos.h"

namespace rc::geo {
namespace {

TEST(Envelope, MeetAndDistanceOfBoxes) {
  const Envelope a{0, 0, 10, 10};
  const struct {
    Envelope b;
    bool meets;
    double distance;
  } cases[] = {
      {{5, 5, 6, 6}, true, 0},           // inside
      {{10, 0, 20, 10}, true, 0},        // sharing an edge
      {{10, 10, 11, 11}, true, 0},       // sharing a corner
      {{13, 0, 20, 10}, false, 3},       // east
      {{-7, -4, -3, 20}, false, 3},      // west
      {{13, 14, 20, 20}, false, 5},      // north-east: 3, 4, 5
      {{0, -20, 10, -0.5}, false, 0.5},  // south
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a.meets(c.b), c.meets) << c.b.minx << " " << c.b.miny;
    EXPECT_EQ(c.b.meets(a), c.meets);
    EXPECT_DOUBLE_EQ(a.distance(c.b), c.distance);
    EXPECT_DOUBLE_EQ(c.b.distance(a), c.distance);
  }
}

TEST(PolygonalPart, KeepsTheAreasOfAnyGeometry) {
  const Geos ctx;
  const struct {
    const char* wkt;
    const char* type;
    double area;
  } cases[] = {
      {"POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))", "Polygon", 1},
      {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((2 0, 3 0, 3 1, 2 0)))", "MultiPolygon", 1.5},
      // What an intersection leaves where a corridor meets the parcel along a line.
      {"GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0)), LINESTRING (6 4, 8 4))", "Polygon", 16},
      {"GEOMETRYCOLLECTION (POINT (9 9), POLYGON ((0 0, 1 0, 1 1, 0 0)),"
       " GEOMETRYCOLLECTION (POLYGON ((5 5, 6 5, 6 6, 5 5)), LINESTRING (0 9, 1 9)))",
       "MultiPolygon", 1},
      {"GEOMETRYCOLLECTION (LINESTRING (0 0, 1 1), POINT (2 2))", "Polygon", 0},
      {"LINESTRING (0 0, 1 1)", "Polygon", 0},
      {"POLYGON EMPTY", "Polygon", 0},
  };
  for (const auto& c : cases) {
    const Geom g = polygonal_part(ctx.from_wkt(c.wkt));
    EXPECT_EQ(g.type_name(), c.type) << c.wkt;
    EXPECT_DOUBLE_EQ(g.area(), c.area) << c.wkt;
    EXPECT_EQ(g.is_empty(), c.area == 0) << c.wkt;
    EXPECT_TRUE(g.is_valid()) << c.wkt;
  }
}

TEST(ValidArea, RepairsOnlyWhatIsInvalidAndKeepsEveryArea) {
  const Geos ctx;
  const char* const valid = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 2))";
  const Geom kept = valid_area(ctx.from_wkt(valid));
  EXPECT_EQ(kept.wkt(), ctx.from_wkt(valid).wkt());  // untouched, vertex for vertex
  // A ring crossing itself: both lobes.
  const Geom bowtie = valid_area(ctx.from_wkt("POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0))"));
  EXPECT_TRUE(bowtie.is_valid());
  EXPECT_EQ(bowtie.type_name(), "MultiPolygon");
  EXPECT_DOUBLE_EQ(bowtie.area(), 2);
  // A spike: the area without it, and no line beside it.
  const Geom spiked = valid_area(ctx.from_wkt("POLYGON ((0 0, 4 0, 4 2, 8 2, 4 2, 4 4, 0 4, 0 0))"));
  EXPECT_TRUE(spiked.is_valid());
  EXPECT_EQ(spiked.type_name(), "Polygon");
  EXPECT_DOUBLE_EQ(spiked.area(), 16);
}

TEST(DisjointPolygons, EachNewPolygonLosesWhatTheHeldOnesCover) {
  const Geos ctx;
  DisjointPolygons held(ctx);
  const auto box = [&](double x0, double y0, double x1, double y1) {
    return ctx.from_wkt("POLYGON ((" + std::to_string(x0) + " " + std::to_string(y0) + ", " + std::to_string(x1) + " " +
                        std::to_string(y0) + ", " + std::to_string(x1) + " " + std::to_string(y1) + ", " +
                        std::to_string(x0) + " " + std::to_string(y1) + ", " + std::to_string(x0) + " " +
                        std::to_string(y0) + "))");
  };
  // Nothing held: the polygon itself.
  EXPECT_DOUBLE_EQ(held.less_held(box(0, 0, 10, 10)).area(), 100);
  held.add(held.less_held(box(0, 0, 10, 10)));
  held.add(held.less_held(box(100, 0, 110, 10)));  // far away
  // Overlapping the first by a strip, and touching the far one: the strip goes.
  const Geom second = held.less_held(box(8, 0, 100, 10));
  EXPECT_DOUBLE_EQ(second.area(), 900);
  held.add(second.clone());
  // Over all three: only its own part is left; lines where it only touched
  // a held polygon are not kept.
  const Geom third = held.less_held(box(-5, -5, 115, 0));
  EXPECT_DOUBLE_EQ(third.area(), 600);
  EXPECT_EQ(third.type_name(), "Polygon");
  // Covered whole: an empty area, not an error; an empty polygon is not held.
  const Geom none = held.less_held(box(1, 1, 2, 2));
  EXPECT_TRUE(none.is_empty());
  held.add(none.clone());
  EXPECT_EQ(held.size(), 3u);
  // A collection with a line beside its polygon gives the polygon's part.
  const Geom mixed = held.less_held(
      ctx.from_wkt("GEOMETRYCOLLECTION (POLYGON ((0 20, 20 20, 20 30, 0 30, 0 20)), LINESTRING (0 40, 5 40))"));
  EXPECT_EQ(mixed.type_name(), "Polygon");
  EXPECT_DOUBLE_EQ(mixed.area(), 200);
}

// A prepared polygon settles whether a line lies in its interior, not on
// its boundary.
TEST(GeosPrepared, ContainsProperly) {
  const Geos ctx;
  const Geom square = ctx.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  const Prepared p(square);
  EXPECT_TRUE(p.contains_properly(ctx.from_wkt("LINESTRING (1 1, 9 9)")));
  EXPECT_FALSE(p.contains_properly(ctx.from_wkt("LINESTRING (0 1, 9 9)")));  // starts on the boundary
  EXPECT_TRUE(p.contains(ctx.from_wkt("LINESTRING (0 1, 9 9)")));
  EXPECT_FALSE(p.contains_properly(ctx.from_wkt("LINESTRING (1 1, 11 9)")));
}

}  // namespace
}  // namespace rc::geo
