// The headless driver builds a road in every position and height mode, and a
// profile, from a KML and the elevation service's answer; the drawings are
// read back with ezdxf, the chart with GDAL.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "base/files.h"
#include "base/strings.h"
#include "cad/dxf_readers.h"
#include "input_test_util.h"
#include "pipeline/mode_fixture.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

using XYZ = geo::XYZ;

// The vertices of every POLYLINE on a layer, in drawing order.
std::vector<std::vector<XYZ>> polylines_on(const Json& dxf, const std::string& layer) {
  std::vector<std::vector<XYZ>> out;
  for (const Json* e : entities_on(dxf, layer)) {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need a
    // void function. A wrong entity is reported and its vertices are still collected.
    EXPECT_EQ(e->at("type").get<std::string>(), "POLYLINE");
    EXPECT_TRUE(e->at("is_3d").get<bool>());
    out.push_back(vertices(*e));
  }
  return out;
}

// Distance in plan only: z is left out, so an edge or daylight point can be measured sideways from
// a point at another height.
double plan(const XYZ& a, const XYZ& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The heights of the elevation file: every daylight point found on the
// terrain takes the height of one of them.
std::set<double> sample_heights() {
  std::set<double> out;
  const auto lines = base::split(base::read_file(data_path("input/road_heights.txt")), "\n");
  // Starts at 1 to pass over the header line. The check for four fields drops what is not a whole
  // sample, such as an empty piece after the last line break. The height is the fourth field.
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = base::split(lines[i], "\t");
    if (f.size() == 4) out.insert(std::stod(f[3]));
  }
  return out;
}

// The numbers a run is checked against. They repeat what the answer string says, with centre true
// for "center" and false for "edge", so the two must be changed together.
struct RoadRun {
  const char* answer;
  double width;
  double ratio;
  bool centre;
};

const RoadRun kRuns[] = {
    {"6,1.5,center,optimize", 6, 1.5, true},
    {"6,1.5,center,follow", 6, 1.5, true},
    {"4,0.75,edge,optimize", 4, 0.75, false},
    {"4,0.75,edge,follow", 4, 0.75, false},
};

TEST(CliRoad, RoadsInBothPositionsAndBothHeightModes) {
  ScratchDir dir;
  fs::copy_file(data_path("input/road.kml"), dir / "road.kml");
  std::vector<fs::path> drawings;
  std::vector<std::string> namemasks;
  for (size_t i = 0; i < std::size(kRuns); ++i) {
    // Gives stamps ending in 030400 to 030403. The stamp is part of the folder name, so the four
    // runs share one scratch folder without meeting.
    const std::string stamp = "2024-01-02-03040" + std::to_string(i);
    const auto r = cli({"launch", u8(dir / "road.kml"), "--rows", "2", "--mode", "3dRoad", "--elevation",
                        u8(data_path("input/road_heights.txt")), "--timemask", stamp, "--answer", "3405", "--answer",
                        "V1", "--answer", kRuns[i].answer});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(R"("type":"ask_road_params")"), std::string::npos);
    EXPECT_EQ(r.out.find(R"("type":"error")"), std::string::npos) << r.out;
    const std::string namemask = "road_Đường_lên_đồi_" + stamp;
    namemasks.push_back(namemask);
    drawings.push_back(dir / base::path_from_utf8(namemask) /
                       base::path_from_utf8("3D_Result_3dRoad_" + namemask + "_.dxf"));
  }
  // All drawings are read back in one call after the builds. Index i then means the same run in
  // dxf, kRuns, drawings and namemasks.
  const std::vector<Json> dxf = ezdxf_summaries(drawings);
  const std::set<double> heights = sample_heights();

  for (size_t i = 0; i < std::size(kRuns); ++i) {
    const RoadRun& run = kRuns[i];
    SCOPED_TRACE(run.answer);
    const Json& d = dxf[i];
    ASSERT_TRUE(d.contains("errors")) << (d.contains("read_error") ? d.at("read_error").get<std::string>() : "");
    EXPECT_EQ(d.at("errors").size(), 0u) << audit_text(d);
    EXPECT_EQ(d.at("fixes").size(), 0u) << audit_text(d);
    const std::string suffix = namemasks[i];
    std::map<std::string, double> colours;
    // A layer missing from the drawing would be created here by operator[] with colour 0 in the
    // checks below, so it fails them, as 0 is none of 1, 2 and 3.
    for (const auto& l : d.at("layers")) colours[l.at("name").get<std::string>()] = l.at("color").get<double>();
    EXPECT_EQ(colours["3D-ROAD_CENTER_" + suffix], 1);
    EXPECT_EQ(colours["3D-ROAD_PAVE_" + suffix], 2);
    EXPECT_EQ(colours["3D-ROAD_DAYLIGHT_" + suffix], 3);

    const auto centre = polylines_on(d, "3D-ROAD_CENTER_" + suffix);
    const auto pave = polylines_on(d, "3D-ROAD_PAVE_" + suffix);
    const auto day = polylines_on(d, "3D-ROAD_DAYLIGHT_" + suffix);
    ASSERT_EQ(centre.size(), 1u);
    ASSERT_EQ(pave.size(), 2u);
    ASSERT_EQ(day.size(), 2u);
    const auto& c = centre[0];
    ASSERT_EQ(c.size(), 11u);  // a line of about 10.9 m
    for (size_t k = 0; k < c.size(); ++k) {
      // Edges in plan: half the width to each side, or the line itself and
      // the full width to its right; both at the centre's height.
      const double left = plan(pave[0][k], c[k]), right = plan(pave[1][k], c[k]);
      // For the answer 6 and "center" both distances are 3; for 4 and "edge" they are 0 and 4. The
      // tolerance is doubled because both ends of the distance are read from the drawing.
      EXPECT_NEAR(left, run.centre ? run.width / 2 : 0, 2 * kDrawnTolerance) << k;
      EXPECT_NEAR(right, run.centre ? run.width / 2 : run.width, 2 * kDrawnTolerance) << k;
      EXPECT_EQ(pave[0][k].z, c[k].z);
      EXPECT_EQ(pave[1][k].z, c[k].z);
      // Daylight, unsmoothed on a road of 11 points: on the terrain at one
      // of the tested distances where the slope has reached it, or 2 m out
      // at the edge's height.
      for (size_t side = 0; side < 2; ++side) {
        const XYZ& e = pave[side][k];
        const XYZ& p = day[side][k];
        const double out = plan(e, p);
        // The tested distances are 1.0, 2.5, 4.0 and so on, so a hit gives a whole number: 4.0 m
        // gives 2, while 3.0 m gives 1.33 and fails.
        const double steps = (out - 1.0) / 1.5;
        // The fallback point has to be passed over first: 2 m would give 0.67 steps and fail the
        // whole-number check. It counts as the fallback only if its height equals the edge's
        // exactly.
        if (std::abs(out - 2.0) < 2 * kDrawnTolerance && p.z == e.z) continue;
        EXPECT_NEAR(steps, std::round(steps), 2 * kDrawnTolerance) << "side " << side << " point " << k << ": " << out;
        // 38.5 is 1.0 plus 25 steps of 1.5, the farthest distance accepted.
        EXPECT_LE(out, 38.5 + 2 * kDrawnTolerance);
        // The slope climbs 1 m for each ratio metres outwards. With ratio 1.5, a point 4 m out has
        // the slope 2.67 m above the edge, and the terrain there may not be higher than that.
        EXPECT_GE(e.z + out / run.ratio, p.z - 1e-9) << "side " << side << " point " << k;
        EXPECT_TRUE(heights.count(p.z)) << p.z;
      }
    }
  }
}

TEST(CliRoad, ProfileWithItsPolylineReportAndChart) {
  ScratchDir dir;
  fs::copy_file(data_path("input/road.kml"), dir / "road.kml");
  const std::string stamp = "2024-01-02-030405";
  const auto r = cli({"launch", u8(dir / "road.kml"), "--rows", "2", "--mode", "line", "--elevation",
                      u8(data_path("input/road_heights.txt")), "--timemask", stamp, "--answer", "3405", "--answer",
                      "V1"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string namemask = "road_Đường_lên_đồi_" + stamp;
  const fs::path folder = dir / base::path_from_utf8(namemask);
  // The whole listing is compared, so an extra file fails the test as well as a missing one.
  EXPECT_EQ(list_dir(folder),
            (std::vector<std::string>{"2D_Result_line_" + namemask + "_.dxf", "3D_Result_line_" + namemask + "_.dxf",
                                      "THONG_KE_SO_DO_V1_" + stamp + ".csv", "_LINE_REPORT_" + namemask + ".txt",
                                      "_PROFILE_" + namemask + ".png"}));
  EXPECT_NE(r.out.find(R"({"type":"log","text":"--- Đang lấy mẫu trắc dọc cho 11 điểm ---"})"), std::string::npos);
  EXPECT_NE(r.out.find(R"({"type":"info_box","title":"Hoàn thành","text":"Đã xuất báo cáo và bảng cao độ chi tiết!\nFile: _LINE_REPORT_)" +
                       namemask + R"(.txt"})"),
            std::string::npos)
      << r.out;

  const Json d = ezdxf_summary(folder / base::path_from_utf8("3D_Result_line_" + namemask + "_.dxf"));
  ASSERT_TRUE(d.contains("errors"));
  EXPECT_EQ(d.at("errors").size(), 0u) << audit_text(d);
  const std::string layer = "3D-LINE_3D_" + namemask;
  bool found = false;
  for (const auto& l : d.at("layers")) {
    if (l.at("name").get<std::string>() != layer) continue;
    found = true;
    EXPECT_EQ(l.at("color").get<double>(), 4);
  }
  // Without this flag a drawing that lacks the layer would pass, since the colour check in the
  // loop would not run.
  EXPECT_TRUE(found);
  const auto lines = polylines_on(d, layer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 11u);

  const std::string report = base::read_file(folder / base::path_from_utf8("_LINE_REPORT_" + namemask + ".txt"));
  // rfind with position 0 tests only the start of the text. The line break is part of the
  // comparison, so the report must use CRLF.
  EXPECT_EQ(report.rfind("--- BÁO CÁO CHI TIẾT TUYẾN 3D: Đường lên đồi ---\r\n", 0), 0u);
  std::string err;
  const RasterImage png = read_image_with_gdal(folder / base::path_from_utf8("_PROFILE_" + namemask + ".png"), &err);
  EXPECT_EQ(png.width, 1800) << err;
  EXPECT_EQ(png.height, 900);
}

}  // namespace
}  // namespace rc::test
