#include "design/sub_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/work_pool.h"
#include "cad/dxf.h"
#include "cad/dxf_readers.h"
#include "design/draw3d.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "support/test_support.h"

namespace rc::design {
namespace {

using geo::XY;

// A 2 m grid over a box with heights from f.
numeric::TerrainGrid hill(const geo::Envelope& box, const std::function<double(double, double)>& f) {
  numeric::TerrainGrid g = numeric::grid_layout(box, 2.0);
  for (size_t i = 0; i < g.ZI.size(); ++i) g.ZI.values()[i] = f(g.XI.values()[i], g.YI.values()[i]);
  return g;
}

// A split's build: its own GEOS context, drawing and log.
class Split : public ::testing::Test {
 protected:
  SplitContext ctx(const numeric::TerrainGrid& grid) {
    return {grid, "Đồi A", "Đồi_A", doc_.modelspace(),
            [this](const std::string& k, const std::string& t) { items_.emplace_back(k, t); }};
  }
  geo::Geom box(double x0, double y0, double x1, double y1) {
    return geos_.polygon_closed(std::vector<XY>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& [k, t] : items_) {
      if (k == kind) out.push_back(t);
    }
    return out;
  }
  static std::vector<geo::Geom> list(geo::Geom a) {
    std::vector<geo::Geom> v;
    v.push_back(std::move(a));
    return v;
  }

  geo::Geos geos_;
  cad::Document doc_;
  numeric::TerrainGrid flat_ = hill({0, 0, 10, 10}, [](double, double) { return 0.0; });
  std::vector<std::pair<std::string, std::string>> items_;
};

// ------------------------------------------------------------ worked hills

TEST_F(Split, PlanarSlopeIsOneSubPlot) {
  // Contours every 10 m across a 100 x 60 parcel: one branch whose corridor
  // covers the parcel, a peak by its position but without a closed contour.
  const auto g = hill({0, 0, 100, 60}, [](double x, double) { return 100 + 0.1 * x; });
  const auto plots = generate_sub_plots_by_branchnew(ctx(g), box(0, 0, 100, 60).buffer(0.01), 110, 100, 1);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_NEAR(plots[0].area(), 6000, 4);
  EXPECT_EQ(texts("log"), (std::vector<std::string>{
                              "---Đồi A :  Đang phân tích cấu trúc sườn núi (Spatial Partitioning) ---",
                              "Đồi A --> Đang phân tích cấu trúc đỉnh phức tạp cho lô 0...",
                              "--- Bat dau hau kiem va ve CAD cho 1 phan khu thuộc Đồi A ---",
                          }));
  EXPECT_TRUE(texts("error").empty());
}

TEST_F(Split, ConeJoinsItsSummitRingsIntoOneSpine) {
  // Rings every 2.22 m of radius around (80, 80): those of levels 99 .. 70 lie
  // whole in the 136 m square; level 69's circle (68.9 m) crosses its sides.
  const auto g = hill({12, 12, 148, 148}, [](double x, double y) { return 100 - 0.45 * std::hypot(x - 80, y - 80); });
  const auto plots = generate_sub_plots_by_branchnew(ctx(g), box(12, 12, 148, 148).buffer(0.01), 100, 56.7, 1);
  EXPECT_EQ(texts("log").at(2), "    + Đã nối 30 điểm đỉnh Đồi A thành đường xương sống.");
  double area = 0;
  for (const auto& p : plots) area += p.area();
  EXPECT_NEAR(area, 136.02 * 136.02, 5);
}

TEST_F(Split, EllipseIsCutAlongItsLongAxisIntoTwoSubPlots) {
  // One closed contour (level 49: 40 m by 20 m around (26, 49)); the lower
  // ones leave the 52 x 50 parcel. The cut runs along y = 49.
  const auto g = hill({0, 24, 52, 74}, [](double x, double y) { return 50 - 0.1 * std::hypot((x - 26) / 2, y - 49); });
  const auto plots = generate_sub_plots_by_branchnew(ctx(g), box(0, 24, 52, 74).buffer(0.01), 50, 47.2, 1);
  EXPECT_EQ(texts("log").at(2), "  Đồi A  + Đã xác định trục cắt từ một đỉnh duy nhất.");
  ASSERT_EQ(plots.size(), 2u);
  // Within the 0.1 m of the outlines' simplification.
  EXPECT_NEAR(plots[0].bounds().maxy, 49, 0.1);
  EXPECT_NEAR(plots[1].bounds().miny, 49, 0.1);
  for (const auto& p : plots) {
    EXPECT_EQ(p.type_id(), GEOS_POLYGON);
    EXPECT_NEAR(p.area(), 1300, 10);
  }
  EXPECT_NEAR(plots[0].intersection(plots[1]).area(), 0, 1e-9);
}

TEST_F(Split, NoLevelAboveTheLowestGivesNothing) {
  const auto g = hill({0, 0, 100, 60}, [](double x, double) { return 100 + 0.1 * x; });
  for (double z_max : {100.0, 99.0}) {
    items_.clear();
    EXPECT_TRUE(generate_sub_plots_by_branchnew(ctx(g), box(0, 0, 100, 60), z_max, 100, 1).empty());
    EXPECT_EQ(texts("log"), (std::vector<std::string>{
                                "---Đồi A :  Đang phân tích cấu trúc sườn núi (Spatial Partitioning) ---",
                                "--- Bat dau hau kiem va ve CAD cho 0 phan khu thuộc Đồi A ---",
                            }));
  }
  EXPECT_EQ(doc_.modelspace().entity_count(), 0u);
}

// ------------------------------------------------------------ summit cut lines

// A closed ring (a regular 64-gon) around c with radii rx, ry.
geo::Geom ring(const geo::Geos& geos, XY c, double rx, double ry) {
  std::vector<XY> pts;
  for (int k = 0; k <= 64; ++k) {
    const double t = 2 * M_PI * (k % 64) / 64;
    pts.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
  }
  return geos.line_string(pts);
}

TEST_F(Split, SpineRunsThroughTheRingCentresSortedByXThenY) {
  struct Case {
    const char* what;
    std::vector<XY> centres;
    std::vector<XY> want;
  };
  const Case cases[] = {
      {"sorted by x, then y", {{30, 5}, {10, 0}, {30, 2}},
       {{-90, -25}, {10, 0}, {30, 2}, {30, 5}, {130, 30}}},  // end-to-end vector (20, 5)
      // Centres less than 0.1 apart both ways: 5 m west and east instead.
      {"one centre", {{50, 50}, {50, 50}}, {{45, 50}, {50, 50}, {50, 50}, {55, 50}}},
      {"0.09 apart both ways", {{50, 50}, {50.09, 50.09}},
       {{45, 50}, {50, 50}, {50.09, 50.09}, {55.09, 50.09}}},
      {"0.11 apart in x", {{50, 50}, {50.11, 50}}, {{49.45, 50}, {50, 50}, {50.11, 50}, {50.66, 50}}},
      {"0.11 apart in y", {{50, 50}, {50, 50.11}}, {{50, 49.45}, {50, 50}, {50, 50.11}, {50, 50.66}}},
  };
  for (const Case& c : cases) {
    std::vector<geo::Geom> rings;
    for (const XY& p : c.centres) rings.push_back(ring(geos_, p, 10, 10));
    std::vector<const geo::Geom*> ptrs;
    for (const auto& r : rings) ptrs.push_back(&r);
    const auto cut = summit_cut_line(ptrs);
    ASSERT_TRUE(cut) << c.what;
    ASSERT_EQ(cut->size(), c.want.size()) << c.what;
    for (size_t i = 0; i < cut->size(); ++i) {
      EXPECT_NEAR((*cut)[i].x, c.want[i].x, 1e-9) << c.what << " point " << i;
      EXPECT_NEAR((*cut)[i].y, c.want[i].y, 1e-9) << c.what << " point " << i;
    }
  }
  // Thirty rings around one point: a spine of 32 points.
  std::vector<geo::Geom> rings;
  for (int k = 1; k <= 30; ++k) rings.push_back(ring(geos_, {80, 80}, 2.2 * k, 2.2 * k));
  std::vector<const geo::Geom*> ptrs;
  for (const auto& r : rings) ptrs.push_back(&r);
  EXPECT_EQ(summit_cut_line(ptrs)->size(), 32u);
  EXPECT_FALSE(summit_cut_line({}));
}

TEST_F(Split, OneRingIsCutAlongTheLongAxisOfItsRectangle) {
  struct Case {
    const char* what;
    std::vector<XY> ring;
    XY from, to;
  };
  const Case cases[] = {
      // 40 x 10 box: the axis y = 5 from the midpoint of the second side,
      // (40, 5), 800 m on, to that of the fourth, (0, 5), 800 m on.
      {"wide", {{0, 0}, {40, 0}, {40, 10}, {0, 10}, {0, 0}}, {840, 5}, {-800, 5}},
      {"tall", {{0, 0}, {10, 0}, {10, 40}, {0, 40}, {0, 0}}, {5, -800}, {5, 840}},
      // A square: through the midpoints of the first side (on the bottom edge,
      // which the hull walk meets first) and the third.
      {"square", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, {10, -400}, {10, 420}},
  };
  for (const Case& c : cases) {
    const geo::Geom r = geos_.line_string(c.ring);
    const geo::Geom* ptr = &r;
    const auto cut = summit_cut_line(std::span<const geo::Geom* const>(&ptr, 1));
    ASSERT_TRUE(cut) << c.what;
    ASSERT_EQ(cut->size(), 2u);
    EXPECT_NEAR(cut->front().x, c.from.x, 1e-9) << c.what;
    EXPECT_NEAR(cut->front().y, c.from.y, 1e-9) << c.what;
    EXPECT_NEAR(cut->back().x, c.to.x, 1e-9) << c.what;
    EXPECT_NEAR(cut->back().y, c.to.y, 1e-9) << c.what;
  }
}

// ------------------------------------------------------------ the cut

TEST_F(Split, ACutKeepsPiecesOver100SquareMetresHoldingAtLeast95Percent) {
  struct Case {
    const char* what;
    double height;  // of a 10 m wide strip cut at y = cut_y
    double cut_y;
    std::vector<double> want;  // areas of the parts
    bool warned;
  };
  const Case cases[] = {
      {"two pieces", 100, 40, {400, 600}, false},
      {"a line that misses", 100, 140, {1000}, false},
      {"a piece of exactly 100 m2 dropped, the rest under 95 %", 110, 10, {1100}, true},
      {"a piece just over 100 m2 kept", 110, 10.001, {100.01, 999.99}, false},
      // 1900 is exactly 95 % of 2000 (in doubles too): kept, without the 100 m2.
      {"exactly 95 %", 200, 10, {1900}, false},
      {"just under 95 %", 199.9999, 10, {1999.999}, true},
  };
  for (const Case& c : cases) {
    items_.clear();
    const geo::Geom strip = box(0, 0, 10, c.height);
    const std::vector<XY> line{{-5, c.cut_y}, {15, c.cut_y}};
    const auto parts = cut_peak(ctx(flat_), strip, line);
    std::vector<double> got;
    for (const auto& p : parts) got.push_back(p.area());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << c.what;
    EXPECT_EQ(texts("log"), c.warned ? std::vector<std::string>{"    ! Canh bao: Đồi ALenh split co the lam mat du lieu, "
                                                                "giu nguyen lo."}
                                     : std::vector<std::string>{})
        << c.what;
  }
}

TEST_F(Split, ACutThatFailsLeavesThePartWholeWithAnError) {
  const geo::Geom odd = geos_.from_wkt("GEOMETRYCOLLECTION (POLYGON ((0 0, 10 0, 10 30, 0 30, 0 0)), POINT (50 50))");
  const auto parts = cut_peak(ctx(flat_), odd, std::vector<XY>{{-5, 10}, {15, 10}});
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].type_id(), GEOS_GEOMETRYCOLLECTION);
  const auto errors = texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(" Đồi A:   ! Loi khi cat: GEOS: split: ", 0), 0u) << errors[0];
  EXPECT_TRUE(errors[0].ends_with(", giu nguyen lo.")) << errors[0];
}

// ------------------------------------------------------------ post-check

TEST_F(Split, SmallPiecesJoinTheNeighbourTheyTouchMostOrStandAloneOver150) {
  struct Case {
    const char* what;
    std::vector<const char*> plots;
    std::vector<double> want;  // areas of the result, in order
    std::vector<int> parts;    // parts of each result (a gap leaves a multi-polygon)
  };
  const Case cases[] = {
      {"exactly 500 stands alone", {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((0 10, 50 10, 50 20, 0 20, 0 10))"},
       {500, 500}, {1, 1}},
      {"just under 500 joins", {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((0 10, 49.9 10, 49.9 20, 0 20, 0 10))"},
       {999, 0}, {1}},
      // The small piece touches the first along 10 m and the second along 30 m.
      {"the longer contact wins",
       {"POLYGON ((0 0, 10 0, 10 60, 0 60, 0 0))", "POLYGON ((10 40, 60 40, 60 50, 10 50, 10 40))",
        "POLYGON ((10 0, 40 0, 40 10, 10 10, 10 0))"},
       {900, 500, 0}, {1, 1}},
      {"equal contacts: the first",
       {"POLYGON ((0 0, 10 0, 10 60, 0 60, 0 0))", "POLYGON ((20 0, 30 0, 30 60, 20 60, 20 0))",
        "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))"},
       {700, 600, 0}, {1, 1}},
      {"alone and exactly 150: dropped", {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((100 0, 115 0, 115 10, 100 10, 100 0))"},
       {500, 0}, {1}},
      {"alone and just over 150: kept last",
       {"POLYGON ((100 0, 115.1 0, 115.1 10, 100 10, 100 0))", "POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))"},
       {500, 151}, {1, 1}},
      // Within 2 m without touching: merged all the same, into two parts.
      {"a 0.5 m gap", {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((50.5 0, 60 0, 60 10, 50.5 10, 50.5 0))"},
       {595, 0}, {2}},
      // A lone piece kept, then a later small piece joins it.
      {"a kept piece takes later ones",
       {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((100 0, 120 0, 120 10, 100 10, 100 0))",
        "POLYGON ((120 0, 130 0, 130 10, 120 10, 120 0))"},
       {500, 300}, {1, 1}},
      // The second piece lies 8 m from the standing sub-plot and touches only
      // the first piece: it joins the sub-plot that piece grew, although the
      // sub-plot's box as it stood misses its zone.
      {"a piece touching only an earlier piece once merged",
       {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((50 0, 60 0, 60 10, 50 10, 50 0))",
        "POLYGON ((60 0, 70 0, 70 10, 60 10, 60 0))"},
       {700}, {1}},
      // A chain: a piece of 200 m2 that would stand alone joins the grown
      // sub-plot, and so does the piece beyond it.
      {"a chain of pieces, each touching only the one before",
       {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((50 0, 60 0, 60 10, 50 10, 50 0))",
        "POLYGON ((60 0, 80 0, 80 10, 60 10, 60 0))", "POLYGON ((80 0, 90 0, 90 10, 80 10, 80 0))"},
       {900}, {1}},
      // The piece touches the grown first sub-plot along 10 m and the second
      // along 5 m: the grown one wins although its box as it stood is far.
      {"the grown neighbour touches longer",
       {"POLYGON ((0 0, 50 0, 50 10, 0 10, 0 0))", "POLYGON ((70 5, 120 5, 120 15, 70 15, 70 5))",
        "POLYGON ((50 0, 60 0, 60 10, 50 10, 50 0))", "POLYGON ((60 0, 70 0, 70 10, 60 10, 60 0))"},
       {700, 500}, {1, 1}},
      {"multi-polygons taken apart, empties dropped",
       {"MULTIPOLYGON (((0 0, 50 0, 50 10, 0 10, 0 0)), ((0 20, 50 20, 50 30, 0 30, 0 20)))", "POLYGON EMPTY"},
       {500, 500}, {1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<geo::Geom> plots;
    for (const char* wkt : c.plots) plots.push_back(geos_.from_wkt(wkt));
    const auto got = merge_small_pieces(std::move(plots));
    std::vector<double> want;
    for (double a : c.want) {
      if (a > 0) want.push_back(a);
    }
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].area(), want[i], 0.5) << c.what << " plot " << i;
      EXPECT_EQ(got[i].num_geometries(), c.parts[i]) << c.what << " plot " << i;
    }
  }
}

// A piece 4 cm off a sub-plot of 529 m2 cut from a 1,600 ha hill, where two
// vertices of the sub-plot lie 5e-12 m apart: GEOS's inward buffer of the
// closing leaves a ring crossing itself there. The merged sub-plot must come
// out valid, or every overlay after it (the outlines, the search) refuses it.
TEST_F(Split, AMergeWhoseClosingCrossesItselfIsRepaired) {
  std::ifstream in(test::data_path("design/closing_crosses_itself.wkt"));
  std::string sub_plot_wkt, piece_wkt;
  ASSERT_TRUE(std::getline(in, sub_plot_wkt) && std::getline(in, piece_wkt)) << "fixture unreadable";
  const geo::Geom sub_plot = geos_.from_wkt(sub_plot_wkt), piece = geos_.from_wkt(piece_wkt);
  ASSERT_TRUE(sub_plot.is_valid() && piece.is_valid());
  ASSERT_GE(sub_plot.area(), 500);
  const geo::Geom raw = sub_plot.clip_by_rect(piece.bounds().grown(1.0)).union_with(piece).buffer(0.1).buffer(-0.1);
  ASSERT_FALSE(raw.is_valid()) << "the fixture no longer shows the crossing ring";

  std::vector<geo::Geom> plots;
  plots.push_back(sub_plot.clone());
  plots.push_back(piece.clone());
  const auto got = merge_small_pieces(std::move(plots));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].is_valid()) << geo::Geom(got[0].clone()).wkt().substr(0, 200);
  EXPECT_EQ(got[0].num_geometries(), 1) << "the 4 cm gap is closed";
  EXPECT_NEAR(got[0].area(), sub_plot.area() + piece.area(), 0.1);
  // The overlays of the outlines take it.
  const auto cleaned = draw_sub_plots(ctx(flat_), got, 0);
  ASSERT_EQ(cleaned.size(), 1u);
  EXPECT_NEAR(cleaned[0].area(), got[0].area(), 1);
}

// A strip of 12,000 m2 with 120 pieces of 100 m2 along it, each touching the
// strip and the pieces beside it: more pieces than the pool has threads, so
// the zones and cuts made side by side and the merges made in order meet.
class ManyPieces : public Split {
 protected:
  std::vector<geo::Geom> plots() {
    std::vector<geo::Geom> v;
    v.push_back(box(0, 0, 1200, 10));
    for (int i = 0; i < kPieces; ++i) v.push_back(box(10 * i, 10, 10 * i + 10, 20));
    return v;
  }
  static constexpr int kPieces = 120;
};

TEST_F(ManyPieces, AllJoinTheStripTellingTheirProgressInOrder) {
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const auto got = merge_small_pieces(plots(), [&](std::size_t done, std::size_t total) {
    calls.emplace_back(done, total);
  });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].area(), 24000, 0.5);
  EXPECT_EQ(got[0].num_geometries(), 1);
  EXPECT_TRUE(got[0].is_valid());
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kPieces));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i], std::make_pair(i + 1, std::size_t{kPieces})) << "call " << i;
  }
}

TEST_F(ManyPieces, TheSameOnOneThreadAndOnAll) {
  base::WorkPool& pool = base::WorkPool::shared();
  std::vector<std::string> got[2];
  for (const std::size_t threads : {std::size_t{1}, std::size_t{0}}) {
    pool.set_thread_limit(threads);
    // Pieces in a shuffled order, so that the merges do not follow the strip.
    std::vector<geo::Geom> v = plots();
    for (std::size_t i = 1; i + 7 < v.size(); i += 7) std::swap(v[i], v[i + 7]);
    for (const geo::Geom& g : merge_small_pieces(std::move(v))) got[threads != 0].push_back(g.wkb());
  }
  pool.set_thread_limit(0);
  ASSERT_EQ(got[0].size(), got[1].size());
  for (std::size_t i = 0; i < got[0].size(); ++i) EXPECT_TRUE(got[0][i] == got[1][i]) << "sub-plot " << i;
}

// ------------------------------------------------------------ outlines

TEST_F(Split, OutlinesLeaveOutSpecksAndNeverTouchThemselves) {
  // The second sub-plot reaches 5 micrometres past the first's west edge: a
  // sliver of 0.00005 m2 that the cut leaves apart from its real part. The
  // third has a slit 0.6 micrometres wide: valid as it is, but drawn to
  // micrometres its ring would run back along itself.
  std::vector<geo::Geom> plots;
  plots.push_back(box(0, 0, 10, 10));
  plots.push_back(box(-0.000005, 0, 30, 10));
  plots.push_back(geos_.from_wkt("POLYGON ((40 0, 50 0, 50 10, 45.0000003 10, 45.0000003 2, 44.9999997 2, "
                                 "44.9999997 10, 40 10, 40 0))"));
  ASSERT_TRUE(plots[2].is_valid());
  const auto cleaned = draw_sub_plots(ctx(flat_), plots, 0);
  ASSERT_EQ(cleaned.size(), 3u);
  EXPECT_EQ(cleaned[1].type_id(), GEOS_POLYGON) << cleaned[1].wkt();
  EXPECT_NEAR(cleaned[1].area(), 200, 1e-6);

  test::ScratchDir dir;
  doc_.save(dir / "outlines.dxf");
  const test::Json s = test::ezdxf_summary(dir / "outlines.dxf");
  const auto& entities = s.at("modelspace");
  ASSERT_EQ(entities.size(), 3u) << "one outline for each sub-plot, none for the sliver";
  for (size_t i = 0; i < entities.size(); ++i) {
    std::vector<XY> ring;
    for (const auto& p : entities.at(i).at("points")) ring.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
    ASSERT_GE(ring.size(), 4u) << "outline " << i;
    EXPECT_TRUE(geos_.line_string(ring).is_ring()) << "outline " << i << " as drawn crosses or touches itself";
  }
}


TEST_F(Split, SimplifiedSubPlotsDoNotOverlap) {
  // Two sub-plots sharing a boundary that wavers by 0.08 m: simplified alone,
  // each straightens it from its own ring's start and they overlap.
  const char* left = "POLYGON ((0 0, 50 0, 50.08 10, 49.92 20, 50.08 30, 49.92 40, 50 50, 0 50, 0 0))";
  const char* right = "POLYGON ((49.92 20, 50.08 10, 50 0, 100 0, 100 50, 50 50, 49.92 40, 50.08 30, 49.92 20))";
  std::vector<geo::Geom> plots;
  plots.push_back(geos_.from_wkt(left));
  plots.push_back(geos_.from_wkt(right));
  const double alone =
      plots[0].simplify_preserve_topology(0.1).intersection(plots[1].simplify_preserve_topology(0.1)).area();
  ASSERT_GT(alone, 0.01);
  const auto cleaned = draw_sub_plots(ctx(flat_), plots, 0);
  ASSERT_EQ(cleaned.size(), 2u);
  EXPECT_LT(cleaned[0].intersection(cleaned[1]).area(), 1e-9);
  EXPECT_NEAR(cleaned[0].area() + cleaned[1].area(), 5000, 1);
}


TEST_F(Split, OutlinesAre3DPolylinesCyclingSevenColoursOnNumberedLayers) {
  EXPECT_EQ(sub_plot_layer("Đồi_A", 0), "3D-SUB_PLOT_Đồi_A_00");
  EXPECT_EQ(sub_plot_layer("Đồi_A", 7), "3D-SUB_PLOT_Đồi_A_07");
  EXPECT_EQ(sub_plot_layer("Đồi_A", 100), "3D-SUB_PLOT_Đồi_A_100");

  std::vector<geo::Geom> plots;
  for (int i = 0; i < 8; ++i) plots.push_back(box(i * 10, 0, i * 10 + 10, 10));
  // A ninth sub-plot of two parts with a hole: one polyline per part, no hole.
  plots.push_back(geos_.from_wkt("MULTIPOLYGON (((0 20, 30 20, 30 50, 0 50, 0 20), (10 30, 20 30, 20 40, 10 40, 10 30)),"
                                 " ((40 20, 50 20, 50 30, 40 30, 40 20)))"));
  const auto cleaned = draw_sub_plots(ctx(flat_), plots, 57.5);
  ASSERT_EQ(cleaned.size(), 9u);
  geo::Geom line = geos_.from_wkt("LINESTRING (0 0, 5 5)");
  draw_poly_3d(line, doc_.modelspace(), "X", 1, 0);  // draws nothing

  test::ScratchDir dir;
  doc_.save(dir / "outlines.dxf");
  const test::Json s = test::ezdxf_summary(dir / "outlines.dxf");
  EXPECT_EQ(s.at("errors").size(), 0u) << test::audit_text(s);
  const auto& entities = s.at("modelspace");
  ASSERT_EQ(entities.size(), 10u);
  for (size_t i = 0; i < entities.size(); ++i) {
    const auto& e = entities.at(i);
    const size_t plot = std::min<size_t>(i, 8);
    EXPECT_EQ(e.at("type").get<std::string>(), "POLYLINE");
    EXPECT_TRUE(e.at("is_3d").get<bool>());
    EXPECT_FALSE(e.at("closed").get<bool>());
    EXPECT_EQ(e.at("layer").get<std::string>(), sub_plot_layer("Đồi_A", plot));
    EXPECT_EQ(e.at("color").get<double>(), static_cast<double>(plot % 7 + 1)) << i;
    const auto& pts = e.at("points");
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts.front().at(0).get<double>(), pts.back().at(0).get<double>());  // the closing vertex is drawn
    EXPECT_EQ(pts.front().at(1).get<double>(), pts.back().at(1).get<double>());
    for (const auto& p : pts) EXPECT_EQ(p.at(2).get<double>(), 57.5);
  }
}

}  // namespace
}  // namespace rc::design
