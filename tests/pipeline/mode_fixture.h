// One mode step run on a context made in code, without the stroke font and
// the 2D plan: a frame in EPSG:4326 anchored at (100, 10), so that local
// coordinates are exact degree offsets from the anchor and a "metre" of the
// modes is one unit of the frame, and elevation samples given in those local
// units. The 3D drawing is saved and read back with ezdxf.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/files.h"
#include "pipeline/build_context.h"
#include "pipeline/build_fixture.h"

namespace rc::test {

inline constexpr double kAnchorLon = 100;
inline constexpr double kAnchorLat = 10;

// A feature from points in local units.
inline geo::KmlFeature local_line(std::string name, const std::vector<geo::XY>& pts) {
  std::vector<geo::XY> deg;
  for (const geo::XY& p : pts) deg.push_back({p.x + kAnchorLon, p.y + kAnchorLat});
  return line(std::move(name), deg);
}

inline geo::KmlFeature local_polygon(std::string name, const std::vector<geo::XY>& ring) {
  std::vector<geo::XY> deg;
  for (const geo::XY& p : ring) deg.push_back({p.x + kAnchorLon, p.y + kAnchorLat});
  return polygon(std::move(name), deg);
}

// Samples on the lattice x0..x1, y0..y1 (step 1, x fastest), height f(x, y).
inline std::vector<geo::XYZ> lattice(int x0, int x1, int y0, int y1, const std::function<double(double, double)>& f) {
  std::vector<geo::XYZ> out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) out.push_back({double(x), double(y), f(x, y)});
  }
  return out;
}

struct ModeRun {
  ScratchDir dir;
  pipeline::ScriptedBuildUi ui;
  std::unique_ptr<pipeline::BuildContext> ctx;

  ModeRun(std::vector<std::string> answers, geo::KmlFeature feature, const std::vector<geo::XYZ>& samples,
          std::string mode)
      : ui(std::move(answers)) {
    pipeline::BuildParams p = params_for({std::move(feature)}, dir.path(), {0}, std::move(mode));
    for (const geo::XYZ& s : samples) {
      p.lons.push_back(s.x + kAnchorLon);
      p.lats.push_back(s.y + kAnchorLat);
      p.alts.push_back(s.z);
    }
    ctx = std::make_unique<pipeline::BuildContext>(std::move(p), ui);
    pipeline::BuildContext& c = *ctx;
    c.name_b = c.p.features[0].name;
    c.geom_b = c.p.features[0].geometry;
    c.epsg = "4326";
    c.frame.emplace(c.proj_ctx, c.epsg);
    c.frame->set_anchor(kAnchorLon, kAnchorLat);
    for (size_t i = 0; i < c.p.lons.size(); ++i) {
      const geo::XY xy = c.tr(c.p.lons[i], c.p.lats[i]);
      c.pts_3d_local.push_back({xy.x, xy.y, c.p.alts[i]});
      c.p_xy_local.push_back(xy);
    }
  }

  std::vector<std::pair<std::string, std::string>> items() const { return ui.log_items(); }
  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& [k, t] : items()) {
      if (k == kind) out.push_back(t);
    }
    return out;
  }

  // Saves the 3D drawing into the run's folder; returns its path.
  std::filesystem::path save_drawing() {
    const std::filesystem::path file = dir / "3D.dxf";
    ctx->doc.save(file);
    return file;
  }
};

// Reads drawings back with ezdxf in one run of the reader; each must pass
// its audit with nothing to fix.
inline std::vector<Json> read_back_all(const std::vector<std::filesystem::path>& files) {
  std::vector<Json> out = ezdxf_summaries(files);
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_TRUE(out[i].contains("errors")) << files[i];
    if (out[i].contains("errors")) {
      EXPECT_EQ(out[i].at("errors").size(), 0u) << audit_text(out[i]);
      EXPECT_EQ(out[i].at("fixes").size(), 0u) << audit_text(out[i]);
    }
  }
  return out;
}

// The model-space entities of a summary on one layer, in drawing order.
inline std::vector<const Json*> entities_on(const Json& summary, const std::string& layer) {
  std::vector<const Json*> out;
  for (const auto& e : summary.at("modelspace")) {
    if (e.at("layer").get<std::string>() == layer) out.push_back(&e);
  }
  return out;
}

// The vertices of a POLYLINE entity.
inline std::vector<geo::XYZ> vertices(const Json& e) {
  std::vector<geo::XYZ> out;
  for (const auto& v : e.at("points"))
    out.push_back({v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>()});
  return out;
}

}  // namespace rc::test
