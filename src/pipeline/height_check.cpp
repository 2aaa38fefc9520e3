#include "pipeline/height_check.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/numtext.h"
#include "numeric/nearest.h"

namespace rc::pipeline {

namespace {

// The boxes of the selected features and the current one in the local
// frame, each grown by `grow`.
std::vector<geo::Envelope> feature_boxes(const BuildContext& ctx, double grow) {
  std::vector<geo::Envelope> boxes;
  if (!ctx.frame) return boxes;
  const auto add = [&](const geo::Geometry& g) {
    if (g.coords.empty() || !ctx.frame->converts(g.coords)) return;
    geo::Envelope b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const geo::XY& c : g.coords) {
      const geo::XY p = ctx.tr(c.x, c.y);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      b.minx = std::min(b.minx, p.x), b.maxx = std::max(b.maxx, p.x);
      b.miny = std::min(b.miny, p.y), b.maxy = std::max(b.maxy, p.y);
    }
    boxes.push_back({b.minx - grow, b.miny - grow, b.maxx + grow, b.maxy + grow});
  };
  for (const geo::KmlFeature* f : ctx.active_features) add(f->geometry);
  add(ctx.geom_b);
  return boxes;
}

bool in_any(const std::vector<geo::Envelope>& boxes, geo::XY p) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const geo::Envelope& b) {
    return b.minx <= p.x && p.x <= b.maxx && b.miny <= p.y && p.y <= b.maxy;
  });
}

std::vector<numeric::FarOffSample> find(const BuildContext& ctx, const numeric::NearestLookup* all) {
  const std::span<const geo::XY> xy = ctx.p_xy_local;
  const std::span<const double> z = std::span<const double>(ctx.p.alts).first(std::min(xy.size(), ctx.p.alts.size()));
  // Without a frame (a build that never placed its features) every sample
  // counts.
  const std::vector<geo::Envelope> judged_boxes = feature_boxes(ctx, kFarOffJudgedReach);
  const bool everywhere = judged_boxes.empty();
  if (all && all->size() <= xy.size()) {
    std::vector<std::size_t> judged;
    for (std::size_t i = 0; i < z.size(); ++i) {
      if (everywhere || in_any(judged_boxes, xy[i])) judged.push_back(i);
    }
    return numeric::find_far_off_samples(*all, xy, z, judged);
  }

  // The samples that can be neighbours, in input order, and which of them
  // are judged (by their index in that subset).
  const std::vector<geo::Envelope> tree_boxes = feature_boxes(ctx, kFarOffJudgedReach + kFarOffNeighbourReach);
  std::vector<geo::XY> sub_xy;
  std::vector<double> sub_z;
  std::vector<std::size_t> source, judged;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!everywhere && !in_any(tree_boxes, xy[i])) continue;
    if (everywhere || in_any(judged_boxes, xy[i])) judged.push_back(sub_xy.size());
    sub_xy.push_back(xy[i]);
    sub_z.push_back(z[i]);
    source.push_back(i);
  }
  const numeric::NearestLookup lookup(sub_xy, sub_z);
  std::vector<numeric::FarOffSample> found = numeric::find_far_off_samples(lookup, sub_xy, sub_z, judged);
  for (numeric::FarOffSample& s : found) s.sample = source[s.sample];
  return found;
}

std::string far_off_warning(const BuildContext& ctx, const std::vector<numeric::FarOffSample>& near) {
  std::string text = "Cảnh báo: " + ctx.name_b + " có " + std::to_string(near.size()) +
                     " điểm cao độ tách hẳn mọi điểm lân cận (nhô vọt lên hoặc hụt sâu xuống mà không điểm nào quanh "
                     "nó theo, thường do lỗi của dữ liệu cao độ): ";
  const std::size_t named = std::min(near.size(), kFarOffNamed);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += "; ";
    text += sample_place(ctx, near[i].sample) + " " + far_off_height(near[i]);
  }
  if (near.size() > named) text += "; và " + std::to_string(near.size() - named) + " điểm khác";
  return text + ". Bản vẽ vẫn dựng theo các cao độ này: hãy kiểm tra lại file cao độ.";
}

}  // namespace

const std::vector<numeric::FarOffSample>& far_off_samples(BuildContext& ctx, const numeric::NearestLookup* all) {
  if (!ctx.far_off) ctx.far_off = find(ctx, all);
  return *ctx.far_off;
}

std::vector<numeric::FarOffSample> far_off_samples_near(BuildContext& ctx, const geo::Geom& feature,
                                                        const numeric::NearestLookup* all) {
  std::vector<numeric::FarOffSample> near;
  for (const numeric::FarOffSample& s : far_off_samples(ctx, all)) {
    const geo::Geom at = ctx.geos.point(ctx.p_xy_local[s.sample]);
    if (feature.distance(at) <= std::max(BuildContext::kHeightsReach, s.reach)) near.push_back(s);
  }
  return near;
}

void warn_of_far_off_samples(BuildContext& ctx, const geo::Geom& feature, const numeric::NearestLookup* all) {
  try {
    const std::vector<numeric::FarOffSample> near = far_off_samples_near(ctx, feature, all);
    if (!near.empty()) ctx.log(far_off_warning(ctx, near));
  } catch (const std::exception&) {
    // Samples that cannot be searched (too many for the lookup) or a
    // feature GEOS cannot measure: the steps that use the heights meet the
    // same trouble and report it.
  }
}

void warn_of_far_off_samples_on_build_heights(BuildContext& ctx, const geo::Geom& feature) {
  try {
    // The lookup answers for pts_3d_local, the samples of p_xy_local with
    // the heights of p.alts.
    const numeric::NearestLookup* all =
        ctx.pts_3d_local.size() == ctx.p_xy_local.size() ? &ctx.sample_heights().nearest() : nullptr;
    warn_of_far_off_samples(ctx, feature, all);
  } catch (const std::exception&) {
    // Samples that cannot be triangulated: the steps that use the heights
    // report it.
  }
}

std::string sample_place(const BuildContext& ctx, std::size_t sample) {
  if (sample < ctx.p.lats.size() && sample < ctx.p.lons.size()) {
    return base::format_fixed(ctx.p.lats[sample], 6) + ", " + base::format_fixed(ctx.p.lons[sample], 6) +
           " (vĩ độ, kinh độ)";
  }
  const geo::XY p = ctx.p_xy_local[sample];
  return base::format_fixed(p.x, 1) + ", " + base::format_fixed(p.y, 1) + " (x, y trên bản vẽ)";
}

std::string far_off_height(const numeric::FarOffSample& s) {
  return "cao " + base::format_fixed(s.z, 1) + " m, " + (s.offset >= 0 ? "cao hơn" : "thấp hơn") +
         " các điểm lân cận " + base::format_fixed(std::abs(s.offset), 1) + " m";
}

}  // namespace rc::pipeline
