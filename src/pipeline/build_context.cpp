/*
 * Works out per-build state on demand. The height lookup and the samples' hull are made at first
 * use and kept, so the sample lists, the frame and the selected features must be settled before
 * either is asked for; later changes to them would not be seen. The missing-heights warning
 * measures the current feature against both. The rest picks output names not yet taken on disk,
 * records skipped features, and tells whether a feature's coordinates convert.
 */
#include "pipeline/build_context.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"
#include "geo/min_area_rect.h"
#include "numeric/numeric_error.h"

namespace rc::pipeline {

namespace {

// A feature may reach this share beyond the samples before the user is told.
constexpr double kMissingHeightsShare = 0.01;

// share is a fraction, so 0.034 prints as 3.4%.
std::string heights_missing(double share, const std::string& name) {
  return "Cảnh báo: " + base::format_fixed(100 * share, 1) + "% " + name +
         " nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất.";
}

}  // namespace

const numeric::SampleHeights& BuildContext::sample_heights() {
  if (!sample_heights_) {
    std::vector<double> z;
    z.reserve(pts_3d_local.size());
    for (const geo::XYZ& p : pts_3d_local) z.push_back(p.z);
    if (heights_from_all_samples) {
      sample_heights_ = std::make_unique<numeric::SampleHeights>(p_xy_local, z);
    } else {
      sample_heights_ = std::make_unique<numeric::SampleHeights>(p_xy_local, z, feature_boxes());
    }
  }
  return *sample_heights_;
}

std::vector<geo::Envelope> BuildContext::feature_boxes() const {
  std::vector<geo::Envelope> boxes;
  const auto add = [&](const geo::Geometry& g) {
    // A feature off the frame is left out of every mode (and asks for no
    // height).
    if (g.coords.empty() || !frame->converts(g.coords)) return;
    // Starts inside out so that the first vertex sets all four sides: a lone vertex at (5, 7)
    // gives 5..5 by 7..7, pushed as -5..15 by -3..17.
    geo::Envelope b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const geo::XY& c : g.coords) {
      const geo::XY p = tr(c.x, c.y);
      // One such vertex drops the whole feature; std::min and std::max would pass over a NaN and
      // leave a box that looks valid.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      b.minx = std::min(b.minx, p.x), b.maxx = std::max(b.maxx, p.x);
      b.miny = std::min(b.miny, p.y), b.maxy = std::max(b.maxy, p.y);
    }
    boxes.push_back({b.minx - kHeightsReach, b.miny - kHeightsReach, b.maxx + kHeightsReach, b.maxy + kHeightsReach});
  };
  // add dereferences frame, so this check has to come before the first call to it.
  if (!frame) return boxes;
  for (const geo::KmlFeature* f : active_features) add(f->geometry);
  add(geom_b);
  return boxes;
}

void BuildContext::warn_where_heights_missing(const geo::Geom& feature) {
  try {
    if (!samples_hull_) {
      std::vector<geo::XY> usable;
      usable.reserve(pts_3d_local.size());
      for (const geo::XYZ& p : pts_3d_local) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) usable.push_back({p.x, p.y});
      }
      const std::vector<geo::XY> hull = geo::convex_hull_of_many(usable);
      // Fewer than three corners enclose no area; storing an empty polygon keeps later calls from
      // computing the hull again.
      samples_hull_ = hull.size() >= 3 ? geos.polygon_closed(hull) : geos.empty_polygon();
    }
    if (samples_hull_->is_empty()) return;
    // The feature's box, grown so that clipping to it cuts nothing off the
    // feature.
    geo::Envelope box = feature.bounds();
    box = {box.minx - 1, box.miny - 1, box.maxx + 1, box.maxy + 1};
    const numeric::LinearInterpolator& lin = sample_heights().linear_over(box);
    const double share = feature.share_outside(lin.area_with_heights(*samples_hull_, box));
    if (share > kMissingHeightsShare) log(heights_missing(share, name_b));
  } catch (const geo::GeosError&) {
    // A feature GEOS cannot measure is left to the steps that work on it,
    // which report their own failures.
  } catch (const numeric::NumericError&) {
    // So are samples that make no triangle.
  }
}

std::string BuildContext::free_output_name(std::string_view name) const {
  std::string file = base::fit_file_name(name);
  const auto written = [&](const std::string& f) {
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(output_file(f)));
  };
  // Each try numbers the original name, not the previous try, giving _2 then _3. Nothing is
  // reserved on disk, so a caller must write its file before asking for the next name.
  for (int k = 2; written(file); ++k) file = base::numbered_file_name(name, k);
  return file;
}

void BuildContext::leave_out(const std::string& error_text) {
  post("error", error_text);
  if (features_left_out_++ == 0) first_left_out_ = error_text;
}

bool BuildContext::in_frame(int index) const {
  // An index without a flag counts as in frame, so everything passes while the list is still
  // empty.
  if (index < 0 || static_cast<size_t>(index) >= feature_in_frame.size()) return true;
  return feature_in_frame[static_cast<size_t>(index)] != 0;
}

bool BuildContext::in_frame(const geo::KmlFeature& f) const {
  const geo::KmlFeature* first = p.features.data();
  // A feature stored outside p.features has no position to look up, so its coordinates are tested
  // directly, which needs frame to be set.
  if (&f < first || &f >= first + p.features.size()) return frame->converts(f.geometry.coords);
  return in_frame(static_cast<int>(&f - first));
}

}  // namespace rc::pipeline
