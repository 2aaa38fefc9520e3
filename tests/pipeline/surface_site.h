// A small hilly site for the terrain-surface builds: elevation samples on a
// jittered lattice (so that their Delaunay triangulation is unique) over a
// hill on a tilted plane, about 310 m by 330 m, and parcels drawn over it.
// The tests convert everything into the build's local frame (EPSG:3405,
// anchored at the point MOC_00) to hand it to the independent readers.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "design/local_frame.h"
#include "geo/proj.h"
#include "pipeline/build_context.h"
#include "pipeline/build_fixture.h"
#include "pipeline/surface.h"
#include "support/json.h"

namespace rc::test {

inline constexpr geo::XY kSiteAnchor{105.8000, 21.0000};

struct SurfaceSite {
  std::vector<double> lons, lats, alts;
};

// n x n samples from the anchor north-east, 0.00015 degrees apart.
inline SurfaceSite surface_site(int n = 21) {
  SurfaceSite s;
  std::uint32_t seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.00006;
  };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const double lon = kSiteAnchor.x + i * 0.00015 + jitter();
      const double lat = kSiteAnchor.y + j * 0.00015 + jitter();
      const double hx = (lon - 105.8016) / 0.0009;
      const double hy = (lat - 21.0014) / 0.0011;
      s.lons.push_back(lon);
      s.lats.push_back(lat);
      s.alts.push_back(100 + 8000 * (lon - kSiteAnchor.x) + 35 * std::exp(-(hx * hx + hy * hy)));
    }
  }
  return s;
}

// A U-shaped parcel whose notch opens to the north; its east end lies beyond
// the samples.
inline std::vector<geo::XY> u_parcel() {
  return {{105.8004, 21.0004}, {105.8034, 21.0004}, {105.8034, 21.0026}, {105.8018, 21.0026},
          {105.8018, 21.0012}, {105.8012, 21.0012}, {105.8012, 21.0026}, {105.8004, 21.0026},
          {105.8004, 21.0004}};
}

inline pipeline::BuildParams site_params(std::vector<geo::KmlFeature> features, const SurfaceSite& site,
                                         const std::filesystem::path& folder, std::vector<int> selected,
                                         std::string mode = "contour") {
  features.insert(features.begin(), point("MOC_00", kSiteAnchor));
  for (int& i : selected) ++i;
  pipeline::BuildParams p = params_for(std::move(features), folder, std::move(selected), std::move(mode));
  p.lons = site.lons;
  p.lats = site.lats;
  p.alts = site.alts;
  return p;
}

// A build's context for the site, ready for the surface mode: its frame,
// features and samples in the local frame, as the worker leaves them.
inline std::unique_ptr<pipeline::BuildContext> site_context(pipeline::BuildParams p, pipeline::BuildUi& ui) {
  auto ctx = std::make_unique<pipeline::BuildContext>(std::move(p), ui);
  ctx->frame.emplace(ctx->proj_ctx, "3405");
  ctx->frame->set_anchor(kSiteAnchor.x, kSiteAnchor.y);
  for (int i : ctx->p.selected_indices) ctx->active_features.push_back(&ctx->p.features[static_cast<size_t>(i)]);
  for (size_t i = 0; i < ctx->p.alts.size(); ++i) {
    const geo::XY xy = ctx->tr(ctx->p.lons[i], ctx->p.lats[i]);
    ctx->pts_3d_local.push_back({xy.x, xy.y, ctx->p.alts[i]});
    ctx->p_xy_local.push_back(xy);
  }
  return ctx;
}

// The build's local frame for the site.
struct SiteFrame {
  geo::ProjContext pc;
  design::LocalFrame frame{pc, "3405"};
  SiteFrame() { frame.set_anchor(kSiteAnchor.x, kSiteAnchor.y); }
  std::vector<geo::XY> local(const std::vector<geo::XY>& lonlat) const {
    std::vector<geo::XY> out;
    for (const geo::XY& p : lonlat) out.push_back(frame.tr(p.x, p.y));
    return out;
  }
};

inline std::string json_number(double v) { return base::format_real(v); }

inline std::string json_points(const std::vector<geo::XY>& pts) {
  std::string out = "[";
  for (size_t i = 0; i < pts.size(); ++i) {
    out += (i ? ",[" : "[") + json_number(pts[i].x) + "," + json_number(pts[i].y) + "]";
  }
  return out + "]";
}

inline std::string json_samples(const SiteFrame& f, const SurfaceSite& s) {
  std::string out = "[";
  for (size_t i = 0; i < s.alts.size(); ++i) {
    const geo::XY p = f.frame.tr(s.lons[i], s.lats[i]);
    out += (i ? ",[" : "[") + json_number(p.x) + "," + json_number(p.y) + "," + json_number(s.alts[i]) + "]";
  }
  return out + "]";
}

inline std::string json_numbers(const std::vector<double>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + json_number(v[i]);
  return out + "]";
}

}  // namespace rc::test
