// The warning of a feature that reaches beyond the elevation samples: more
// than 1 % of its area (of a line, its length) where its heights rest on no
// near sample (beyond the samples' hull, or in triangles of far samples,
// farther than one sample spacing from the ground the samples cover). Once
// per feature, in every mode that uses heights; never in the planting mode,
// which uses none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "pipeline/build_context.h"
#include "pipeline/line_profile.h"
#include "pipeline/mode_fixture.h"
#include "pipeline/surface_site.h"

namespace rc::test {
namespace {

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";

std::string warning(const std::string& pct, const std::string& name) {
  return "Cảnh báo: " + pct + "% " + name + " nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất.";
}

// The log items that are this warning, of any feature.
std::vector<std::string> warnings(const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<std::string> out;
  for (const auto& [kind, text] : items) {
    if (text.find(" nằm ngoài vùng có dữ liệu cao độ;") != std::string::npos) out.push_back(kind + ": " + text);
  }
  return out;
}

// Exactly at 1 % and either side: a parcel of 100 square units and a line of
// 100 units in the local frame, over a lattice of samples 0.25 apart that
// starts s units into them. One spacing beyond the lattice counts as covered,
// so s - 0.25 units are not. Binary fractions, so that every share is exact.
TEST(MissingHeights, MoreThanOnePerCentIsWarnedExactlyOnePerCentIsNot) {
  const struct {
    double s;
    const char* pct;  // nullptr: no warning
  } cases[] = {
      {1.2421875, nullptr},  // 0.9921875 %
      {1.25, nullptr},       // exactly 1 %
      {1.2578125, "1.0"},    // 1.0078125 %
      {1.75, "1.5"},        {50.25, "50.0"},
  };
  for (const auto& c : cases) {
    std::vector<geo::XYZ> samples;
    for (int j = 0; j <= 12; ++j) {
      for (int i = 0; c.s + 0.25 * i <= 110; ++i) samples.push_back({c.s + 0.25 * i, -1 + 0.25 * j, 100});
    }
    for (const bool as_line : {false, true}) {
      SCOPED_TRACE(std::to_string(c.s) + (as_line ? " line" : " parcel"));
      ModeRun run({}, local_polygon("Lô thử", {{0, 0}, {100, 0}, {100, 1}, {0, 1}}), samples, "contour");
      pipeline::BuildContext& ctx = *run.ctx;
      const geo::Geom feature = as_line ? ctx.geos.from_wkt("LINESTRING (0 0.5, 100 0.5)")
                                        : ctx.geos.from_wkt("POLYGON ((0 0, 100 0, 100 1, 0 1, 0 0))");
      ctx.warn_where_heights_missing(feature);
      if (c.pct) {
        EXPECT_EQ(run.items(), (std::vector<std::pair<std::string, std::string>>{{"log", warning(c.pct, "Lô thử")}}));
      } else {
        EXPECT_TRUE(run.items().empty());
      }
    }
  }
}

// Samples whose hull has exactly three corners: a line of 100 units from the
// triangle's corner is covered only where the triangle and one spacing
// around its edges reach (under 2.4 units), so nearly all of it is warned.
TEST(MissingHeights, ThreeSamplesSpanningATriangle) {
  ModeRun run({}, local_line("Tuyến", {{0, 0.25}, {100, 0.25}}), {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}, "line");
  run.ctx->warn_where_heights_missing(run.ctx->geos.from_wkt("LINESTRING (0 0.25, 100 0.25)"));
  const auto items = run.items();
  ASSERT_EQ(items.size(), 1u);
  const std::string& text = items[0].second;
  const std::string tail = "% Tuyến nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất.";
  ASSERT_TRUE(text.starts_with("Cảnh báo: ") && text.ends_with(tail)) << text;
  const double pct = base::parse_real(text.substr(std::string("Cảnh báo: ").size(),
                                                  text.size() - tail.size() - std::string("Cảnh báo: ").size()))
                         .value_or(NAN);
  EXPECT_NEAR(pct, 97.65, 0.15);
}

// A parcel sampled as step 1 samples it (a lattice strictly inside, then its
// corners) and a line sampled along itself: their heights rest on near
// samples everywhere, though the Delaunay triangles along the parcel's edges
// and along the line are slivers that give no height. No warning.
TEST(MissingHeights, StepOneSamplesOfAParcelOrALineGiveNone) {
  const auto z = [](double x, double y) { return 100 + 0.1 * x + 0.05 * y; };
  // A concave parcel 0..200 x 0..120 without its top-right 100 x 60 corner,
  // edges askew to the lattice.
  const std::vector<geo::XY> ring = {{0, 0}, {200, 3}, {197, 60}, {100, 62}, {98, 120}, {1, 117}};
  std::vector<geo::XYZ> parcel;
  const geo::Geos geos;
  const geo::Geom area = geos.polygon_closed(ring);
  const geo::Prepared inside(area);
  for (double y = -10; y <= 130; y += 10) {
    for (double x = -10; x <= 210; x += 10) {
      if (inside.contains_xy(x, y)) parcel.push_back({x, y, z(x, y)});
    }
  }
  for (const geo::XY& c : ring) parcel.push_back({c.x, c.y, z(c.x, c.y)});
  // A bent line, a point every 10 m along it.
  std::vector<geo::XYZ> along;
  for (double t = 0; t <= 300; t += 10) along.push_back({t, 0.02 * t, z(t, 0.02 * t)});
  for (double t = 10; t <= 300; t += 10) along.push_back({300 - 0.3 * t, 6 + t, z(300 - 0.3 * t, 6 + t)});

  ModeRun on_parcel({}, local_polygon("Lô lõm", ring), parcel, "contour");
  on_parcel.ctx->warn_where_heights_missing(on_parcel.ctx->geos.polygon_closed(ring));
  EXPECT_EQ(on_parcel.items(), (std::vector<std::pair<std::string, std::string>>{}));
  ModeRun on_line({}, local_line("Tuyến gãy", {{0, 0}, {300, 6}, {210, 306}}), along, "line");
  on_line.ctx->warn_where_heights_missing(on_line.ctx->geos.from_wkt("LINESTRING (0 0, 300 6, 210 306)"));
  EXPECT_TRUE(on_line.items().empty());
}

// Samples that span no area (none, one, all on one line) give no warning:
// the steps that need heights say what is wrong themselves.
TEST(MissingHeights, SamplesSpanningNoAreaGiveNoWarning) {
  const std::vector<std::vector<geo::XYZ>> cases = {{}, {{500, 500, 1}}, {{500, 500, 1}, {501, 501, 2}, {502, 502, 3}}};
  for (const auto& samples : cases) {
    ModeRun run({}, local_polygon("Lô thử", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}), samples, "contour");
    run.ctx->warn_where_heights_missing(run.ctx->geos.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"));
    EXPECT_TRUE(run.items().empty()) << samples.size();
  }
}

// The profile of a line whose second half runs beyond the samples: one
// warning for the 7 of its 16 units farther than one edge's length from
// them, and the heights there carry the samples' slope on for one spacing
// (the diagonal of a cell, for samples on the lattice's edge).
TEST(MissingHeights, ProfileOfALineHalfBeyondTheSamples) {
  ModeRun run({}, local_line("Tuyến", {{0, 0}, {16, 0}}),
              lattice(-3, 8, -3, 3, [](double x, double) { return 100 + x; }), "line");
  pipeline::build_line_profile(*run.ctx);
  EXPECT_EQ(warnings(run.items()), std::vector<std::string>{"log: " + warning("43.8", "Tuyến")});
  // The warning comes before the heights are read.
  EXPECT_EQ(run.items().at(1).second, warning("43.8", "Tuyến"));
  const Json drawing = read_back_all({run.save_drawing()})[0];
  const auto lines = entities_on(drawing, "3D-LINE_3D_Khu_đồi_Site_2024-05-01-101500");
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<geo::XYZ> pts = vertices(*lines[0]);
  ASSERT_EQ(pts.size(), 17u);
  EXPECT_NEAR(pts[8].z, 108, 1e-9);      // the sample at (8, 0)
  EXPECT_NEAR(pts[9].z, 109, 1e-9);                     // on the plane 100 + x
  EXPECT_NEAR(pts.back().z, 108 + std::sqrt(2.0), 1e-6);  // and no farther (drawn to the micrometre)
}

// A parcel 5 km from every sample, in every mode: one warning of 100 % for
// it in each mode that uses heights, none for the parcel over the samples,
// none at all in the planting mode; every build still ends and saves.
TEST(MissingHeights, AParcelFiveKilometresAwayInEveryMode) {
  const SurfaceSite site = surface_site(21);
  // About 5 km east of the samples.
  std::vector<geo::XY> far = square(105.8480, 21.0010, 0.0008);
  const struct {
    const char* mode;
    std::vector<int> selected;  // of {near, far}
    std::vector<std::string> answers;
    int warned;
  } cases[] = {
      {"contour", {0, 1}, {"3405", "V1", "no", "5", "no", "no"}, 1},
      {"auto_route", {0, 1}, {"3405", "V1", "no", "5", "<cancel>", "<cancel>"}, 1},
      {"line", {1}, {"3405", "V1"}, 1},
      {"3dRoad", {1}, {"3405", "V1", "6,1.5,center,optimize"}, 1},
      {"generate_straight_rows", {0, 1}, {"3405", "V1", "<default>"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ScratchDir dir;
    BuildRun run(c.answers);
    run_build(run, site_params({polygon("Lô gần", square(105.8008, 21.0008, 0.0008)), polygon("Lô xa", far)}, site,
                               dir.path(), c.selected, c.mode));
    std::vector<std::string> expected;
    if (c.warned) expected.push_back("log: " + warning("100.0", "Lô xa"));
    EXPECT_EQ(warnings(run.items), expected);
    EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
    EXPECT_FALSE(folder_files(dir.path()).empty());
  }
}

}  // namespace
}  // namespace rc::test
