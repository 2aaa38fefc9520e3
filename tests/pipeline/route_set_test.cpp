// The ten-scenario route set of one feature: through the headless driver on
// the hill fixture, its drawing read back by ezdxf and GDAL, and its ways of
// failing made to happen.
#include "pipeline/route_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/strings.h"
#include "pipeline/build_fixture.h"
#include "routing/scenario_set.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// Across the hill of the fixture parcel (about 208 x 166 m, its top near
// (100, 80) in local metres), west to east over the top.
const char* const kAcross = "15,80;195,80";
const geo::XY kStart{15, 80};
const geo::XY kEnd{195, 80};

std::vector<std::string> lines_of(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return base::split(s, "\n");
}

const fs::path kHeights = data_path("routing/hill_heights.txt");

CommandResult routes(const fs::path& kml, const std::string& row, const std::string& epsg, const std::string& points,
                     const fs::path& out, const fs::path& heights = kHeights) {
  return run_command({RC_CLI_PATH, "routes", base::path_to_utf8(kml), "--row", row, "--elevation",
                      base::path_to_utf8(heights), "--epsg", epsg, "--points", points, "--out",
                      base::path_to_utf8(out)});
}

// The route's steepest grade between consecutive points, and its planar
// distance from a point at either end.
double steepest(const Json& polyline) {
  const auto& p = polyline.at("points");
  double g = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    const double run = std::hypot(p.at(i).at(0).get<double>() - p.at(i - 1).at(0).get<double>(),
                                  p.at(i).at(1).get<double>() - p.at(i - 1).at(1).get<double>());
    if (run > 0) g = std::max(g, std::abs(p.at(i).at(2).get<double>() - p.at(i - 1).at(2).get<double>()) / run);
  }
  return g;
}

double gap(const Json& point, geo::XY to) {
  return std::hypot(point.at(0).get<double>() - to.x, point.at(1).get<double>() - to.y);
}

class RouteSetCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    const fs::path out = dir_->path() / base::path_from_utf8("Tuyến đồi.dxf");
    run_ = new CommandResult(routes(data_path("routing/hill.kml"), "1", "3405", kAcross, out));
    if (fs::exists(out)) summary_ = new Json(read_back(out));
  }
  static void TearDownTestSuite() {
    delete summary_;
    delete run_;
    delete dir_;
    summary_ = nullptr;
    run_ = nullptr;
    dir_ = nullptr;
  }

  // The route polylines by scenario, in the drawing's order.
  static std::vector<const Json*> polylines() {
    std::vector<const Json*> out;
    for (const auto& e : summary_->at("modelspace")) out.push_back(&e);
    return out;
  }
  static const Json* route_of(const std::string& scenario) {
    for (const Json* e : polylines()) {
      if (e->at("layer").get<std::string>() == "3D-ROAD-SCENARIO-" + scenario) return e;
    }
    return nullptr;
  }

  static ScratchDir* dir_;
  static CommandResult* run_;
  static Json* summary_;
};

ScratchDir* RouteSetCli::dir_ = nullptr;
CommandResult* RouteSetCli::run_ = nullptr;
Json* RouteSetCli::summary_ = nullptr;

TEST_F(RouteSetCli, PrintsEveryLogLineScenariosInTableOrder) {
  ASSERT_EQ(run_->exit_code, 0) << run_->out << run_->err;
  const auto l = lines_of(run_->out);
  std::vector<std::string> scenario_lines;
  for (const auto& line : l) {
    if (line.rfind("> Đang dựng cho kịch bản ", 0) == 0) scenario_lines.push_back(line);
  }
  ASSERT_EQ(scenario_lines.size(), 10u) << run_->out;
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(scenario_lines[i], "> Đang dựng cho kịch bản " + std::string(routing::kScenarioTable[i].text));
  }
  EXPECT_EQ(scenario_lines.front(), "> Đang dựng cho kịch bản {'name': 'Doc_Thap_1', 'slope_p': 200, 'dist_w': 1.0}");
  EXPECT_NE(std::find(l.begin(), l.end(), "> --- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_00 ---"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "> Đã vẽ kịch bản: Duong_Thang_10"), l.end());
  EXPECT_EQ(l.back(), "> Đã dựng 10/10 kịch bản tuyến");
}

// One 3D polyline per scenario, each on its own layer, the i-th layer with
// colour i % 7 + 1; ezdxf's audit finds nothing to fix.
TEST_F(RouteSetCli, OneLayerAndOnePolylinePerRoute) {
  ASSERT_NE(summary_, nullptr) << run_->out << run_->err;
  const auto lines = polylines();
  ASSERT_EQ(lines.size(), 10u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string layer = "3D-ROAD-SCENARIO-" + std::string(routing::kScenarioTable[i].name);
    SCOPED_TRACE(layer);
    EXPECT_EQ(lines[i]->at("layer").get<std::string>(), layer);
    EXPECT_TRUE(lines[i]->at("is_3d").get<bool>());
    EXPECT_EQ(lines[i]->at("points").size() % 5, 0u);
    const Json* ly = find_layer(*summary_, layer);
    ASSERT_NE(ly, nullptr);
    EXPECT_EQ(ly->at("color").get<double>(), double(i % 7 + 1));
  }
}

// The points are local metres of the build's frame: each route runs from
// near the first point to near the last (the nearest 2 m node, then the
// smoothing's 1.733 m at most).
TEST_F(RouteSetCli, RoutesRunBetweenThePointsInTheLocalFrame) {
  ASSERT_NE(summary_, nullptr);
  for (const Json* e : polylines()) {
    SCOPED_TRACE(e->at("layer").get<std::string>());
    const auto& p = e->at("points");
    EXPECT_LT(gap(p.front(), kStart), 1.5 + 1.733);
    EXPECT_LT(gap(p.back(), kEnd), 1.5 + 1.733);
  }
}

// Over the hill, the gentlest scenario climbs no steeper than the
// straightest one, which goes over the top.
TEST_F(RouteSetCli, GentlestScenarioIsNoSteeperThanTheStraightest) {
  ASSERT_NE(summary_, nullptr);
  const Json* gentle = route_of("Doc_Thap_1");
  const Json* straight = route_of("Duong_Thang_10");
  ASSERT_TRUE(gentle && straight);
  EXPECT_LE(steepest(*gentle), steepest(*straight));
  EXPECT_GT(steepest(*straight), 0.2);  // the straight line does climb the hill
}

struct FailureCase {
  const char* name;
  std::string heights;
  std::string row;
  std::string epsg;
  std::string points;
  bool missing_folder;
  int exit_code;
  std::string line;  // an output line that says why (prefix)
};

// Each way the set fails prints why, ends with its exit status and writes no
// drawing.
TEST(RouteSetCliFailure, SaysWhyAndWritesNothing) {
  const std::vector<FailureCase> cases = {
      {"a folder that does not exist", "", "1", "3405", kAcross, true, 1, "> Lỗi dựng tuyến theo kịch bản: "},
      {"a code that is no coordinate system", "", "1", "99999999", kAcross, false, 1,
       "> Lỗi dựng tuyến theo kịch bản: "},
      {"a point feature", "", "2", "3405", kAcross, false, 1,
       "> Bỏ qua MOC_00: không tạo được vùng ranh giới từ đối tượng này."},
      {"a heights file that cannot be read", "không có.txt", "1", "3405", kAcross, false, 1,
       "> Lỗi dựng tuyến theo kịch bản: không có điểm cao độ nào để dựng lưới địa hình"},
      {"one point", "", "1", "3405", "15,80", false, 2, ""},
      {"points not in the form", "", "1", "3405", "15;80", false, 2, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const fs::path out = c.missing_folder ? dir / "chưa có" / "r.dxf" : dir / "r.dxf";
    const CommandResult r = routes(data_path("routing/hill.kml"), c.row, c.epsg, c.points, out,
                                   c.heights.empty() ? kHeights : dir / base::path_from_utf8(c.heights));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_FALSE(fs::exists(out));
    if (c.line.empty()) {
      EXPECT_NE(r.err.find("--points needs at least two points"), std::string::npos) << r.err;
      continue;
    }
    const auto l = lines_of(r.out);
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(c.line, 0) == 0; }))
        << r.out;
  }
}

// A router error (one waypoint forms no corridor) ends the set after the
// first scenario's log line with its error item; no drawing is written.
TEST(RouteSet, RouterErrorEndsTheSetWithItsErrorItem) {
  ScratchDir dir;
  pipeline::BuildParams p = params_for({polygon("Lô", square(105.8, 21.0, 0.001)), point("MOC_00", {105.8, 21.0})},
                                       dir.path(), {0}, "");
  for (int i = -1; i <= 11; ++i) {
    for (int j = -1; j <= 11; ++j) {
      p.lons.push_back(105.8 + 0.0001 * i);
      p.lats.push_back(21.0 + 0.0001 * j);
      p.alts.push_back(50 + 0.5 * i + 0.2 * j);
    }
  }
  pipeline::ScriptedBuildUi ui;
  const pipeline::RouteSetRequest req{p, "3405", {{30, 30}}, dir / "r.dxf"};
  EXPECT_FALSE(pipeline::run_route_set(req, ui));
  const auto items = ui.log_items();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2],
            (std::pair<std::string, std::string>{"log", "Đang dựng cho kịch bản " +
                                                            std::string(routing::kScenarioTable[0].text)}));
  EXPECT_EQ(items.back().first, "error");
  EXPECT_EQ(items.back().second.rfind("Lỗi dựng tuyến theo kịch bản: ", 0), 0u) << items.back().second;
  EXPECT_FALSE(fs::exists(dir / "r.dxf"));

  // Two points in the parcel: ten routes drawn and saved.
  pipeline::ScriptedBuildUi ok_ui;
  const pipeline::RouteSetRequest ok{p, "3405", {{20, 20}, {80, 90}}, dir / "r.dxf"};
  EXPECT_EQ(pipeline::run_route_set(ok, ok_ui), 10u);
  EXPECT_TRUE(fs::exists(dir / "r.dxf"));
}

}  // namespace
}  // namespace rc::test
