// The mode "auto_route" headless: scripted clicks on the picker, the route
// drawn into the 3D drawing and read back with ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <variant>
#include <vector>

#include "base/files.h"
#include "base/strings.h"
#include "geo/geos.h"
#include "pipeline/build_fixture.h"
#include "pipeline/surface_site.h"
#include "routing/route_picker.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";
const char* const kRouteLayer = "3D-ROAD-SCENARIO-Master_Route";
const char* const kCancelled = "Người dùng đã hủy chọn điểm hoặc chọn sai.";
const char* const kModel3d = "3D_Result_auto_route_Khu_đồi_Site_2024-05-01-101500_.dxf";

// A parcel of about 208 x 166 m with its south-west corner on the fixed
// anchor MOC_00, so that local metres run from (0, 0) there; a second parcel
// east of it.
std::vector<geo::KmlFeature> site() {
  return {polygon("Lô Đồi", {{105.8000, 21.0000}, {105.8020, 21.0000}, {105.8020, 21.0015}, {105.8000, 21.0015}}),
          polygon("Lô Bên", {{105.8025, 21.0000}, {105.8040, 21.0000}, {105.8040, 21.0015}, {105.8025, 21.0015}}),
          point("MOC_00", {105.8000, 21.0000})};
}

// A hill with its top near the first parcel's middle, sampled every 0.0001°
// (about 10 m) over both parcels.
void add_hill(pipeline::BuildParams& p) {
  for (int i = -2; i <= 44; ++i) {
    for (int j = -2; j <= 17; ++j) {
      const double lon = 105.8000 + 0.0001 * i;
      const double lat = 21.0000 + 0.0001 * j;
      const double x = (lon - 105.8000) * 104000;
      const double y = (lat - 21.0000) * 111000;
      p.lons.push_back(lon);
      p.lats.push_back(lat);
      p.alts.push_back(100 + 18 * std::exp(-((x - 100) * (x - 100) + (y - 80) * (y - 80)) / 3000) + 0.03 * x);
    }
  }
}

pipeline::BuildParams route_params(const ScratchDir& dir, std::vector<int> selected = {0}) {
  pipeline::BuildParams p = params_for(site(), dir.path(), std::move(selected), "auto_route");
  add_hill(p);
  return p;
}

// The answers before the picker: coordinate system, project prefix, no mesh,
// contour interval.
std::vector<std::string> answers(std::vector<std::string> clicks) {
  std::vector<std::string> a{"3405", "V1", "no", "5"};
  a.insert(a.end(), clicks.begin(), clicks.end());
  return a;
}

std::vector<const Json*> entities_on(const Json& summary, const std::string& layer) {
  std::vector<const Json*> out;
  for (const auto& e : summary.at("modelspace")) {
    if (e.at("layer").get<std::string>() == layer) out.push_back(&e);
  }
  return out;
}

bool saved_drawings(const fs::path& dir) { return fs::exists(dir / base::path_from_utf8(kModel3d)); }

TEST(AutoRoute, ScriptedClicksDrawTheRouteInsideItsCorridor) {
  ScratchDir dir;
  BuildRun run(answers({"30,30;110,120;190,40"}));
  run_build(run, route_params(dir));
  EXPECT_TRUE(run.logged("--- ĐANG KHỞI TẠO PHÓNG TUYẾN TỰ ĐỘNG ---"));
  EXPECT_TRUE(run.logged("Đã vẽ kịch bản: Master_Route"));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();

  // One progress item per row of the 2 m grid, counted from 0.
  const std::vector<std::string> status = run.texts("status");
  std::vector<std::string> progress;
  for (const std::string& s : status) {
    if (s.rfind("Đang xử lý ", 0) == 0) progress.push_back(s);
  }
  ASSERT_GT(progress.size(), 50u);
  EXPECT_EQ(progress.front(), "Đang xử lý 0/" + std::to_string(progress.size()) + " đoạn");
  EXPECT_EQ(progress.back(),
            "Đang xử lý " + std::to_string(progress.size() - 1) + "/" + std::to_string(progress.size()) + " đoạn");

  // The picker was asked with the map's first view.
  const auto picker = std::find_if(run.events.begin(), run.events.end(),
                                   [](const pipeline::UiEvent& e) { return e.type == "pick_route_points"; });
  ASSERT_NE(picker, run.events.end());
  EXPECT_EQ(picker->title, "PHÓNG TUYẾN TỰ ĐỘNG");
  EXPECT_EQ(picker->answer, std::optional<std::string>("30.0,30.0;110.0,120.0;190.0,40.0"));
  ASSERT_EQ(picker->values.size(), 4u);

  const Json s = read_back(dir / base::path_from_utf8(kModel3d));
  const Json* layer = find_layer(s, kRouteLayer);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 1);
  const auto routes = entities_on(s, kRouteLayer);
  ASSERT_EQ(routes.size(), 1u);
  const Json& route = *routes[0];
  EXPECT_EQ(route.at("type").get<std::string>(), "POLYLINE");
  EXPECT_TRUE(route.at("is_3d").get<bool>());
  EXPECT_FALSE(route.at("closed").get<bool>());
  const auto& pts = route.at("points");
  ASSERT_GE(pts.size(), 20u);
  EXPECT_EQ(pts.size() % 5, 0u);

  // Every point lies in the corridor (20 m about the clicks, inside the
  // parcel), give or take the smoothing's reach (at most √10 m from a node),
  // and starts and ends near the first and last click.
  const geo::Geos g;
  const std::vector<geo::XY> clicks{{30, 30}, {110, 120}, {190, 40}};
  const geo::Geom parcel = g.polygon_closed(std::vector<geo::XY>{{0, 0}, {207.9, 0}, {207.9, 166.4}, {0, 166.4}});
  const geo::Geom corridor = g.line_string(clicks).buffer(20.0).intersection(parcel);
  double worst = 0;
  for (const auto& p : pts) {
    const geo::Geom at = g.point({p.at(0).get<double>(), p.at(1).get<double>()});
    worst = std::max(worst, corridor.distance(at));
    EXPECT_GT(p.at(2).get<double>(), 95.0);
    EXPECT_LT(p.at(2).get<double>(), 130.0);
  }
  EXPECT_LE(worst, std::sqrt(10.0)) << "route left its corridor";
  auto dist = [](const Json& p, geo::XY q) {
    return std::hypot(p.at(0).get<double>() - q.x, p.at(1).get<double>() - q.y);
  };
  EXPECT_LT(dist(pts.front(), clicks.front()), 5.0);
  EXPECT_LT(dist(pts.back(), clicks.back()), 5.0);
}

struct EndCase {
  const char* name;
  std::vector<std::string> clicks;
  std::string error;  // the feature's error item
};

// A cancelled picker, a single click, and clicks the router cannot route:
// each gives its error item, draws no route, and the build saves its drawings.
TEST(AutoRoute, NoRouteForTheFeatureAndTheBuildGoesOn) {
  const std::vector<EndCase> cases = {
      {"cancelled", {"<cancel>"}, kCancelled},
      {"answers run out", {}, kCancelled},
      {"one click", {"50,50"}, kCancelled},
      {"second click outside the parcel", {"30,30;120,300"},
       "Không tìm được tuyến cho Lô Đồi: điểm chọn thứ 2 nằm ngoài hành lang tuyến (20 m quanh đường nối các điểm "
       "chọn, trong ranh lô)"},
      {"both clicks at one node", {"50,50;50.01,50.01"},
       "Không tìm được tuyến cho Lô Đồi: tuyến chỉ đi qua 1 nút lưới, cần ít nhất 4 nút để làm trơn"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    BuildRun run(answers(c.clicks));
    run_build(run, route_params(dir));
    EXPECT_EQ(run.texts("error"), std::vector<std::string>{c.error});
    if (c.clicks.empty()) {
      // The picker's answer was not in the script, and the record says so.
      for (const auto& e : run.events) {
        if (e.type != "pick_route_points") continue;
        EXPECT_TRUE(e.defaulted);
        EXPECT_NE(pipeline::to_json_line(e).find(R"("answer":null,"defaulted":true)"), std::string::npos);
      }
    }
    EXPECT_FALSE(run.logged("Đã vẽ kịch bản: Master_Route"));
    EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
    ASSERT_TRUE(saved_drawings(dir.path()));
    const fs::path model = dir / base::path_from_utf8(kModel3d);
    EXPECT_FALSE(base::contains(base::read_file(model), kRouteLayer));
    if (&c == &cases.front()) {
      // One drawing read back in full: it holds the surface but no route.
      const Json s = read_back(model);
      EXPECT_EQ(find_layer(s, kRouteLayer), nullptr);
      EXPECT_FALSE(entities_on(s, "3D-CONTOUR_3D_Lô_Đồi").empty());
    }
  }
}

TEST(AutoRoute, TwoFeaturesShareOneRouteLayer) {
  ScratchDir dir;
  // The second parcel's local x runs from about 260 m to 416 m.
  BuildRun run(answers({"30,30;110,120;190,40", "280,30;330,130;400,40"}));
  run_build(run, route_params(dir, {0, 1}));
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();
  const Json s = read_back(dir / base::path_from_utf8(kModel3d));
  const Json* layer = find_layer(s, kRouteLayer);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 1);
  EXPECT_EQ(entities_on(s, kRouteLayer).size(), 2u);
}

// A parcel whose ring crosses itself is routed in the two triangles it
// encloses; a click at the crossing, where the corridor narrows to nothing,
// costs this parcel its route, with a Vietnamese reason, not the build: the
// next parcel gets its route and the drawings are saved.
TEST(AutoRoute, RouteThatCannotBeFoundCostsTheFeatureOnly) {
  ScratchDir dir;
  std::vector<geo::KmlFeature> features = site();
  features.insert(features.begin(),
                  polygon("Lô Nơ", {{105.8000, 21.0000}, {105.8020, 21.0015}, {105.8020, 21.0000}, {105.8000, 21.0015}}));
  pipeline::BuildParams p = params_for(features, dir.path(), {0, 1}, "auto_route");
  add_hill(p);
  BuildRun run(answers({"20,20;100,80;190,20", "30,30;110,120;190,40"}));
  run_build(run, p);
  const std::vector<std::string> errors = run.texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Không tìm được tuyến cho Lô Nơ: điểm chọn thứ 2 nằm ngoài hành lang tuyến", 0), 0u) << errors[0];
  EXPECT_TRUE(run.logged("Đã vẽ kịch bản: Master_Route"));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  const Json s = read_back(dir / base::path_from_utf8(kModel3d));
  EXPECT_EQ(entities_on(s, kRouteLayer).size(), 1u);
}

// A scripted user that also keeps the working ring each picker was given
// and the polyline the picker draws of it.
class RingKeepingUi : public pipeline::ScriptedBuildUi {
 public:
  using ScriptedBuildUi::ScriptedBuildUi;
  std::vector<geo::XY> pick_route_points(const routing::PickerScene& scene) override {
    rings.push_back(scene.working_ring);
    const plot::HeightMapFigure figure = routing::picker_figure(scene);
    const auto* drawn_ring = figure.overlay.empty() ? nullptr : std::get_if<plot::MapLine>(&figure.overlay.back());
    drawn.push_back(drawn_ring ? drawn_ring->points : std::vector<geo::XY>{});
    return ScriptedBuildUi::pick_route_points(scene);
  }
  std::vector<std::vector<geo::XY>> rings;
  std::vector<std::vector<geo::XY>> drawn;
};

std::string text(geo::XY p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

double path_length(const std::vector<geo::XY>& pts) {
  double total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return total;
}

// The picker draws the working parcel as a polyline, closed only where its
// last point repeats its first. A parcel drawn as a line, whose last side the
// surface closes, reaches the picker closed with that side; a polygon's
// ring, closed already, is not closed twice.
TEST(AutoRoute, ThePickerGetsTheWorkingRingClosedAsDrawn) {
  const std::vector<geo::XY> triangle{{105.8002, 21.0002}, {105.8018, 21.0003}, {105.8010, 21.0013}};
  std::vector<geo::KmlFeature> features = site();
  features.push_back(line("Lô Tam giác", triangle));
  ScratchDir dir;
  pipeline::BuildParams p = params_for(features, dir.path(), {0, 3}, "auto_route");
  add_hill(p);
  RingKeepingUi ui(answers({"<cancel>", "<cancel>"}));
  pipeline::worker_build_3d(std::move(p), ui);
  ASSERT_EQ(ui.rings.size(), 2u);

  const SiteFrame frame;  // MOC_00 is the site's anchor
  const std::vector<geo::XY> parcel = frame.local(site()[0].geometry.coords);
  const std::vector<geo::XY> corners = frame.local(triangle);
  const std::vector<geo::XY> triangle_ring{corners[0], corners[1], corners[2], corners[0]};
  const struct {
    const char* name;
    const std::vector<geo::XY>& ring;
    const std::vector<geo::XY>& drawn;
    double perimeter;
  } cases[] = {{"polygon", ui.rings[0], ui.drawn[0], path_length(parcel)},
               {"line", ui.rings[1], ui.drawn[1], path_length(triangle_ring)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.ring.size(), 4u);
    EXPECT_TRUE(c.ring.front() == c.ring.back())
        << "open: from " << text(c.ring.front()) << " to " << text(c.ring.back());
    EXPECT_FALSE(c.ring[c.ring.size() - 2] == c.ring.back()) << "closed twice at " << text(c.ring.back());
    EXPECT_NEAR(path_length(c.ring), c.perimeter, 1e-6) << "a side is missing";
    EXPECT_TRUE(c.drawn == c.ring) << "the picker draws " << c.drawn.size() << " points of " << c.ring.size();
  }
}

TEST(AutoRoute, MalformedClicksEndTheBuildThroughItsOuterHandler) {
  ScratchDir dir;
  BuildRun run(answers({"30;40"}));
  run_build(run, route_params(dir));
  // The build ends with its error item alone.
  ASSERT_FALSE(run.items.empty());
  const auto& err = run.items.back();
  EXPECT_EQ(err.first, "error");
  EXPECT_EQ(err.second.rfind("Lỗi luồng phụ: câu trả lời chọn điểm", 0), 0u) << err.second;
  EXPECT_FALSE(saved_drawings(dir.path()));
}

}  // namespace
}  // namespace rc::test
