#include "design/contour_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/work_pool.h"
#include "geo/geos.h"
#include "numeric/terrain.h"

namespace rc::design {
namespace {

using geo::XY;

class ContourPieces : public ::testing::Test {
 protected:
  // The 2 m grid over [0, 100]^2 with heights given by f.
  template <class F>
  static numeric::TerrainGrid grid(F f) {
    numeric::TerrainGrid g = numeric::grid_layout({0, 0, 100, 100}, 2.0);
    for (size_t i = 0; i < g.ZI.size(); ++i) g.ZI.values()[i] = f(g.XI.values()[i], g.YI.values()[i]);
    return g;
  }
  // Ground rising 1 m per metre of x: the contour of level z is the line x = z.
  static numeric::TerrainGrid slope() {
    return grid([](double x, double) { return x; });
  }
  geo::Geom poly(std::vector<XY> ring) { return geos_.polygon_closed(ring); }
  geo::Geom box(double x0, double y0, double x1, double y1) { return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

  static std::vector<double> lengths(const std::vector<geo::Geom>& pieces) {
    std::vector<double> out;
    for (const geo::Geom& p : pieces) {
      EXPECT_EQ(p.type_id(), GEOS_LINESTRING);
      out.push_back(p.length());
    }
    return out;
  }

  // The plain clip: each line intersected with the polygon by GEOS.
  std::vector<geo::Geom> plain_clip(const std::vector<numeric::Polyline>& lines, const geo::Geom& poly) {
    std::vector<geo::Geom> out;
    for (const numeric::Polyline& l : lines) {
      geo::Geom i = geos_.line_string(l).intersection(poly);
      if (i.type_id() == GEOS_LINESTRING) {
        if (!i.is_empty() && i.length() > 10) out.push_back(std::move(i));
      } else if (i.type_id() == GEOS_MULTILINESTRING) {
        for (int k = 0; k < i.num_geometries(); ++k) {
          if (i.part(k).length() > 10) out.push_back(i.part(k));
        }
      }
    }
    return out;
  }

  geo::Geos geos_;
  numeric::ContourAxes ax_;
};

TEST_F(ContourPieces, PiecesInsideThePolygonOrItsHalfMetreShrinkage) {
  const auto g = slope();
  struct Case {
    const char* what;
    std::vector<XY> ring;
    double z;
    const char* mode;
    std::vector<double> want;
  };
  const std::vector<XY> square{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  // A "C" open to the right: the line x = 50.5 crosses its two arms.
  const std::vector<XY> c_shape{{10, 10}, {90, 10}, {90, 30}, {30, 30}, {30, 70}, {90, 70}, {90, 90}, {10, 90}};
  // The same with an upper arm only 8 m deep.
  const std::vector<XY> c_thin{{10, 10}, {90, 10}, {90, 30}, {30, 30}, {30, 82}, {90, 82}, {90, 90}, {10, 90}};
  const Case cases[] = {
      {"square", square, 50.5, "snap", {80}},
      {"square, offset", square, 50.5, "offset", {79}},
      {"misspelt mode acts as snap", square, 50.5, "ofset", {80}},
      {"level above the grid", square, 150, "snap", {}},
      {"level below the grid", square, -5, "snap", {}},
      {"two arms, one piece each", c_shape, 50.5, "snap", {20, 20}},
      {"two arms, offset", c_shape, 50.5, "offset", {19, 19}},
      {"an arm of 8 m is dropped", c_thin, 50.5, "snap", {20}},
      {"exactly 10 m is dropped", {{0, 20}, {100, 20}, {100, 30}, {0, 30}}, 50.5, "snap", {}},
      {"10.5 m is kept", {{0, 20}, {100, 20}, {100, 30.5}, {0, 30.5}}, 50.5, "snap", {10.5}},
      // A strip 0.8 m wide: whole in "snap", nothing left after shrinking.
      {"narrow strip", {{50.1, 5}, {50.9, 5}, {50.9, 95}, {50.1, 95}}, 50.5, "snap", {90}},
      {"narrow strip, offset", {{50.1, 5}, {50.9, 5}, {50.9, 95}, {50.1, 95}}, 50.5, "offset", {}},
      // Touching the line at one vertex only: a point, no piece.
      {"touching at a point", {{50.5, 50}, {80, 40}, {80, 60}}, 50.5, "snap", {}},
      // A stretch of 20 m plus a touching vertex: a mixed collection, nothing.
      {"lines and a point", {{40, 10}, {90, 10}, {90, 85}, {50.5, 80}, {80, 70}, {80, 30}, {40, 30}}, 50.5, "snap", {}},
  };
  for (const Case& c : cases) {
    const auto pieces = get_all_contour_segments(g, c.z, ax_, poly(c.ring), c.mode);
    const auto got = lengths(pieces);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.what;
    for (const geo::Geom& p : pieces)
      for (const XY& q : p.coords()) EXPECT_NEAR(q.x, 50.5, 1e-9) << c.what;
  }
  EXPECT_EQ(ax_.size(), std::size(cases));
}

TEST_F(ContourPieces, OffsetPiecesStayHalfAMetreInside) {
  const auto g = slope();
  const geo::Geom p = box(10, 10, 90, 90);
  const auto pieces = get_all_contour_segments(g, 50.5, ax_, p, "offset");
  ASSERT_EQ(pieces.size(), 1u);
  for (const XY& q : pieces[0].coords()) EXPECT_TRUE(q.y >= 10.5 - 1e-9 && q.y <= 89.5 + 1e-9) << q.y;
}

TEST_F(ContourPieces, ClosedLoopInsideStaysClosed) {
  // A cone: the level 80 is a circle of radius 20 round (50, 50).
  const auto g = grid([](double x, double y) { return 100 - std::hypot(x - 50, y - 50); });
  const auto pieces = get_all_contour_segments(g, 80, ax_, box(5, 5, 95, 95));
  ASSERT_EQ(pieces.size(), 1u);
  const auto pts = pieces[0].coords();
  EXPECT_EQ(pts.front(), pts.back());
  EXPECT_NEAR(pieces[0].length(), 2 * M_PI * 20, 0.5);

  // Cut by a polygon that holds the part left of x = 40 (the loop starts near
  // its bottom, outside it): one open arc, where cos(angle) <= -0.5.
  const auto arc = get_all_contour_segments(g, 80, ax_, box(5, 5, 40, 95));
  ASSERT_EQ(arc.size(), 1u);
  const auto arc_pts = arc[0].coords();
  EXPECT_NE(arc_pts.front(), arc_pts.back());
  EXPECT_NEAR(arc[0].length(), 20 * 2 * std::acos(0.5), 0.5);
}

TEST_F(ContourPieces, EveryCallLeavesOneContourSetOnTheAxes) {
  const auto g = slope();
  const geo::Geom p = box(10, 10, 90, 90);
  for (double z : {20.5, 150.0, 60.5}) get_all_contour_segments(g, z, ax_, p, "offset");
  ASSERT_EQ(ax_.size(), 3u);
  EXPECT_EQ(ax_[0].levels, std::vector<double>{20.5});
  ASSERT_EQ(ax_[1].allsegs.size(), 1u);
  EXPECT_EQ(ax_[1].allsegs[0].size(), 0u);
  ASSERT_EQ(ax_[2].allsegs.size(), 1u);
  ASSERT_EQ(ax_[2].allsegs[0].size(), 1u);
  ASSERT_FALSE(ax_[2].allsegs[0][0].empty());
  EXPECT_EQ(ax_[2].allsegs[0][0].front(), (XY{60.5, 100}));  // the whole traced line, uncut
}

TEST_F(ContourPieces, LinesClippedWithTheFixedTerracesRules) {
  // The fixed terraces keep pieces longer than 1 m and skip lines of two
  // points before clipping.
  const geo::Geom p = box(0, 0, 10, 10);
  struct Case {
    const char* what;
    std::vector<numeric::Polyline> lines;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"exactly 1 m is dropped", {{{4, -5}, {4, 1}, {4, 1}, {4, 1}}}, {}},
      {"just over 1 m is kept", {{{4, -5}, {4, 0.5}, {4, 1.000001}}}, {1.000001}},
      {"two points are skipped", {{{4, 2}, {4, 8}}}, {}},
      {"three points are clipped", {{{4, 2}, {4, 5}, {4, 8}}}, {6}},
      {"in and out and in again", {{{2, -1}, {2, 11}, {3, 11}, {3, -1}}}, {10, 10}},
      {"only touching a corner", {{{-1, 1}, {0, 0}, {1, -1}}}, {}},
      {"lines in their order", {{{1, -1}, {1, 4}, {1, 11}}, {{{-5, 5}, {5, 5}, {15, 5}}}}, {10, 10}},
  };
  for (const Case& c : cases) {
    const auto got = lengths(clip_lines_to_polygon(c.lines, p, 1.0, 2));
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << c.what;
  }
  EXPECT_TRUE(clip_lines_to_polygon(cases[3].lines, geos_.empty_polygon(), 1.0, 2).empty());
}

// Pieces of one polygon level after level, as a search asks for them: the
// same as get_all_contour_segments gives, piece for piece and point for point.
TEST_F(ContourPieces, PolygonContoursGiveExactlyWhatTheRoutineGives) {
  // Two summits, a saddle between them and a valley, over a 200 x 160 grid.
  numeric::TerrainGrid g = numeric::grid_layout({0, 0, 200, 160}, 2.0);
  for (size_t i = 0; i < g.ZI.size(); ++i) {
    const double x = g.XI.values()[i], y = g.YI.values()[i];
    g.ZI.values()[i] = 100 + 0.05 * x + 30 * std::exp(-(std::pow(x - 60, 2) + std::pow(y - 80, 2)) / 1500) +
                       25 * std::exp(-(std::pow(x - 140, 2) + std::pow(y - 90, 2)) / 1200) -
                       8 * std::exp(-(std::pow(x - 100, 2) + std::pow(y - 20, 2)) / 500);
  }
  const std::vector<geo::Geom> polys = [&] {
    std::vector<geo::Geom> v;
    v.push_back(box(20, 30, 110, 130));                   // round the first summit
    v.push_back(geos_.from_wkt("LINESTRING (10 20, 100 90, 190 100)").buffer(12));  // a corridor across both
    v.push_back(geos_.from_wkt("POLYGON ((60 40, 180 40, 180 150, 60 150, 60 40), (90 60, 150 60, 150 120, 90 120, 90 60))"));
    v.push_back(geos_.from_wkt("MULTIPOLYGON (((30 60, 90 60, 90 100, 30 100, 30 60)), ((120 70, 170 70, 170 120, 120 120, 120 70)))"));
    v.push_back(box(150, -40, 260, 90));                  // reaching past the grid
    v.push_back(box(90, 90, 90.8, 140));                  // empty once shrunk
    return v;
  }();
  size_t pieces_seen = 0, rings_seen = 0;
  for (const geo::Geom& poly : polys) {
    for (const char* mode : {"offset", "snap"}) {
      PolygonContours contours(g, poly, mode);
      for (double z = 150.3; z > 95; z -= 0.7) {
        const auto want = get_all_contour_segments(g, z, ax_, poly, mode);
        const auto& got = contours.at(z);
        ASSERT_EQ(got.size(), want.size()) << poly.wkt() << " " << mode << " z " << z;
        for (size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i].wkt(), want[i].wkt()) << mode << " z " << z;
          rings_seen += got[i].is_ring();
        }
        pieces_seen += got.size();
      }
    }
  }
  EXPECT_GT(pieces_seen, 400u);
  EXPECT_GT(rings_seen, 20u);
}

TEST_F(ContourPieces, PolygonContoursTraceALevelOnce) {
  const auto g = slope();
  PolygonContours contours(g, box(10, 10, 90, 90), "offset");
  const auto* first = &contours.at(50.5);
  EXPECT_EQ(first, &contours.at(50.5));
  EXPECT_EQ(contours.at(20.5).size(), 1u);
  EXPECT_TRUE(contours.at(150.0).empty());
  EXPECT_TRUE(contours.at(150.0).empty());
  EXPECT_EQ(contours.traces(), 3u);
  EXPECT_EQ(contours.lookups(), 5u);
}

// The clipper settles lines wholly inside or outside the polygon without an
// overlay: every piece must be what GEOS's intersection of the line gives,
// point for point (closed loops inside included), in the lines' order.
TEST_F(ContourPieces, ClipperGivesWhatTheIntersectionGives) {
  numeric::TerrainGrid g = grid([](double x, double y) {
    return 50 + 20 * std::sin(x / 9) * std::cos(y / 13) + 0.2 * x;  // loops, saddles, long lines
  });
  std::vector<geo::Geom> polys;
  polys.push_back(geos_.from_wkt("LINESTRING (5 10, 40 60, 95 70)").buffer(9));
  polys.push_back(geos_.from_wkt("POLYGON ((5 5, 95 5, 95 95, 5 95, 5 5), (30 30, 70 30, 70 70, 30 70, 30 30))"));
  polys.push_back(box(20, 20, 60, 45).buffer(-0.5));
  // Small beside the lines, with edges on the grid's lines (where contours
  // have vertices) and a hole: lines leave and re-enter its box.
  polys.push_back(box(42, 20, 58, 80));
  polys.push_back(geos_.from_wkt("POLYGON ((22 62, 48 62, 48 88, 22 88, 22 62), (30 70, 40 70, 40 80, 30 80, 30 70))"));

  // Heights in whole metres too: contours through nodes, plateaus, lines
  // touching the polygons' edges that lie on the grid's lines.
  numeric::TerrainGrid stepped = g;
  for (double& z : stepped.ZI.values()) z = std::round(z);
  const std::vector<double> xs = g.xs(), ys = g.ys();
  size_t pieces = 0, whole = 0;
  for (const numeric::TerrainGrid* grid : {&g, &stepped}) {
    for (const geo::Geom& poly : polys) {
      const LineClipper plain(poly);
      const LineClipper by_cells(poly, xs, ys);
      for (double z = 31.5; z < 90; z += 0.65) {
        const auto lines = numeric::trace_level(grid->XI, grid->YI, grid->ZI, grid == &g ? z : std::round(z));
        const auto want = plain_clip(lines, poly);
        for (const LineClipper* clipper : {&plain, &by_cells}) {
          const auto got = clipper->clip(lines, 10);
          ASSERT_EQ(got.size(), want.size()) << "z " << z << (clipper == &plain ? " plain" : " by cells");
          for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].coords(), want[i].coords()) << "z " << z << " piece " << i;
            for (const numeric::Polyline& l : lines) whole += got[i].coords() == l;
          }
          pieces += got.size();
        }
      }
    }
  }
  EXPECT_GT(pieces, 400u);
  EXPECT_GT(whole, 40u);  // lines that lay wholly inside
}

// The same on a grid of 600 m with a long winding corridor as polygon: the
// clipper hands GEOS short stretches with the polygon cut to a tile around
// them, and long ones with the whole polygon.
TEST_F(ContourPieces, ClipperGivesWhatTheIntersectionGivesOnABigPolygon) {
  numeric::TerrainGrid g = numeric::grid_layout({0, 0, 600, 600}, 2.0);
  for (size_t i = 0; i < g.ZI.size(); ++i) {
    const double x = g.XI.values()[i], y = g.YI.values()[i];
    g.ZI.values()[i] = 100 + 15 * std::sin(x / 60) * std::cos(y / 85) + 0.05 * x;
  }
  std::vector<XY> path;
  for (double t = 0; t <= 1.0001; t += 0.01) path.push_back({30 + 540 * t, 300 + 220 * std::sin(9 * t)});
  const geo::Geom corridor = geos_.line_string(path).buffer(14).buffer(-0.5);
  const std::vector<double> xs = g.xs(), ys = g.ys();
  const LineClipper by_cells(corridor, xs, ys);
  size_t pieces = 0;
  for (double z = 82.5; z < 135; z += 0.9) {
    const auto lines = numeric::trace_level(g.XI, g.YI, g.ZI, z);
    const auto got = by_cells.clip(lines, 10);
    const auto want = plain_clip(lines, corridor);
    ASSERT_EQ(got.size(), want.size()) << "z " << z;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].coords(), want[i].coords()) << "z " << z << " piece " << i;
    pieces += got.size();
  }
  EXPECT_GT(pieces, 100u);
}

// Levels a search reaches by adding and taking away its steps come out a few
// ulps off the lattice they lie on; those share one trace, others do not.
TEST_F(ContourPieces, LevelsOnTheLatticeShareOneTrace) {
  const auto g = grid([](double x, double y) { return 0.3 * x + 0.1 * y; });
  PolygonContours contours(g, box(10, 10, 90, 90), "offset");
  contours.share_levels_on(20.37, 0.05);
  double z = 20.37;
  for (int i = 0; i < 7; ++i) z -= 0.1;  // 19.67, a little off
  for (int i = 0; i < 3; ++i) z += 0.05;
  ASSERT_NE(z, 19.82);
  const auto* first = &contours.at(z);
  EXPECT_EQ(first, &contours.at(20.37 - 0.55));
  EXPECT_EQ(contours.traces(), 1u);
  EXPECT_NE(first, &contours.at(19.83));  // a centimetre off the lattice
  EXPECT_NE(first, &contours.at(19.87));  // the next point of the lattice
  EXPECT_EQ(contours.traces(), 3u);
  // The union of a level is made once, from its pieces.
  const geo::Geom& u = contours.united(z);
  EXPECT_EQ(&u, &contours.united(19.82));
  EXPECT_NEAR(u.length(), first->front().length(), 1e-9);
  // take() traces anew and keeps nothing.
  const auto taken = contours.take(z);
  ASSERT_EQ(taken.size(), first->size());
  EXPECT_EQ(taken.front().coords(), first->front().coords());
  EXPECT_EQ(contours.traces(), 3u);
}

// Levels traced ahead on the pool's threads do not decide which z of a
// lattice point is traced: a point keeps the pieces of the first z asked for
// there, as on one thread, where nothing is traced ahead. Here the search
// goes down by steps of 0.1 from 20.17 and the point 19.87 is then asked for
// as 20.37 - 0.5, a few ulps off the z the steps reach.
TEST_F(ContourPieces, LevelsTracedAheadKeepTheFirstZAskedFor) {
  base::WorkPool& pool = base::WorkPool::shared();
  if (pool.lanes() < 2) GTEST_SKIP() << "one thread: nothing is traced ahead";
  const auto g = grid([](double x, double y) { return 0.3 * x + 0.1 * y; });
  const geo::Geom area = box(10, 10, 90, 90);
  double stepped = 20.17;
  for (int i = 0; i < 3; ++i) stepped -= 0.1;
  const double asked = 20.37 - 0.5;
  ASSERT_NE(stepped, asked);
  PolygonContours probe(g, area, "offset");
  ASSERT_NE(probe.take(stepped).front().coords(), probe.take(asked).front().coords()) << "the two z trace apart";

  std::vector<std::vector<XY>> got[2];
  for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
    pool.set_thread_limit(threads);
    PolygonContours contours(g, area, "offset");
    contours.share_levels_on(20.37, 0.05);
    contours.at(20.17, -0.1);  // and, on the pool, the levels below it
    for (const geo::Geom& piece : contours.at(asked)) got[threads].push_back(piece.coords());
  }
  pool.set_thread_limit(0);
  ASSERT_FALSE(got[1].empty());
  EXPECT_TRUE(got[0] == got[1]) << "the pieces at " << asked << " depend on the levels traced ahead";
  EXPECT_TRUE(got[1].front() == probe.take(asked).front().coords()) << "not the pieces of the z asked for";
}

TEST(LengthKey, LongestPieceIsTheFirstOfTheGreatestLength) {
  geo::Geos geos;
  std::vector<geo::Geom> pieces;
  for (const char* wkt : {"LINESTRING (0 0, 3 4)", "LINESTRING (0 0, 6 8, 6 20)", "LINESTRING (0 0, 0 18)",
                          "LINESTRING (10 10, 10 20, 22 20)"}) {
    pieces.push_back(geos.from_wkt(wkt));
  }
  EXPECT_EQ(length_key(pieces[0]), 5.0);
  EXPECT_EQ(length_key(pieces[1]), 22.0);
  // Pieces 1 and 3 both measure 22 m: the earlier one wins.
  EXPECT_EQ(&longest_piece(pieces), &pieces[1]);
  EXPECT_EQ(&longest_piece(std::span<const geo::Geom>(pieces).subspan(2)), &pieces[3]);
  EXPECT_EQ(&longest_piece(std::span<const geo::Geom>(pieces).first(1)), &pieces[0]);
  EXPECT_THROW(longest_piece({}), std::invalid_argument);
}

}  // namespace
}  // namespace rc::design
