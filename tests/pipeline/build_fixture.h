// Builds run headless: a feature list made in code, a scripted user, the
// worker run on the test's thread, and the drawings read back by ezdxf.
//
// Cases that only read one build's outputs share it: their fixture makes the
// build once in SetUpTestSuite (as Plan2d in plan2d_test.cpp does) and the
// suite is named in WHOLE_SUITES in this folder's CMakeLists.txt, so that
// CTest runs its cases in one process and the build is made once per run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cad/dxf_readers.h"
#include "geo/feature.h"
#include "pipeline/build_params.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"
#include "support/test_support.h"

namespace rc::test {

inline geo::KmlFeature polygon(std::string name, std::vector<geo::XY> ring, std::string desc = "") {
  if (!(ring.front() == ring.back())) ring.push_back(ring.front());
  return {std::move(name), {geo::GeomKind::Polygon, std::move(ring)}, std::move(desc)};
}

inline geo::KmlFeature line(std::string name, std::vector<geo::XY> pts, std::string desc = "") {
  return {std::move(name), {geo::GeomKind::LineString, std::move(pts)}, std::move(desc)};
}

inline geo::KmlFeature point(std::string name, geo::XY p, std::string desc = "") {
  return {std::move(name), {geo::GeomKind::Point, {p}}, std::move(desc)};
}

// A square of side `deg` degrees with its south-west corner at (lon, lat).
inline std::vector<geo::XY> square(double lon, double lat, double deg) {
  return {{lon, lat}, {lon + deg, lat}, {lon + deg, lat + deg}, {lon, lat + deg}, {lon, lat}};
}

struct BuildRun {
  pipeline::ScriptedBuildUi ui;
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<pipeline::UiEvent> events;

  explicit BuildRun(std::vector<std::string> answers) : ui(std::move(answers)) {}

  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& [k, t] : items) {
      if (k == kind) out.push_back(t);
    }
    return out;
  }
  bool logged(const std::string& text) const {
    for (const auto& [k, t] : items) {
      if (k == "log" && t == text) return true;
    }
    return false;
  }
  std::vector<std::vector<std::string>> table_rows() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : events) {
      if (e.type == "clear_table") out.clear();
      if (e.type == "table_row") out.push_back(e.values);
    }
    return out;
  }
};

inline pipeline::BuildParams params_for(std::vector<geo::KmlFeature> features, const std::filesystem::path& folder,
                                        std::vector<int> selected = {0}, std::string mode = "contour") {
  pipeline::BuildParams p;
  p.idx = selected.front();
  p.mode = std::move(mode);
  p.kml_path = (folder.parent_path() / "Khu đồi.kml").string();
  p.output_folder = folder.string();
  p.features = std::move(features);
  p.namemask = "Khu_đồi_Site_2024-05-01-101500";
  p.timemask = "2024-05-01-101500";
  p.selected_name = p.features.at(static_cast<size_t>(p.idx)).name;
  p.selected_indices = std::move(selected);
  return p;
}

inline void run_build(BuildRun& run, pipeline::BuildParams p) {
  pipeline::worker_build_3d(std::move(p), run.ui);
  run.items = run.ui.log_items();
  run.events = run.ui.events();
  // Every build ends with a "done" or an "error" item, which the tests read
  // as items.back(). A build that put none fails here, and the comparisons
  // after it fail on this stand-in instead of reading past the end.
  if (run.items.empty()) {
    ADD_FAILURE() << "the build put no item";
    run.items.push_back({"(none)", "the build put no item"});
    run.events.push_back({"(none)", "", "the build put no item", {}, std::nullopt, false});
  }
}

inline std::vector<std::string> folder_files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Blocks of an ezdxf summary by name.
inline const Json* find_block(const Json& summary, const std::string& name) {
  for (const auto& b : summary.at("blocks")) {
    if (b.at("name").get<std::string>() == name) return &b;
  }
  return nullptr;
}

inline const Json* find_layer(const Json& summary, const std::string& name) {
  for (const auto& l : summary.at("layers")) {
    if (l.at("name").get<std::string>() == name) return &l;
  }
  return nullptr;
}

// Reads a drawing with both independent readers: ezdxf must find nothing to
// fix, and GDAL must read it.
inline Json read_back(const std::filesystem::path& file) {
  Json s = ezdxf_summary(file);
  EXPECT_TRUE(s.contains("errors")) << file;
  if (s.contains("errors")) {
    EXPECT_EQ(s.at("errors").size(), 0u) << audit_text(s);
    EXPECT_EQ(s.at("fixes").size(), 0u) << audit_text(s);
  }
  EXPECT_GE(ogr_feature_count(file), 0) << file;
  return s;
}

}  // namespace rc::test
