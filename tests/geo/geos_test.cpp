#include "geo/geos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace rc::geo {
namespace {

// Each failing call throws GeosError naming the operation, followed by GEOS's
// own message when GEOS gave one.
struct FailingCall {
  const char* what;
  std::function<void(const Geos&)> call;
  const char* message_start;  // what the message starts with
  bool geos_message;          // GEOS's own message follows
};

TEST(GeosErrors, EachFailureNamesItsOperationAndGeosMessage) {
  const std::vector<FailingCall> cases = {
      {"unreadable WKT", [](const Geos& g) { g.from_wkt("POLYGON ((0 0, 1 1"); }, "GEOS: WKT: ", true},
      {"X of a line", [](const Geos& g) { g.from_wkt("LINESTRING (0 0, 1 1)").xy(); }, "GEOS: point X: ", true},
      {"project onto a line with a line",
       [](const Geos& g) {
         const Geom line = g.from_wkt("LINESTRING (0 0, 1 1)");
         line.project(line);
       },
       "GEOS: project: ", true},
      {"part past the end",
       [](const Geos& g) { g.from_wkt("MULTIPOINT ((0 0), (1 1))").part(2); }, "GEOS: part of a collection", false},
      {"part before the start",
       [](const Geos& g) { g.from_wkt("MULTIPOINT ((0 0), (1 1))").part(-1); }, "GEOS: part of a collection", false},
      {"centroid of nothing", [](const Geos& g) { g.from_wkt("POLYGON EMPTY").centroid(); },
       "GEOS: the centroid of an empty geometry", false},
      {"ring of two points",
       [](const Geos& g) {
         const std::vector<XY> ring = {{0, 0}, {1, 1}};
         g.polygon(ring);
       },
       "Vòng ranh chỉ có 2 điểm: một vùng cần ít nhất 4 điểm (3 đỉnh và điểm cuối trùng điểm đầu) (GEOS: linear ring: ",
       true},
      {"ring of four that is not closed",
       [](const Geos& g) {
         const std::vector<XY> ring = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
         g.polygon(ring);
       },
       "GEOS: linear ring: ", true},
      {"exterior ring of a point", [](const Geos& g) { g.point({1, 2}).exterior_ring(); },
       "GEOS: exterior ring", false},
  };
  for (const FailingCall& c : cases) {
    SCOPED_TRACE(c.what);
    const Geos ctx;
    try {
      c.call(ctx);
      ADD_FAILURE() << "no GeosError";
    } catch (const GeosError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind(c.message_start, 0), 0u) << msg;
      if (c.geos_message) {
        EXPECT_GT(msg.size(), std::string(c.message_start).size()) << msg;
      }
    }
    // The message of one failure does not leak into the next one.
    EXPECT_TRUE(ctx.last_error().empty()) << ctx.last_error();
  }
}

TEST(GeosErrors, RunThrowsOnlyOnTheCallsErrorValue) {
  const Geos ctx;
  EXPECT_EQ(ctx.run("count", Geos::kFailedCount, [](GEOSContextHandle_t) { return 0; }), 0);
  EXPECT_THROW(ctx.run("count", Geos::kFailedCount, [](GEOSContextHandle_t) { return -1; }), GeosError);
  EXPECT_EQ(ctx.run("status", Geos::kFailedStatus, [](GEOSContextHandle_t) { return 1; }), 1);
  EXPECT_THROW(ctx.run("status", Geos::kFailedStatus, [](GEOSContextHandle_t) { return 0; }), GeosError);
  const Geom line = ctx.from_wkt("LINESTRING (0 0, 4 0)");
  EXPECT_FALSE(ctx.test("predicate", [](GEOSContextHandle_t) { return char{0}; }));
  EXPECT_TRUE(ctx.test("predicate", [](GEOSContextHandle_t) { return char{1}; }));
  EXPECT_THROW(ctx.test("predicate", [](GEOSContextHandle_t) { return char{2}; }), GeosError);
  // An operation the wrapper has no method for goes through the same helpers.
  const Geom merged = ctx.geom("line merge", GEOSLineMerge_r, line.get());
  EXPECT_DOUBLE_EQ(ctx.measure("length", GEOSLength_r, merged.get()), 4.0);
}

TEST(GeosCoords, PlainAndWithHeights) {
  const Geos ctx;
  const Geom line3 = ctx.from_wkt("LINESTRING Z (0 0 5, 3 4 6)");
  EXPECT_EQ(line3.coords(), (std::vector<XY>{{0, 0}, {3, 4}}));
  EXPECT_EQ(line3.coords<XYZ>(), (std::vector<XYZ>{{0, 0, 5}, {3, 4, 6}}));

  const Geom line2 = ctx.from_wkt("LINESTRING (0 0, 3 4)");
  const std::vector<XYZ> flat = line2.coords<XYZ>();
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_TRUE(std::isnan(flat[0].z));
  EXPECT_EQ(flat[1].x, 3.0);

  // A polygon gives its shell; a point its one coordinate; an empty geometry none.
  const Geom square = ctx.from_wkt("POLYGON ((0 0, 2 0, 2 2, 0 0), (0.5 0.2, 1 0.2, 1 0.5, 0.5 0.2))");
  EXPECT_EQ(square.coords().size(), 4u);
  EXPECT_EQ(square.coords().back(), (XY{0, 0}));
  EXPECT_EQ(ctx.point({7, 8}).coords(), (std::vector<XY>{{7, 8}}));
  EXPECT_EQ(ctx.point({7, 8}).xy(), (XY{7, 8}));
  EXPECT_TRUE(ctx.from_wkt("LINESTRING EMPTY").coords<XYZ>().empty());
}

TEST(GeosLinearReferencing, FractionTimesLengthIsGeosNormalizedPoint) {
  const Geos ctx;
  const Geom line = ctx.from_wkt("LINESTRING (0 0, 0.3 0.1, 0.7 0.7, 1.1 0.2)");
  const double length = line.length();
  for (const double f : {0.0, 1e-9, 0.1, 1.0 / 3.0, 0.5, 0.77, 1.0 - 1e-12, 1.0}) {
    const Geom normalized = ctx.geom("normalized", GEOSInterpolateNormalized_r, line.get(), f);
    EXPECT_EQ(line.interpolate(f * length), normalized.xy()) << f;
  }
  // A negative distance counts back from the end; both ends clamp to the line.
  const XY back = line.interpolate(-(length - 0.3));
  const XY ahead = line.interpolate(0.3);
  EXPECT_NEAR(back.x, ahead.x, 1e-15);
  EXPECT_NEAR(back.y, ahead.y, 1e-15);
  EXPECT_EQ(line.interpolate(-length - 1.0), (XY{0, 0}));
  EXPECT_EQ(line.interpolate(length + 1.0), (XY{1.1, 0.2}));
  EXPECT_NEAR(line.project(ctx.point({0.3, 0.1})), std::hypot(0.3, 0.1), 1e-15);
}

TEST(GeosPrepared, InteriorOnlyAndBothSidesOfTheEdge) {
  const Geos ctx;
  const Geom square = ctx.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  const Prepared p(square);
  EXPECT_TRUE(p.contains_xy(5, 5));
  EXPECT_TRUE(p.contains_xy(1e-9, 5));
  EXPECT_FALSE(p.contains_xy(0, 5));  // on the boundary: not in the interior
  EXPECT_FALSE(p.contains_xy(-1e-9, 5));
  EXPECT_TRUE(p.intersects(ctx.point({0, 5})));
  EXPECT_FALSE(p.intersects(ctx.point({-1e-9, 5})));
  EXPECT_TRUE(square.contains(ctx.point({5, 5})));
  EXPECT_FALSE(square.intersects(ctx.point({11, 5})));
}

TEST(GeosMeasures, AreaLengthBoundsCentroidAndTypes) {
  const Geos ctx;
  const Geom square = ctx.from_wkt("POLYGON ((0 0, 4 0, 4 2, 0 2, 0 0))");
  EXPECT_EQ(square.area(), 8.0);
  EXPECT_EQ(square.length(), 12.0);
  const Envelope e = square.bounds();
  EXPECT_EQ((std::vector<double>{e.minx, e.miny, e.maxx, e.maxy}), (std::vector<double>{0, 0, 4, 2}));
  EXPECT_EQ(square.centroid(), (XY{2, 1}));
  EXPECT_EQ(square.type_id(), GEOS_POLYGON);
  EXPECT_EQ(square.type_name(), "Polygon");
  EXPECT_TRUE(square.is_valid());
  EXPECT_FALSE(square.has_z());
  EXPECT_EQ(square.wkt(), "POLYGON ((0 0, 4 0, 4 2, 0 2, 0 0))");
  EXPECT_EQ(square.exterior_ring().wkt(), "LINESTRING (0 0, 4 0, 4 2, 0 2, 0 0)");
  const Geom bowtie = ctx.from_wkt("POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0))");
  EXPECT_FALSE(bowtie.is_valid());
  const Geom parts = ctx.from_wkt("MULTIPOINT ((0 0), (1 1))");
  EXPECT_EQ(parts.num_geometries(), 2);
  EXPECT_EQ(parts.part(1).xy(), (XY{1, 1}));
}

// An empty geometry has no bounds; its extent meets no box, not even one
// around the origin or the whole plane.
TEST(GeosMeasures, ExtentOfAnEmptyGeometryMeetsNothing) {
  const Geos ctx;
  const Geom square = ctx.from_wkt("POLYGON ((0 0, 4 0, 4 2, 0 2, 0 0))");
  const Envelope e = square.extent();
  EXPECT_EQ((std::vector<double>{e.minx, e.miny, e.maxx, e.maxy}), (std::vector<double>{0, 0, 4, 2}));
  for (const char* wkt : {"POLYGON EMPTY", "GEOMETRYCOLLECTION EMPTY", "LINESTRING EMPTY"}) {
    SCOPED_TRACE(wkt);
    const Geom empty = ctx.from_wkt(wkt);
    EXPECT_THROW(empty.bounds(), GeosError);
    const Envelope none = empty.extent();
    const double huge = 1e300;
    for (const Envelope& other : {e, Envelope{-5, -5, 5, 5}, Envelope{-huge, -huge, huge, huge}, none}) {
      EXPECT_FALSE(none.meets(other));
      EXPECT_FALSE(other.meets(none));
    }
  }
}


// The ground a ring encloses: every lobe of a ring that crosses itself, none
// of the lines a repair leaves beside the polygons, nothing for a ring that
// encloses nothing, and a valid polygon as it is.
TEST(GeosEnclosedArea, EveryLobeOfASelfCrossingRingAndNothingMore) {
  const Geos ctx;
  const struct {
    const char* name;
    const char* wkt;
    double area;
    int polygons;
  } cases[] = {
      // Two triangles of 2,500 m2, left and right, meeting at (50, 50); a
      // buffer of 0 alone keeps one of them.
      {"bow tie", "POLYGON ((0 0, 100 100, 100 0, 0 100, 0 0))", 5000, 2},
      // A spike out of the square and back: the repair keeps it as a line.
      {"spike", "POLYGON ((0 0, 10 0, 10 10, 15 15, 10 10, 0 10, 0 0))", 100, 1},
      {"ring touching itself", "POLYGON ((0 0, 10 0, 5 5, 10 10, 0 10, 5 5, 0 0))", 50, 2},
      {"valid square", "POLYGON ((0 0, 4 0, 4 2, 0 2, 0 0))", 8, 1},
      {"out and back", "POLYGON ((0 0, 10 0, 20 0, 10 0, 0 0))", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Geom drawn = ctx.from_wkt(c.wkt);
    const Geom enclosed = drawn.enclosed_area();
    EXPECT_TRUE(enclosed.is_valid());
    EXPECT_NEAR(enclosed.area(), c.area, 1e-9);
    EXPECT_EQ(static_cast<int>(enclosed.polygon_rings().size()), c.polygons);
    EXPECT_EQ(enclosed.is_empty(), c.polygons == 0);
    if (drawn.is_valid()) {
      EXPECT_EQ(enclosed.wkt(), drawn.wkt());
    }
  }
  // Both lobes are there: each triangle's centre lies inside.
  const Geom bowtie = ctx.from_wkt("POLYGON ((0 0, 100 100, 100 0, 0 100, 0 0))").enclosed_area();
  EXPECT_TRUE(bowtie.contains(ctx.point({20, 50})));
  EXPECT_TRUE(bowtie.contains(ctx.point({80, 50})));
  EXPECT_NEAR(bowtie.centroid().x, 50, 1e-9);
  EXPECT_NEAR(bowtie.centroid().y, 50, 1e-9);
}

TEST(GeosShareOutside, AreaOfPolygonsLengthOfLinesNothingOfTheRest) {
  const Geos ctx;
  const Geom area = ctx.from_wkt("POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))");
  const struct {
    const char* name;
    const char* wkt;
    double share;  // NaN: none
  } cases[] = {
      {"inside", "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))", 0},
      {"on the area's own edges", "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))", 0},
      {"half out", "POLYGON ((75 0, 125 0, 125 50, 75 50, 75 0))", 0.5},
      {"one per cent out", "POLYGON ((1 0, 101 0, 101 100, 1 100, 1 0))", 0.01},
      {"all out", "POLYGON ((200 0, 210 0, 210 10, 200 10, 200 0))", 1},
      {"two parts, one out",
       "MULTIPOLYGON (((10 10, 20 10, 20 20, 10 20, 10 10)), ((110 10, 120 10, 120 20, 110 20, 110 10)))", 0.5},
      {"line half out", "LINESTRING (50 50, 150 50)", 0.5},
      {"line along the edge", "LINESTRING (0 0, 100 0)", 0},
      {"lines", "MULTILINESTRING ((10 10, 20 10), (110 10, 130 10))", 2.0 / 3},
      {"line of no length", "LINESTRING (150 50, 150 50)", NAN},
      {"polygon of no area", "POLYGON ((150 0, 160 0, 170 0, 150 0))", NAN},
      {"point", "POINT (150 50)", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double got = ctx.from_wkt(c.wkt).share_outside(area);
    if (std::isnan(c.share)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_NEAR(got, c.share, 1e-12);
    }
  }
}

// A line clipped to an area (the line the first operand) keeps its
// direction in every piece, also in a piece that runs along an edge of the
// area drawn the other way: GEOS keeps the first operand's direction where
// two edges coincide. (With the area first, such a piece comes in the
// direction of the area's ring.) The planting rows are swept west to east
// and clipped this way.
TEST(GeosClip, ALineClippedToAnAreaKeepsItsDirection) {
  const Geos ctx;
  // Rings drawn both ways around a notch from the north; y = 0, 5 (the
  // notch's floor) and 10 run along their edges.
  const char* const areas[] = {
      "POLYGON ((0 0, 0 10, 4 10, 4 5, 6 5, 6 10, 10 10, 10 0, 0 0))",  // clockwise
      "POLYGON ((0 0, 10 0, 10 10, 6 10, 6 5, 4 5, 4 10, 0 10, 0 0))",  // counter-clockwise
  };
  struct Cut {
    double y;
    std::vector<std::pair<double, double>> pieces;  // start and end x, west to east
  };
  const Cut cuts[] = {{0, {{0, 10}}}, {3, {{0, 10}}}, {5, {{0, 4}, {4, 6}, {6, 10}}}, {7.5, {{0, 4}, {6, 10}}}, {10, {{0, 4}, {6, 10}}}};
  for (const char* wkt : areas) {
    const Geom area = ctx.from_wkt(wkt);
    for (const Cut& c : cuts) {
      for (const bool eastwards : {true, false}) {
        SCOPED_TRACE(std::string(wkt) + " y=" + std::to_string(c.y) + (eastwards ? " eastwards" : " westwards"));
        const XY ends[] = {{eastwards ? -5.0 : 15.0, c.y}, {eastwards ? 15.0 : -5.0, c.y}};
        const Geom cut = ctx.line_string(ends).intersection(area);
        std::vector<std::pair<double, double>> got;
        for (int i = 0; i < cut.num_geometries(); ++i) {
          const std::vector<XY> pts = cut.part(i).coords();
          ASSERT_GE(pts.size(), 2u) << cut.wkt();
          got.push_back({pts.front().x, pts.back().x});
        }
        std::vector<std::pair<double, double>> want = c.pieces;
        if (!eastwards) {
          for (auto& [a, b] : want) std::swap(a, b);
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << cut.wkt();
      }
    }
  }
}

}  // namespace
}  // namespace rc::geo

namespace rc::geo {
namespace {

// A geometry sent to other threads as WKB and read there into contexts of
// their own comes out the same, to every coordinate bit and part, and each
// thread's copy answers as the original does while the others work on theirs.
TEST(GeosCopies, WkbKeepsEveryCoordinateAndEachThreadWorksOnItsOwnCopy) {
  const Geos g;
  const Geom shapes[] = {
      g.from_wkt("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2)), ((20 0, 30 0, 25 8, 20 0)))"),
      g.line_string(std::vector<XYZ>{{0.1, 0.2, 100.3}, {1.0 / 3.0, 2.0 / 7.0, 101.1}}),
      g.polygon_closed(std::vector<XY>{{583012.123456789, 2322000.987654321}, {583100.5, 2322001.25}, {583050, 2322090}}),
      g.empty_polygon(),
  };
  for (const Geom& shape : shapes) {
    SCOPED_TRACE(shape.wkt());
    const Geos other;
    const Geom back = other.from_wkb(shape.wkb());
    EXPECT_EQ(back.wkt(), shape.wkt());
    EXPECT_EQ(back.type_id(), shape.type_id());
    EXPECT_EQ(back.has_z(), shape.has_z());
    EXPECT_EQ(back.polygon_rings(), shape.polygon_rings());
  }
  // Four threads clip lines against their own copies of one polygon at once.
  const Geom parcel = g.from_wkt("POLYGON ((0 0, 100 0, 100 60, 50 100, 0 60, 0 0))");
  const std::string bytes = parcel.wkb();
  std::vector<double> lengths(400), want(400);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double y = 0.25 * static_cast<double>(i);
    want[i] = g.line_string(std::vector<XY>{{-10, y}, {110, y}}).intersection(parcel).length();
  }
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const GeomCopy copy(bytes);
      for (std::size_t i = t; i < lengths.size(); i += 4) {
        const double y = 0.25 * static_cast<double>(i);
        const Geom line = copy.geos().line_string(std::vector<XY>{{-10, y}, {110, y}});
        lengths[i] = copy.prepared().intersects(line) ? line.intersection(copy.geom()).length() : 0.0;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(lengths, want);
  EXPECT_THROW(g.from_wkb(std::string("\x01\x02\x03", 3)), GeosError);
}

}  // namespace
}  // namespace rc::geo
