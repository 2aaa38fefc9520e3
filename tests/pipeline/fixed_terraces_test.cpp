// The fixed-interval terraces of one feature on their own, on a plane whose
// edges are straight lines of known length: the drawn edges read back with
// ezdxf, and the report's bench lines. Whole builds, the dialog and the
// report's layout are in surface_test.cpp.
#include "pipeline/fixed_terraces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/strings.h"
#include "geo/geos.h"
#include "pipeline/mode_fixture.h"
#include "pipeline/surface.h"

namespace rc::test {
namespace {

// Rising 0.1 m per metre eastwards: the ground reaches height z at
// x = (z - 100.5) * 10.
double plane(double x, double) { return 100.5 + 0.1 * x; }

// An L: 60 m wide along the south, its west arm 30 m wide reaching 40 m
// north, the east part 20 m deep.
const std::vector<geo::XY> kParcel{{0, 0}, {60, 0}, {60, 20}, {30, 20}, {30, 40}, {0, 40}};

// Benches every 2 m (100 to 108 over heights 100.5 to 106.5), flat over half
// the step: a bench's inner edge runs north-south where the ground is at its
// height, its outer edge where the ground is 1 m higher; both are drawn at
// the bench's height and cut to the parcel.
TEST(FixedTerraceEdges, EdgesAreCutToTheParcelAtTheirBenchHeightAndReported) {
  ModeRun run({}, local_polygon("Đồi A", kParcel), lattice(-2, 62, -2, 42, plane), "contour");
  pipeline::BuildContext& ctx = *run.ctx;
  ASSERT_TRUE(pipeline::make_working_area(ctx, ctx.p.features[0]));
  pipeline::SurfaceOptions options;
  options.interval = 2;
  options.is_create_terrace_line = true;
  options.c_params = design::ContourParams{2, 0.5};
  pipeline::SurfaceFeature feature;
  feature.clean_id = "Đồi_A";
  pipeline::cut_fixed_terraces(ctx, options, feature);
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();

  // The report's bench lines: the outer edges inside the parcel.
  const std::vector<std::string> report = base::split(base::read_file(run.dir / "REPORT_contour_Đồi_A.txt"), "\r\n");
  ASSERT_GE(report.size(), 19u) << "the report has " << report.size() << " lines";
  EXPECT_EQ(std::vector<std::string>(report.begin() + 19, report.end()),
            (std::vector<std::string>{"Tầng 100.0m: Chiều dài băng ~40.00m", "Tầng 102.0m: Chiều dài băng ~40.00m",
                                      "Tầng 104.0m: Chiều dài băng ~20.00m"}));
  EXPECT_EQ(report[15], "- TỔNG CHIỀU DÀI BĂNG (Mép ngoài): 100.00 m");

  const Json drawing = read_back_all({run.save_drawing()}).at(0);
  const Json* layer = find_layer(drawing, "3D-TERRACE_LINES_Đồi_A");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 2);

  // Every edge inside the parcel; their lengths by where they run (x) and
  // their height.
  const geo::Geos geos;
  const geo::Geom parcel = geos.polygon_closed(kParcel);
  std::map<std::pair<double, double>, double> lengths;
  for (const Json* e : entities_on(drawing, "3D-TERRACE_LINES_Đồi_A")) {
    const std::vector<geo::XYZ> pts = vertices(*e);
    ASSERT_GE(pts.size(), 2u);
    for (const geo::XYZ& p : pts) {
      EXPECT_LE(parcel.distance(geos.point({p.x, p.y})), 1e-6) << "an edge leaves the parcel at " << p.x << ", " << p.y;
      EXPECT_EQ(p.z, pts.front().z);
    }
    double length = 0;
    for (size_t i = 1; i < pts.size(); ++i) length += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    lengths[{std::round(pts.front().x * 1e3) / 1e3, pts.front().z}] += length;
  }
  const std::map<std::pair<double, double>, double> expected{
      {{5, 100}, 40}, {{15, 102}, 40}, {{25, 102}, 40}, {{35, 104}, 20}, {{45, 104}, 20}, {{55, 106}, 20}};
  ASSERT_EQ(lengths.size(), expected.size());
  for (const auto& [at, length] : expected) {
    ASSERT_TRUE(lengths.contains(at)) << "no edge at x = " << at.first << ", z = " << at.second;
    EXPECT_NEAR(lengths.at(at), length, 1e-5) << "x = " << at.first << ", z = " << at.second;
  }
}

}  // namespace
}  // namespace rc::test
