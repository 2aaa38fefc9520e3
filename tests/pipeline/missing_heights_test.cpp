// The warning of a feature that reaches beyond the elevation samples: more
// than 1 % of its area (of a line, its length) outside the samples' convex
// hull, where its heights are the nearest sample's. Once per feature, in
// every mode that uses heights; never in the planting mode, which uses none.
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
// 100 units in the local frame, the samples' hull starting s units into
// them. Binary fractions, so that every share is exact.
TEST(MissingHeights, MoreThanOnePerCentIsWarnedExactlyOnePerCentIsNot) {
  const struct {
    double s;
    const char* pct;  // nullptr: no warning
  } cases[] = {
      {0.9921875, nullptr},  // 0.9921875 %
      {1.0, nullptr},        // exactly 1 %
      {1.0078125, "1.0"},    // 1.0078125 %
      {1.5, "1.5"},         {50, "50.0"},
  };
  for (const auto& c : cases) {
    for (const bool as_line : {false, true}) {
      SCOPED_TRACE(std::to_string(c.s) + (as_line ? " line" : " parcel"));
      ModeRun run({}, local_polygon("Lô thử", {{0, 0}, {100, 0}, {100, 1}, {0, 1}}), {}, "contour");
      pipeline::BuildContext& ctx = *run.ctx;
      for (const geo::XY& p : std::vector<geo::XY>{{c.s, -1}, {200, -1}, {200, 2}, {c.s, 2}}) {
        ctx.pts_3d_local.push_back({p.x, p.y, 100});
        ctx.p_xy_local.push_back(p);
      }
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
// warning, and the heights there are still the nearest sample's.
TEST(MissingHeights, ProfileOfALineHalfBeyondTheSamples) {
  ModeRun run({}, local_line("Tuyến", {{0, 0}, {16, 0}}),
              lattice(-3, 8, -3, 3, [](double x, double) { return 100 + x; }), "line");
  pipeline::build_line_profile(*run.ctx);
  EXPECT_EQ(warnings(run.items()), std::vector<std::string>{"log: " + warning("50.0", "Tuyến")});
  // The warning comes before the heights are read.
  EXPECT_EQ(run.items().at(1).second, warning("50.0", "Tuyến"));
  const Json drawing = read_back_all({run.save_drawing()})[0];
  const auto lines = entities_on(drawing, "3D-LINE_3D_Khu_đồi_Site_2024-05-01-101500");
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<geo::XYZ> pts = vertices(*lines[0]);
  ASSERT_EQ(pts.size(), 17u);
  EXPECT_NEAR(pts.back().z, 108, 1e-9);  // the sample at (8, 0)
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
