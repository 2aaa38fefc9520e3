// A build of a small parcel inside a big height file triangulates only the
// samples near the parcel: its drawings, reports and log items are those of
// the same build triangulating every sample, in the surface mode (mesh,
// contours, fixed terraces), the adaptive terraces and the route mode. The
// work it shares out over the cores changes nothing either: one thread or
// all of them, alone or beside another build, the same outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/work_pool.h"
#include "pipeline/build_fixture.h"
#include "pipeline/worker.h"
#include "site/hill_site.h"
#include "support/drawing_compare.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::pair<std::string, std::string>>;

// A 4 ha parcel in the middle of a 36 ha site sampled every 5 m (14,641
// samples, a lattice of longitudes and latitudes as a height service gives
// it): its surroundings hold a small share of them.
const site::HillSite& hill_site() {
  static const site::HillSite s = [] {
    site::HillSiteSpec spec;
    spec.hectares = 4;
    spec.site_hectares = 36;
    spec.seed = 3;
    return site::make_hill_site(spec);
  }();
  return s;
}

// A 25 ha parcel whose adaptive terraces split it into six sub-plots.
const site::HillSite& split_site() {
  static const site::HillSite s = [] {
    site::HillSiteSpec spec;
    spec.hectares = 25;
    spec.seed = 1;
    return site::make_hill_site(spec);
  }();
  return s;
}

pipeline::BuildParams site_params(const fs::path& folder, const std::string& mode, const site::HillSite& s) {
  pipeline::BuildParams p = params_for({s.parcel}, folder, {0}, mode);
  for (const site::Sample& q : s.samples) {
    p.lons.push_back(q.lon);
    p.lats.push_back(q.lat);
    p.alts.push_back(q.z);
  }
  return p;
}

struct Outputs {
  Items items;                                // without "status" items
  std::map<std::string, std::string> files;  // by name, random block names and dates blanked
  std::string mesh_triangles;                 // the count the mesh's progress gives, if any
};

// What may differ between two runs of one build: the four random hex digits
// of a label block's name, and the date and time a report is written.
std::string steady_text(const std::string& text) {
  static const std::regex block_name("(GRP_[^\r\n]*_)[0-9a-f]{4}(\r?\n)");
  static const std::regex date_time("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(std::regex_replace(text, block_name, "$1####$2"), date_time, "DATE");
}

Outputs build(const fs::path& folder, const std::string& mode, const std::vector<std::string>& answers,
              bool from_all_samples, const site::HillSite& site = hill_site()) {
  fs::create_directories(folder);
  pipeline::ScriptedBuildUi ui(answers);
  pipeline::worker_build_3d(site_params(folder, mode, site), ui, pipeline::BuildTuning{from_all_samples});
  Outputs out;
  for (const auto& item : ui.log_items()) {
    if (item.first != "status") out.items.push_back(item);
    // "--- Tiến độ tạo lưới 3D {name} : {test}/{total} phần ---"
    const std::size_t slash = item.second.rfind('/'), end = item.second.rfind(" phần");
    if (item.second.rfind("--- Tiến độ tạo lưới 3D", 0) == 0 && slash < end) {
      out.mesh_triangles = item.second.substr(slash + 1, end - slash - 1);
    }
  }
  for (const auto& f : fs::directory_iterator(folder)) {
    out.files[f.path().filename().string()] = steady_text(base::read_file(f.path()));
  }
  return out;
}

void expect_same(const Outputs& a, const Outputs& b) {
  EXPECT_EQ(a.items, b.items);
  ASSERT_FALSE(a.items.empty());
  EXPECT_EQ(a.items.back().second, "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
  ASSERT_EQ(a.files.size(), b.files.size());
  for (const auto& [name, text] : a.files) {
    SCOPED_TRACE(name);
    const auto other = b.files.find(name);
    ASSERT_NE(other, b.files.end());
    if (name.ends_with(".dxf")) {
      EXPECT_TRUE(same_drawing(text, other->second));
    } else {
      EXPECT_TRUE(text == other->second) << "the files differ";
    }
  }
}

const std::vector<std::string> kMeshFixed = {"3405", "V1", "yes", "1", "yes", "2,0.7"};
const std::vector<std::string> kAdaptive = {"3405", "V1", "no", "1", "no", "yes", "<default>"};
// Route: the picker's clicks in local metres, inside the parcel (its west
// corner is the frame's anchor).
const std::vector<std::string> kRoute = {"3405", "V1", "yes", "1", "40,5;115,40;190,-25"};

TEST(HeightsScope, NearSamplesGiveTheSameOutputsAsAllSamples) {
  const struct {
    const char* what;
    std::string mode;
    std::vector<std::string> answers;
  } cases[] = {
      {"mesh, contours and fixed terraces", "contour", kMeshFixed},
      {"adaptive terraces", "contour", kAdaptive},
      {"route", "auto_route", kRoute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const Outputs near = build(dir / "near", c.mode, c.answers, false);
    const Outputs all = build(dir / "all", c.mode, c.answers, true);
    expect_same(near, all);
    EXPECT_GE(near.files.size(), 3u);
  }
}

// The near build did triangulate fewer samples (its mesh went through fewer
// triangles), and the route mode drew its route.
TEST(HeightsScope, TheNearBuildTriangulatesFewerSamples) {
  ScratchDir dir;
  const Outputs near = build(dir / "near", "contour", kMeshFixed, false);
  const Outputs all = build(dir / "all", "contour", kMeshFixed, true);
  ASSERT_FALSE(near.mesh_triangles.empty());
  ASSERT_FALSE(all.mesh_triangles.empty());
  EXPECT_LT(2 * std::stoul(near.mesh_triangles), std::stoul(all.mesh_triangles));
  const Outputs route = build(dir / "route", "auto_route", kRoute, false);
  EXPECT_NE(std::find(route.items.begin(), route.items.end(),
                      std::pair<std::string, std::string>{"log", "Đã vẽ kịch bản: Master_Route"}),
            route.items.end());
}

TEST(HeightsScope, OneThreadAllThreadsAndTwoBuildsAtOnceGiveTheSameOutputs) {
  ScratchDir dir;
  base::WorkPool& pool = base::WorkPool::shared();
  pool.set_thread_limit(1);
  const Outputs mesh_alone = build(dir / "mesh1", "contour", kMeshFixed, false);
  const Outputs adaptive_alone = build(dir / "adaptive1", "contour", kAdaptive, false);
  pool.set_thread_limit(0);
  Outputs mesh_beside, adaptive_beside;
  std::thread other([&] { adaptive_beside = build(dir / "adaptive2", "contour", kAdaptive, false); });
  mesh_beside = build(dir / "mesh2", "contour", kMeshFixed, false);
  other.join();
  expect_same(mesh_alone, mesh_beside);
  expect_same(adaptive_alone, adaptive_beside);
}

// The sub-plots are searched a few per thread at a time: on one thread the
// six sub-plots go in two batches, on all of them in one.
TEST(HeightsScope, SubPlotsSearchedInBatchesGiveTheSameOutputs) {
  ScratchDir dir;
  base::WorkPool& pool = base::WorkPool::shared();
  pool.set_thread_limit(1);
  const Outputs batches = build(dir / "one", "contour", kAdaptive, false, split_site());
  pool.set_thread_limit(0);
  const Outputs at_once = build(dir / "all", "contour", kAdaptive, false, split_site());
  const auto sub_plots = std::count_if(at_once.items.begin(), at_once.items.end(), [](const auto& item) {
    return item.second.find("Cao do:") != std::string::npos;
  });
  EXPECT_GT(sub_plots, 4) << "more sub-plots than one thread's batch";
  expect_same(batches, at_once);
}

}  // namespace
}  // namespace rc::test
