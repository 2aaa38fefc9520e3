// The 3D road: its layers and five polylines read back with ezdxf, the
// design heights, the pavement edges, the daylight search across cut and
// fill, and the ways the step ends early.
#include "pipeline/road3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "pipeline/mode_fixture.h"

namespace rc::test {
namespace {

const std::string kNamemask = "Khu_đồi_Site_2024-05-01-101500";
const std::string kCentre = "3D-ROAD_CENTER_" + kNamemask;
const std::string kPave = "3D-ROAD_PAVE_" + kNamemask;
const std::string kDaylight = "3D-ROAD_DAYLIGHT_" + kNamemask;

// Terrain that rises gently along the road (x) and is level across it.
double along(double x, double) { return 100 + 0.5 * x + 0.02 * x * x; }

std::vector<geo::XYZ> terrain(const std::function<double(double, double)>& f, int x1 = 20) {
  return lattice(-5, x1, -45, 45, f);
}

// The height of the sample nearest to p, the first in sample order among
// equally near ones: the lookup the daylight search reads, found by brute
// force.
double nearest_height(const std::vector<geo::XYZ>& samples, geo::XY p) {
  double best = INFINITY, z = NAN;
  for (const geo::XYZ& s : samples) {
    const double d = std::hypot(s.x - p.x, s.y - p.y);
    if (d < best) best = d, z = s.z;
  }
  return z;
}

// Linear interpolation along a lattice row at y = 0: the terrain height a
// centre point on the x axis gets.
double on_axis(const std::function<double(double, double)>& f, double x) {
  const double x0 = std::floor(x);
  return f(x0, 0) + (x - x0) * (f(x0 + 1, 0) - f(x0, 0));
}

void expect_near(const geo::XYZ& got, const geo::XYZ& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

struct Road {
  Json dxf;
  std::vector<geo::XYZ> centre;
  std::vector<std::vector<geo::XYZ>> pave;
  std::vector<std::vector<geo::XYZ>> daylight;
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<geo::XYZ> samples;
};

// Every road of this file, built once and read back with one run of ezdxf.
struct RoadSpec {
  std::string name;
  std::string answer;
  geo::KmlFeature feature;
  std::vector<geo::XYZ> samples;
};

std::vector<RoadSpec> road_specs();

// The roads of these names, each built on a context of its own; their
// drawings read back with one run of ezdxf.
std::map<std::string, Road> build_roads(const std::vector<std::string>& names) {
  std::vector<RoadSpec> specs;
  for (RoadSpec& spec : road_specs()) {
    if (std::find(names.begin(), names.end(), spec.name) != names.end()) specs.push_back(std::move(spec));
  }
  EXPECT_EQ(specs.size(), names.size());
  std::vector<std::unique_ptr<ModeRun>> runs;
  std::vector<std::filesystem::path> files;
  for (const RoadSpec& spec : specs) {
    runs.push_back(
        std::make_unique<ModeRun>(std::vector<std::string>{spec.answer}, spec.feature, spec.samples, "3dRoad"));
    pipeline::build_road_3d(*runs.back()->ctx);
    files.push_back(runs.back()->save_drawing());
  }
  const std::vector<Json> dxf = read_back_all(files);
  std::map<std::string, Road> roads;
  for (size_t i = 0; i < specs.size(); ++i) {
    Road r;
    r.items = runs[i]->items();
    r.dxf = dxf[i];
    r.samples = specs[i].samples;
    if (r.dxf.contains("modelspace")) {
      for (const Json* e : entities_on(r.dxf, kCentre)) r.centre = vertices(*e);
      for (const Json* e : entities_on(r.dxf, kPave)) r.pave.push_back(vertices(*e));
      for (const Json* e : entities_on(r.dxf, kDaylight)) r.daylight.push_back(vertices(*e));
    }
    roads[specs[i].name] = std::move(r);
  }
  return roads;
}

// The road's two pavement edges and two daylight lines hold n points each:
// checked before a test reads them point by point.
::testing::AssertionResult sides_of(const Road& r, size_t n) {
  if (r.pave.size() != 2 || r.daylight.size() != 2) {
    return ::testing::AssertionFailure() << r.pave.size() << " pavement edges and " << r.daylight.size()
                                         << " daylight lines, not two of each";
  }
  for (size_t side = 0; side < 2; ++side) {
    if (r.pave[side].size() != n || r.daylight[side].size() != n) {
      return ::testing::AssertionFailure() << (side ? "right" : "left") << " side: " << r.pave[side].size()
                                           << " edge and " << r.daylight[side].size() << " daylight points, not "
                                           << n;
    }
  }
  return ::testing::AssertionSuccess();
}

struct RoadCase {
  const char* name;
  const char* answer;
  double left_offset;   // of the left edge from the centre line, across
  double right_offset;  // of the right edge
  bool optimize;
};

const RoadCase kRoadCases[] = {
    {"centre_optimize", "4,0.75,center,optimize", 2, -2, true},
    {"centre_follow", "4,0.75,center,follow", 2, -2, false},
    {"edge_optimize", "4,0.75,edge,optimize", 0, -4, true},
    {"edge_follow", "4,0.75,edge,follow", 0, -4, false},
};

struct SlopeCase {
  const char* name;
  const char* answer;
  double (*terrain)(double, double);
  double out;  // plan distance of the daylight point from its edge
  bool at_edge_height;
};

const SlopeCase kSlopeCases[] = {
    // Terrain falling away: the first step already lies on or above it.
    {"fill_first_step", "4,0.75,center,follow", [](double, double y) { return 100 - 2 * std::abs(y); }, 1.0, false},
    // Rising 10 m per metre: the slope of 1.33 never catches up within
    // 38.5 m, so the point 2 m out at the edge's height.
    {"cut_never_met", "4,0.75,center,follow", [](double, double y) { return 100 + 10 * std::abs(y); }, 2.0, true},
    // Edge at 2.2 m, rising 1 m per metre, slope 1:0.5: at 1.0 m out the
    // slope is at 102 against 103; at 2.5 m both are at 105 exactly.
    {"reached_exactly_at_the_second_step", "4.4,0.5,center,follow",
     [](double, double y) { return 100 + std::abs(y); }, 2.5, false},
    // A ratio of 0 makes the rise infinite: the first step, whatever the
    // terrain.
    {"ratio_zero_takes_the_first_step", "4,0,center,follow", [](double, double y) { return 100 + 10 * std::abs(y); },
     1.0, false},
};

struct CountCase {
  const char* name;
  std::vector<geo::XY> line;
  size_t centre, sides;
};

const std::vector<CountCase>& count_cases() {
  static const std::vector<CountCase> cases = {
      {"10.5 m", {{0, 0}, {10.5, 0}}, 11, 11},
      {"0.6 m", {{0, 0}, {0.6, 0}}, 2, 2},
      {"1 m", {{0, 0}, {1.0, 0}}, 2, 2},
      {"just under 2 m", {{0, 0}, {1.9999, 0}}, 2, 2},
      {"2 m", {{0, 0}, {2.0, 0}}, 3, 3},
      // A repeated vertex: two equal centre points, the first has no
      // direction and gets no edge or daylight point.
      {"repeated vertex", {{0, 0}, {0, 0}, {3, 0}}, 5, 4},
  };
  return cases;
}

double level(double, double) { return 50.0; }

std::vector<RoadSpec> road_specs() {
  std::vector<RoadSpec> specs;
  const auto gentle = terrain(along);
  for (const RoadCase& c : kRoadCases) {
    specs.push_back({c.name, c.answer, local_line("Đường thử", {{0, 0}, {10.5, 0}}), gentle});
  }
  for (const SlopeCase& c : kSlopeCases) {
    specs.push_back({c.name, c.answer, local_line("Đường thử", {{0, 0}, {3, 0}}), lattice(-3, 6, -45, 45, c.terrain)});
  }
  for (const CountCase& c : count_cases()) {
    specs.push_back({c.name, "4,0.75,center,follow", local_line("Đường thử", c.line), gentle});
  }
  specs.push_back({"coinciding", "4,0.75,center,optimize", local_line("Đường thử", {{3.5, 0}, {3.5, 0}}), gentle});
  specs.push_back({"parcel", "4,0.75,center,follow", local_polygon("Lô 1", {{0, 0}, {6, 0}, {6, 4}, {0, 4}}), gentle});
  const auto flat = lattice(-3, 30, -45, 45, level);
  specs.push_back({"twelve", "4,0.75,center,follow", local_line("Đường thử", {{0, 0}, {11, 0}}), flat});
  specs.push_back({"thirteen", "4,0.75,center,follow", local_line("Đường thử", {{0, 0}, {12, 0}}), flat});
  return specs;
}

// A 10.5 m line along x: 10 pieces of 1.05 m and the end vertex.
TEST(Roads, FivePolylinesWithEdgesAndDaylightWhereTheyBelong) {
  std::vector<std::string> names;
  for (const RoadCase& c : kRoadCases) names.push_back(c.name);
  const auto roads = build_roads(names);
  for (const RoadCase& c : kRoadCases) {
    SCOPED_TRACE(c.name);
    const Road& r = roads.at(c.name);
    for (const auto& [layer, colour] : {std::pair{kCentre, 1}, {kPave, 2}, {kDaylight, 3}}) {
      const Json* l = find_layer(r.dxf, layer);
      ASSERT_NE(l, nullptr) << layer;
      EXPECT_EQ(l->at("color").get<double>(), colour) << layer;
    }
    ASSERT_EQ(r.dxf.at("modelspace").size(), 5u);
    for (const auto& e : r.dxf.at("modelspace")) {
      EXPECT_EQ(e.at("type").get<std::string>(), "POLYLINE");
      EXPECT_TRUE(e.at("is_3d").get<bool>());
      EXPECT_EQ(e.at("color").get<double>(), 256) << "polylines carry only their layer";
    }
    ASSERT_EQ(r.centre.size(), 11u);
    ASSERT_TRUE(sides_of(r, 11));

    // Design heights: the terrain under the line, or 0.7 of the straight
    // grade between its ends and 0.3 of the terrain, averaged over 9 points.
    std::vector<double> x(11), raw(11), design(11);
    for (int i = 0; i < 11; ++i) x[i] = i < 10 ? 1.05 * i : 10.5;
    for (int i = 0; i < 11; ++i) raw[i] = on_axis(along, x[i]);
    design = raw;
    if (c.optimize) {
      const double s = (raw[10] - raw[0]) / 10.5;
      std::vector<double> mixed(11);
      for (int i = 0; i < 11; ++i) mixed[i] = 0.7 * (raw[0] + x[i] * s) + 0.3 * raw[i];
      for (int i = 0; i < 11; ++i) {
        double sum = 0;
        int n = 0;
        for (int j = std::max(0, i - 4); j <= std::min(10, i + 4); ++j) sum += mixed[j], ++n;
        design[i] = sum / n;
      }
      EXPECT_GT(std::abs(design[0] - raw[0]), 0.01) << "the smoothing shows at the ends";
    }
    for (int i = 0; i < 11; ++i) {
      const std::string at = "point " + std::to_string(i);
      expect_near(r.centre[i], {x[i], 0, design[i]}, "centre " + at);
      expect_near(r.pave[0][i], {x[i], c.left_offset, design[i]}, "left edge " + at);
      expect_near(r.pave[1][i], {x[i], c.right_offset, design[i]}, "right edge " + at);
      // Level across: the slope meets the terrain at the first step, 1 m
      // out, at the height of the sample nearest there. Eleven points are
      // too few for the smoothing over 13.
      const geo::XY dl{x[i], c.left_offset + 1}, dr{x[i], c.right_offset - 1};
      expect_near(r.daylight[0][i], {dl.x, dl.y, nearest_height(r.samples, dl)}, "left daylight " + at);
      expect_near(r.daylight[1][i], {dr.x, dr.y, nearest_height(r.samples, dr)}, "right daylight " + at);
    }
    const std::string pos = c.left_offset == 0 ? "edge" : "center";
    ASSERT_FALSE(r.items.empty());
    EXPECT_EQ(r.items.front(),
              (std::pair<std::string, std::string>{"log", "Bắt đầu thiết kế đường: Đường thử (" + pos + ")"}));
    EXPECT_EQ(r.items.back(), (std::pair<std::string, std::string>{"log", "--- Đã hoàn thành đường 3D: Đường thử ---"}));
  }
}

// A road on the x axis following the terrain, which changes across it only.
TEST(Roads, DaylightIsTheFirstStepWhereTheSlopeReachesTheTerrain) {
  std::vector<std::string> names;
  for (const SlopeCase& c : kSlopeCases) names.push_back(c.name);
  const auto roads = build_roads(names);
  for (const SlopeCase& c : kSlopeCases) {
    SCOPED_TRACE(c.name);
    const Road& r = roads.at(c.name);
    ASSERT_TRUE(sides_of(r, 4));
    for (size_t side = 0; side < 2; ++side) {
      for (size_t i = 0; i < 4; ++i) {
        const geo::XYZ e = r.pave[side][i];
        const double dir = side == 0 ? 1 : -1;
        const geo::XY p{e.x, e.y + dir * c.out};
        const double z = c.at_edge_height ? e.z : nearest_height(r.samples, p);
        expect_near(r.daylight[side][i], {p.x, p.y, z}, (side ? "right " : "left ") + std::to_string(i));
      }
    }
  }
}

TEST(Roads, CentrePointsFollowTheResampling) {
  std::vector<std::string> names{"coinciding", "parcel"};
  for (const CountCase& c : count_cases()) names.push_back(c.name);
  const auto roads = build_roads(names);
  for (const CountCase& c : count_cases()) {
    SCOPED_TRACE(c.name);
    const Road& r = roads.at(c.name);
    EXPECT_EQ(r.centre.size(), c.centre);
    EXPECT_TRUE(sides_of(r, c.sides));
  }

  // Coinciding vertices: a plan length of 0 gives the grade 0, so the design
  // heights are the common terrain height; no centre point has a direction,
  // and no empty polyline is drawn.
  const Road& same = roads.at("coinciding");
  ASSERT_EQ(same.centre.size(), 2u);
  const double z = on_axis(along, 3.5);
  expect_near(same.centre[0], {3.5, 0, z}, "first");
  expect_near(same.centre[1], {3.5, 0, z}, "second");
  EXPECT_TRUE(same.pave.empty());
  EXPECT_TRUE(same.daylight.empty());
  ASSERT_GE(same.items.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> tail(same.items.end() - 3, same.items.end());
  EXPECT_EQ(tail[0].first, "status");
  EXPECT_EQ(tail[1], (std::pair<std::string, std::string>{
                         "log", "Không dựng mép đường và chân taluy: mọi điểm tim đường trùng nhau, không xác định "
                                "được hướng tuyến."}));
  EXPECT_EQ(tail[2].second, "--- Đã hoàn thành đường 3D: Đường thử ---");

  // A parcel: the road runs along its ring and closes on its start.
  const Road& parcel = roads.at("parcel");
  ASSERT_EQ(parcel.centre.size(), 21u);  // 6 + 4 + 6 + 4 pieces and the closing vertex
  EXPECT_EQ(parcel.centre.front().x, parcel.centre.back().x);
  EXPECT_EQ(parcel.centre.front().y, parcel.centre.back().y);
  // Counter-clockwise, left is inside: the first side's left edge is at y = 2.
  ASSERT_TRUE(sides_of(parcel, 21));
  EXPECT_NEAR(parcel.pave[0][1].y, 2, 1e-9);
}

TEST(Roads, DaylightSmoothedOverThirteenPointsFromThirteenOn) {
  // Twelve centre points: drawn as found. Thirteen and more: x of the first
  // point is the mean over the first seven (window 13, cut at the start).
  const auto roads = build_roads({"twelve", "thirteen"});
  const Road& twelve = roads.at("twelve");
  ASSERT_TRUE(sides_of(twelve, 12));
  EXPECT_DOUBLE_EQ(twelve.daylight[0].front().x, 0.0);
  const Road& thirteen = roads.at("thirteen");
  ASSERT_TRUE(sides_of(thirteen, 13));
  EXPECT_DOUBLE_EQ(thirteen.daylight[0].front().x, 3.0);
  EXPECT_DOUBLE_EQ(thirteen.daylight[1].back().x, 9.0);
  // The pavement edges are never smoothed.
  EXPECT_DOUBLE_EQ(thirteen.pave[0].front().x, 0.0);
}

TEST(Roads, StatusAtEveryHundredthCentrePoint) {
  const auto status_of = [](const std::string& answer, const std::vector<geo::XY>& line, int x1) {
    ModeRun run({answer}, local_line("Đường thử", line), terrain(along, x1), "3dRoad");
    pipeline::build_road_3d(*run.ctx);
    return run.texts("status");
  };
  // 250 centre points: 0 to 249.
  EXPECT_EQ(status_of("4,0.75,center,follow", {{0, 0}, {249, 0}}, 255),
            (std::vector<std::string>{"Đang trích xuất cao độ địa hình...", "Dựng mô hình: 0/250...",
                                      "Dựng mô hình: 100/250...", "Dựng mô hình: 200/250...",
                                      "Làm mịn chân taluy..."}));
  EXPECT_EQ(status_of("4,0.75,center,optimize", {{0, 0}, {5, 0}}, 20),
            (std::vector<std::string>{"Đang trích xuất cao độ địa hình...", "Đang tối ưu hóa độ dốc đường...",
                                      "Dựng mô hình: 0/6...", "Làm mịn chân taluy..."}));
}

TEST(RoadEnds, ClosedDialogDrawsNothingAndSaysNothing) {
  ModeRun run({"<cancel>"}, local_line("Đường thử", {{0, 0}, {5, 0}}), terrain(along), "3dRoad");
  pipeline::build_road_3d(*run.ctx);
  EXPECT_TRUE(run.items().empty());
  EXPECT_EQ(run.ctx->doc.layer_names(), std::vector<std::string>{"0"});
  EXPECT_EQ(run.ctx->doc.modelspace().entity_count(), 0u);
}

TEST(RoadEnds, FailuresPutOneErrorItemAndKeepTheLayers) {
  const struct {
    const char* name;
    geo::KmlFeature feature;
    std::vector<geo::XYZ> samples;
    const char* error_part;
  } cases[] = {
      {"point feature", point("Cột mốc", {kAnchorLon + 1, kAnchorLat}), terrain(along), "không phải là đường"},
      {"line of one point", local_line("Đường thử", {{1, 0}}), terrain(along), "không phải là đường"},
      {"two samples", local_line("Đường thử", {{0, 0}, {5, 0}}), {{0, 0, 1}, {5, 5, 2}}, "ba điểm"},
      {"samples on one line", local_line("Đường thử", {{0, 0}, {5, 0}}), {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 4}},
       "ba điểm"},
      {"no samples", local_line("Đường thử", {{0, 0}, {5, 0}}), {}, "ba điểm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeRun run({"4,0.75,center,optimize"}, c.feature, c.samples, "3dRoad");
    pipeline::build_road_3d(*run.ctx);
    const auto errors = run.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Lỗi dựng đường 3D: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.error_part), std::string::npos) << errors[0];
    EXPECT_EQ(run.ctx->doc.layer_names(), (std::vector<std::string>{"0", kCentre, kPave, kDaylight}));
    EXPECT_EQ(run.ctx->doc.modelspace().entity_count(), 0u);
    EXPECT_TRUE(run.texts("done").empty());
  }
}

TEST(RoadEnds, LayersThatExistAreReusedUnchanged) {
  ModeRun run({"4,0.75,center,follow"}, local_line("Đường thử", {{0, 0}, {5, 0}}), terrain(along), "3dRoad");
  run.ctx->doc.add_layer("3d-road_pave_" + kNamemask, 6);
  pipeline::build_road_3d(*run.ctx);
  const auto pave = run.ctx->doc.layer(kPave);
  ASSERT_TRUE(pave);
  EXPECT_EQ(pave->color, 6);
  EXPECT_EQ(pave->name, "3d-road_pave_" + kNamemask);
  EXPECT_EQ(run.ctx->doc.modelspace().entity_count(), 5u);
}

// A whole build whose road dialog is closed: no road, no word of it, both
// drawings saved as usual.
TEST(RoadBuild, ClosedDialogSkipsTheRoadAndTheBuildSavesBothDrawings) {
  ScratchDir dir;
  BuildRun run({"4326", "V1", "<cancel>"});
  auto p = params_for({point("MOC_00", {kAnchorLon, kAnchorLat}), local_line("Đường thử", {{0, 0}, {5, 0}})},
                      dir.path(), {1}, "3dRoad");
  for (const geo::XYZ& s : terrain(along)) {
    p.lons.push_back(s.x + kAnchorLon);
    p.lats.push_back(s.y + kAnchorLat);
    p.alts.push_back(s.z);
  }
  run_build(run, std::move(p));
  const std::string stem = "3dRoad_" + kNamemask + "_.dxf";
  EXPECT_EQ(folder_files(dir.path()), (std::vector<std::string>{"2D_Result_" + stem, "3D_Result_" + stem,
                                                                "THONG_KE_SO_DO_V1_2024-05-01-101500.csv"}));
  size_t dialog = run.events.size();
  for (size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i].type == "ask_road_params") dialog = i;
  }
  ASSERT_LT(dialog, run.events.size());
  EXPECT_EQ(run.events[dialog].title, "Thiết kế Đường 3D ZELK");
  EXPECT_FALSE(run.events[dialog].answer.has_value());
  // After the dialog: only the build's own end.
  std::vector<std::string> after;
  for (size_t i = dialog + 1; i < run.events.size(); ++i) after.push_back(run.events[i].type);
  EXPECT_EQ(after, (std::vector<std::string>{"log", "info_box", "done"}));  // CSV line, closing box, final item
  const Json model = read_back(dir / ("3D_Result_" + stem));
  EXPECT_EQ(model.at("modelspace").size(), 0u);
  EXPECT_EQ(find_layer(model, kCentre), nullptr);
}

// Modes on a feature whose vertex the user's system cannot take: its error
// item was put when the frame was made; neither mode asks more. With its
// only feature left out the build built nothing: it saves no drawing and
// ends with the error that says so, naming the feature's error.
TEST(RoadBuild, AFeatureLeftOutOfTheBuildHasNoRoadAndNoProfile) {
  for (const char* mode : {"3dRoad", "line"}) {
    SCOPED_TRACE(mode);
    ScratchDir dir;
    BuildRun run({"3405", "V1", "4,0.75,center,optimize"});
    auto p = params_for({point("MOC_00", {105.8, 21.0}), line("Cực", {{105.8, 21.0}, {105.8, 91.0}})}, dir.path(),
                        {1}, mode);
    for (int i = 0; i < 16; ++i) {
      p.lons.push_back(105.8 + 0.0003 * (i % 4));
      p.lats.push_back(21.0 + 0.0003 * (i / 4));
      p.alts.push_back(100 + i);
    }
    run_build(run, std::move(p));
    const std::string left_out = "Bỏ qua Cực: tọa độ không chuyển được sang hệ 3405.";
    EXPECT_EQ(run.texts("error"),
              (std::vector<std::string>{left_out, "Không dựng được đối tượng nào trong các đối tượng đã chọn, nên "
                                                  "không có bản vẽ nào được lưu. Lỗi đầu tiên: " + left_out}));
    for (const auto& e : run.events) {
      EXPECT_NE(e.type, "ask_road_params");
      EXPECT_NE(e.type, "info_box");
    }
    EXPECT_EQ(run.items.back().first, "error");
    EXPECT_TRUE(folder_files(dir.path()).empty());
  }
}

}  // namespace
}  // namespace rc::test
