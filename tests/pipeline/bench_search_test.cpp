#include "pipeline/bench_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/numtext.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "vectortext/stroke_font.h"

namespace rc::pipeline {
namespace {

using geo::XY;

// A sub-plot's search on a grid whose nodes are also the elevation samples.
class BenchSearchRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { font_ = std::make_unique<vectortext::StrokeFont>(vectortext::build_stroke_font()); }
  static void TearDownTestSuite() { font_.reset(); }

  void make_grid(const geo::Envelope& box, const std::function<double(double, double)>& f) {
    grid_ = numeric::grid_layout(box, 2.0);
    xy_.clear();
    z_.clear();
    for (size_t i = 0; i < grid_.ZI.size(); ++i) {
      const double x = grid_.XI.values()[i], y = grid_.YI.values()[i];
      grid_.ZI.values()[i] = f(x, y);
      xy_.push_back({x, y});
      z_.push_back(grid_.ZI.values()[i]);
    }
  }
  BenchSearch search(design::TerraceParams params = {}) {
    return BenchSearch{geos_,
                       grid_,
                       *font_,
                       doc_,
                       "Đồi A",
                       "Đồi_A",
                       xy_,
                       z_,
                       BenchParams(params),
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
  void dump() const {
    for (const auto& [k, t] : items_)
      if (k != "status") std::printf("%s: %s\n", k.c_str(), t.c_str());
  }

  static std::unique_ptr<vectortext::StrokeFont> font_;
  geo::Geos geos_;
  cad::Document doc_;
  numeric::TerrainGrid grid_;
  std::vector<XY> xy_;
  std::vector<double> z_;
  std::vector<std::pair<std::string, std::string>> items_;
};

std::unique_ptr<vectortext::StrokeFont> BenchSearchRun::font_;

// ------------------------------------------------------------ the rules

TEST(BenchRules, InnerCandidateOfAnotherLengthIsRetriedUnlessAnOuterPieceIsClosed) {
  struct Case {
    double len_out, len_in;
    bool ring;
    bool retry;
  };
  const Case cases[] = {
      {100, 75, false, true},    // 25 % and 25 m
      {30, 22, false, false},    // 27 % but only 8 m
      {100, 75, true, false},    // a closed outer piece: never
      {100, 80, false, false},   // exactly 20 %
      {100, 79.9, false, true},  // just over
      {40, 30, false, false},    // 25 %, exactly 10 m
      {40, 29.9, false, true},   // just over 10 m
      {75, 100, false, true},    // longer inner candidate: 33 %
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inner_length_mismatch(c.len_out, c.len_in, c.ring), c.retry) << c.len_out << " " << c.len_in;
  }
}

TEST(BenchRules, BenchWidthFirstPieceWithANarrowSampleDecides) {
  geo::Geos geos;
  // An outer piece of 28.5 m along y = 0: 19 steps, 20 samples 1.5 m apart.
  // The inner candidate runs 3 m away; points placed beyond an end of the
  // piece (or beside an end) come near one sample only.
  const double at_08 = 0.8 * 3.0;  // 2.4000000000000004 in doubles
  auto inner = [&geos](const std::string& points) {
    return geos.from_wkt("GEOMETRYCOLLECTION (LINESTRING (-5 3, 35 3)" + points + ")");
  };
  auto point = [](double x, double y) {
    return ", POINT (" + base::format_real(x) + " " + base::format_real(y) + ")";
  };
  std::vector<geo::Geom> outer;
  outer.push_back(geos.from_wkt("LINESTRING (0 0, 28.5 0)"));
  struct Case {
    const char* what;
    std::string points;
    bool valid, near_miss;
    int count_narrow;
    double min_w;
  };
  const Case cases[] = {
      {"nowhere narrow", "", true, false, 0, 3.0},
      {"one narrow sample: a near miss", point(-2.5, 0), true, true, 1, 2.5},
      {"one at exactly 0.8 x W_BENCH: still a near miss", point(-at_08, 0), true, true, 1, at_08},
      {"one under 0.8 x W_BENCH", point(-2.4, 0), false, false, 1, 2.4},
      {"two narrow samples: a tenth, not under it", point(-2.5, 0) + point(31, 0), false, false, 2, 2.5},
      {"exactly W_BENCH - 0.1 is not narrow", point(28.5, 2.9), true, false, 0, 2.9},
      {"just under it is", point(28.5, 2.8999), true, true, 1, 2.8999},
  };
  for (const Case& c : cases) {
    const BenchWidth w = check_bench_width(outer, inner(c.points), 3.0);
    EXPECT_EQ(w.valid, c.valid) << c.what;
    EXPECT_EQ(w.near_miss, c.near_miss) << c.what;
    EXPECT_EQ(w.count_narrow, c.count_narrow) << c.what;
    if (c.count_narrow > 0) {
      EXPECT_EQ(w.samples, 20) << c.what;
      EXPECT_EQ(w.min_w, c.min_w) << c.what;
      EXPECT_NEAR(w.max_w, 3.0, 1e-12) << c.what;
    }
  }
  const geo::Geom notched = inner(point(-2.5, 0));

  // A near miss on the first piece: a second piece narrow everywhere is
  // never looked at. The other way round the narrow piece decides.
  std::vector<geo::Geom> pieces;
  pieces.push_back(geos.from_wkt("LINESTRING (0 0, 28.5 0)"));
  pieces.push_back(geos.from_wkt("LINESTRING (0 2, 28.5 2)"));
  EXPECT_TRUE(check_bench_width(pieces, notched, 3.0).valid);
  std::swap(pieces[0], pieces[1]);
  EXPECT_FALSE(check_bench_width(pieces, notched, 3.0).valid);

  // A short piece still has nine samples.
  std::vector<geo::Geom> short_piece;
  short_piece.push_back(geos.from_wkt("LINESTRING (0 0, 10.5 0)"));
  const BenchWidth w = check_bench_width(short_piece, geos.from_wkt("LINESTRING (0 1, 10.5 1)"), 3.0);
  EXPECT_EQ(w.samples, 9);
  EXPECT_EQ(w.count_narrow, 9);
}

TEST(BenchRules, NextLevelNeedsTheBenchAndBatterWidthAndAGentleEnoughBatter) {
  const BenchParams defaults(design::TerraceParams{});
  EXPECT_EQ(defaults.W_TOTAL_REQUIRED, 6.0);
  EXPECT_EQ(defaults.TAN_ALPHA, std::tan(60 * (M_PI / 180)));
  const BenchParams thin_batter(design::TerraceParams{3.0, 0.05, 60, 3.0});
  const BenchParams flat(design::TerraceParams{3.0, 3.0, 0, 3.0});
  const BenchParams upright(design::TerraceParams{3.0, 3.0, 90, 3.0});
  const BenchParams forty_five(design::TerraceParams{3.0, 3.0, 45, 3.0});
  struct Case {
    const char* what;
    const BenchParams* p;
    double dz, dist_t;
    bool fits;
  };
  const Case cases[] = {
      {"exactly W_BENCH + W_SLOPE_TARGET", &defaults, 0.5, 6.0, true},
      {"just short of it", &defaults, 0.5, 5.99, false},
      {"too steep", &defaults, 5.3, 6.0, false},  // 5.3 / 3 > tan 60
      {"steep but within", &defaults, 5.19, 6.0, true},
      {"angle 0: never", &flat, 0.1, 50.0, false},
      {"angle 90: any drop", &upright, 10.1, 6.0, true},
      // dist_t - W_BENCH = 0.05: the divisor is 0.1, so 0.1 / 0.1 = 1 fits.
      {"divisor of at least 0.1", &thin_batter, 0.1, 3.05, true},
      {"divisor of at least 0.1, steeper", &thin_batter, 0.2, 3.05, false},
      // tan(45 degrees) comes out just under 1: a 1:1 batter does not fit.
      {"45 degrees, 1:1", &forty_five, 3.0, 6.0, false},
      {"45 degrees, a hair gentler", &forty_five, 3.0, 6.000001, true},
  };
  for (const Case& c : cases) EXPECT_EQ(next_level_fits(c.dz, c.dist_t, *c.p), c.fits) << c.what;
}

// ------------------------------------------------------------ the search

TEST_F(BenchSearchRun, PlaneGivesEvenLevelsWithTheirRecordsAndEdges) {
  // Contours every 12.5 m per metre of height across a 120 x 60 sub-plot. The
  // samples strictly inside reach 109.44 (x = 118); there the inner candidates
  // leave the sub-plot, so the first level is 0.5 m lower. Then each level's
  // inner edge is the third candidate (3.125 m uphill) and the next level the
  // fourth (6.25 m downhill: h 0.5, w 3.25).
  make_grid({0, 0, 120, 60}, [](double x, double) { return 100 + 0.08 * x; });
  BenchSearch s = search();
  const auto record = search_benches(s, box(0, 0, 120, 60), 4);
  ASSERT_TRUE(record);
  EXPECT_NEAR(record->area, 7200, 1e-9);
  EXPECT_NEAR(record->z_max, 109.44, 1e-9);
  EXPECT_NEAR(record->z_min, 100.16, 1e-9);
  EXPECT_EQ(record->z_range, (std::pair<double, double>{record->z_max, record->z_min}));
  ASSERT_EQ(record->floors.size(), 18u);
  double total = 0;
  for (size_t i = 0; i < record->floors.size(); ++i) {
    const FloorInfo& f = record->floors[i];
    const bool last = i + 1 == record->floors.size();
    EXPECT_EQ(f.floor_idx, static_cast<int>(i) + 1);
    EXPECT_NEAR(f.z, 108.94 - 0.5 * i, 1e-9) << i;
    EXPECT_NEAR(f.h, last ? 0 : 0.5, 1e-9) << i;
    EXPECT_NEAR(f.w, last ? 0 : 3.25, 1e-9) << i;
    // One outer piece across the sub-plot shrunk by 0.5 m, ends first to last.
    const double x = (f.z - 100) / 0.08;
    EXPECT_NEAR(f.length, 59, 1e-9) << i;
    EXPECT_NEAR(f.start_xy.x, x, 1e-9);
    EXPECT_NEAR(f.end_xy.x, x, 1e-9);
    EXPECT_NEAR(std::abs(f.end_xy.y - f.start_xy.y), 59, 1e-9);
    ASSERT_FALSE(f.points_outer.empty());
    ASSERT_FALSE(f.points_inner.empty());
    for (const geo::XYZ& p : f.points_outer) EXPECT_EQ(p.z, f.z + 3.0);
    for (const geo::XYZ& p : f.points_inner) {
      EXPECT_EQ(p.z, f.z + 3.0);  // drawn at the level's height, not its own
      EXPECT_NEAR(p.x, x + 3.125, 1e-9);
    }
    total += f.length;
  }
  EXPECT_NEAR(s.total_terrace_length, total, 1e-9);

  // The log: heading, one line per level, the near misses (none here), the
  // last level without a next one.
  const auto logs = texts("log");
  ASSERT_GE(logs.size(), 20u);
  EXPECT_EQ(logs[0], "\n[Đồi A ,Phan khu 04] Cao do: 109.4m -> 100.2m, dien tich : 0.7200 ha");
  EXPECT_EQ(logs[1], "Đồi_A : Đang vẽ tầng 4_1 (Z=108.94)");
  EXPECT_EQ(logs[18], "Đồi_A : Đang vẽ tầng 4_18 (Z=100.44)");
  EXPECT_EQ(logs[19].rfind(" Không tìm thấy điểm rơi cho tầng tiếp theo sau 100 lần hạ độ cao 0.1m, tức là 10m từ cao "
                           "độ 100.44",
                           0),
            0u)
      << logs[19];
  EXPECT_TRUE(texts("error").empty());
  ASSERT_TRUE(doc_.has_layer("3D-TERRACE_ADAPTIVE_Đồi_A_4"));
  EXPECT_EQ(doc_.layer("3D-TERRACE_ADAPTIVE_Đồi_A_4")->color, 2);
  EXPECT_FALSE(doc_.has_layer("3D_LINE_INFO"));
  EXPECT_FALSE(doc_.has_layer("3D_DEBUG_WARNING"));
  EXPECT_GT(s.lookups, s.traces);  // levels asked for again are not traced again
}

TEST_F(BenchSearchRun, InnerEdgeReachingIntoTheBatterAboveEndsTheLevel) {
  // Contours 3.33 m apart per metre. With a batter of 0.2 m and 89 degrees the
  // next level lies 3.33 m below; its first wide enough inner candidate
  // (3.17 m uphill) comes within 0.27 m (0.2 + 0.2 / 3) of the level above.
  make_grid({0, 0, 40, 30}, [](double x, double) { return 100 + 0.3 * x; });
  BenchSearch s = search({3.0, 0.2, 89, 3.0});
  const auto record = search_benches(s, box(0, 0, 40, 30), 0);
  ASSERT_TRUE(record);
  ASSERT_GE(record->floors.size(), 2u);
  EXPECT_NEAR(record->floors[0].h, 1.0, 1e-9);
  // The next level, 1 m lower, found no inner edge: it was dropped by 0.5 m.
  EXPECT_NEAR(record->floors[1].z, record->floors[0].z - 1.0 - 0.5, 1e-9);
  const std::string refused = "KHONG_CO_TALUY_BANG_PHU_HOP_TAI_Z_" +
                              base::format_fixed(record->floors[0].z - 1.0, 1).replace(3, 1, "_") + "M";
  int warnings = 0;
  for (const auto& name : doc_.block_names()) {
    if (name.find(refused) != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 1) << refused;
}

TEST_F(BenchSearchRun, NegativeBatterWidthShrinksTheZoneWhole) {
  // A batter width below 0 (the dialog lets it through) shrinks the 0.2 m
  // bands of the zone to nothing: no inner edge is ever refused for it, and
  // the next level is the first candidate clear of the zone.
  make_grid({0, 0, 120, 60}, [](double x, double) { return 100 + 0.08 * x; });
  BenchSearch s = search({3.0, -3.0, 60, 3.0});
  const auto record = search_benches(s, box(0, 0, 120, 60), 0);
  ASSERT_TRUE(record);
  ASSERT_GE(record->floors.size(), 3u);
  for (size_t i = 0; i + 1 < record->floors.size(); ++i) {
    EXPECT_NEAR(record->floors[i].z - record->floors[i + 1].z, record->floors[i].h, 1e-9) << i;
    EXPECT_GT(record->floors[i].h, 0) << i;
  }
  EXPECT_TRUE(texts("error").empty());
}

TEST_F(BenchSearchRun, SubPlotWithoutSamplesKeepsItsLayerAndGivesNoRecord) {
  make_grid({0, 0, 40, 40}, [](double x, double) { return 100 + 0.1 * x; });
  BenchSearch s = search();
  EXPECT_FALSE(search_benches(s, box(10.5, 10.5, 11.5, 11.5), 3));  // between the samples
  EXPECT_TRUE(doc_.has_layer("3D-TERRACE_ADAPTIVE_Đồi_A_3"));
  EXPECT_TRUE(items_.empty());
}

TEST_F(BenchSearchRun, SamplesWithoutHeightsGiveARecordWithoutLevels) {
  make_grid({0, 0, 40, 40}, [](double x, double) { return 100 + 0.1 * x; });
  for (double& z : z_) z = std::numeric_limits<double>::quiet_NaN();
  BenchSearch s = search();
  const auto record = search_benches(s, box(0, 0, 40, 40), 0);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->floors.empty());
  EXPECT_TRUE(std::isnan(record->z_max));
  EXPECT_EQ(texts("log"), std::vector<std::string>{"\n[Đồi A ,Phan khu 00] Cao do: nanm -> nanm, dien tich : 0.1600 ha"});
}

TEST_F(BenchSearchRun, InvalidSubPlotIsRepairedFirst) {
  make_grid({0, 0, 120, 60}, [](double x, double) { return 100 + 0.08 * x; });
  BenchSearch s = search();
  // A bow tie: two triangles meeting at (60, 30).
  const geo::Geom bow = geos_.from_wkt("POLYGON ((0 0, 120 60, 120 0, 0 60, 0 0))");
  ASSERT_FALSE(bow.is_valid());
  const auto record = search_benches(s, bow, 0);
  ASSERT_TRUE(record);
  // GEOS's zero buffer keeps one of the two triangles.
  EXPECT_NEAR(record->area, 1800, 1e-6);
  EXPECT_FALSE(record->floors.empty());
}

TEST_F(BenchSearchRun, InnerCandidatesOfAnotherLengthAreRetriedHigher) {
  // Contours x = const in a triangle narrowing uphill: near its apex every
  // inner candidate is much shorter than its outer edge.
  make_grid({0, 0, 60, 240}, [](double x, double) { return 100 + 0.08 * x; });
  BenchSearch s = search();
  search_benches(s, geos_.from_wkt("POLYGON ((0 0, 60 120, 0 240, 0 0))"), 7);
  const auto status = texts("status");
  ASSERT_FALSE(status.empty());
  const std::regex form(
      R"(\[Đồi A ,Phan khu 07\] :Lỗi tìm mép trong :lệch mép trong và mép ngoài : \d+\.\d\d% khi lệch độ dài \d+\.\d\d, )"
      R"(mép trong tại z= \d+\.\d\d, mép ngoài tại z= \d+\.\d\d, nâng 0\.1 thử lại, lần thử thứ \d+ )");
  for (const auto& t : status) EXPECT_TRUE(std::regex_match(t, form)) << t;
}

}  // namespace
}  // namespace rc::pipeline
