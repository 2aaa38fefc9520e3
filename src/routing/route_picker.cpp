/*
 * Decides what the picker shows and keeps its state without touching Tk. picker_figure and
 * first_view turn the scene into a figure and starting limits; PickerModel then changes those
 * limits through zoom_about and collects points through to_map, with to_pixel as the inverse for
 * placing marks. Every handler checks ended_ first, so view and points are frozen once the input
 * has ended. Points are held in map coordinates, which a zoom does not alter, and can be written
 * to text and read back.
 */
#include "routing/route_picker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numtext.h"
#include "base/strings.h"
#include "geo/geos.h"

namespace rc::routing {

namespace {

// The height map: 25 levels asked for, the reversed Spectral ramp, opacity 0.6.
constexpr int kLevels = 25;
constexpr double kBandAlpha = 0.6;

// The plan's parcels: a dotted dark grey outline, named when larger than this.
constexpr double kLabelledArea = 100.0;  // m²
constexpr double kParcelWidth = 0.5;     // pt
constexpr double kParcelAlpha = 0.4;
constexpr double kLabelSize = 6;
constexpr double kLabelAlpha = 0.3;
constexpr double kLineWidth = 0.8;
constexpr double kLineAlpha = 0.5;
constexpr double kPointSize = 6;
constexpr double kPointAlpha = 0.8;
constexpr double kWorkingWidth = 2;

// Describes the grid by its first node and the step to the next one on each axis, which is right
// for evenly spaced nodes alone. z points into the terrain grid's own storage, so that grid must
// outlive the figure.
plot::HeightGrid height_grid(const numeric::TerrainGrid& g) {
  plot::HeightGrid h;
  h.rows = g.rows();
  h.cols = g.cols();
  h.z = g.ZI.data();
  if (g.empty()) return h;
  h.x0 = g.XI(0, 0);
  h.y0 = g.YI(0, 0);
  if (h.cols > 1) h.dx = g.XI(0, 1) - g.XI(0, 0);
  if (h.rows > 1) h.dy = g.YI(1, 0) - g.YI(0, 0);
  return h;
}

void add_plan_feature(const geo::Geos& geos, const geo::NamedGeometry& f, plot::MapOverlay& out) {
  const auto& pts = f.geometry.coords;
  switch (f.geometry.kind) {
    case geo::GeomKind::Polygon: {
      // matplotlib's dotted line: dots as long as the line is wide, gaps 1.65 times that.
      out.push_back(plot::MapLine{pts, plot::Color::hex("#333333", kParcelAlpha), kParcelWidth,
                                  {kParcelWidth, 1.65 * kParcelWidth}});
      // A closed ring needs at least four points, a triangle with its first corner repeated. A
      // shorter one keeps its outline but gets no label.
      if (pts.size() < 4) return;
      const geo::Geom poly = geos.polygon_closed(pts);
      if (poly.area() > kLabelledArea) {
        out.push_back(plot::MapLabel{poly.centroid(), f.name, plot::Color::hex("#0000ff", kLabelAlpha), kLabelSize});
      }
      return;
    }
    case geo::GeomKind::LineString:
      out.push_back(plot::MapLine{pts, plot::Color::hex("#34495e", kLineAlpha), kLineWidth, {}});
      return;
    case geo::GeomKind::Point:
      if (!pts.empty()) out.push_back(plot::MapMarker{pts.front(), plot::Color::hex("#ff0000", kPointAlpha), kPointSize, 1});
      return;
  }
}

// The least span a view keeps, in units in the last place of its limits.
// Doubles carry a narrower span too coarsely: a step in could no longer be
// undone by a step out, and the two axes would stop taking the same factor
// (from a parcel-sized view this depth lies about 120 steps in). 2^20 units
// keep each step's rounding within a millionth of the span.
constexpr double kLeastSpanUlps = 1 << 20;

// Whether doubles carry the span from lo to hi well enough for wheel steps.
bool carried_span(double lo, double hi) {
  const double span = std::abs(hi - lo);
  const double magnitude = std::max(std::abs(lo), std::abs(hi));
  // The gap from the larger limit to the next double. At 1000 it is 2^-43, so spans below 2^-23,
  // about 1.2e-7, are refused. Infinite or NaN limits give a span that is not finite and fail too.
  const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
  return std::isfinite(span) && span >= kLeastSpanUlps * ulp;
}

void widen(ViewLimits& v, bool& any, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // The first finite point replaces the default limits, which would otherwise pull 0 and 1 into
  // the view.
  if (!any) {
    v = {x, x, y, y};
    any = true;
    return;
  }
  v.left = std::min(v.left, x);
  v.right = std::max(v.right, x);
  v.bottom = std::min(v.bottom, y);
  v.top = std::max(v.top, y);
}

}  // namespace

plot::HeightMapFigure picker_figure(const PickerScene& scene) {
  plot::HeightMapFigure fig;
  fig.title_lines = {std::string(kPickerTitle), std::string(kPickerHint)};
  fig.bar_label = kPickerBarLabel;
  if (scene.grid) {
    fig.grid = height_grid(*scene.grid);
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -zmin;
    for (double z : scene.grid->ZI.values()) {
      if (!std::isfinite(z)) continue;
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    }
    // The two are still crossed when no height is finite; 0 to 0 then replaces the infinities.
    if (zmin > zmax) zmin = zmax = 0;
    fig.bands = plot::height_bands(zmin, zmax, kLevels + 1, plot::ColorRamp::spectral_r(), kBandAlpha);
  }
  const geo::Geos geos;
  for (const geo::NamedGeometry& f : scene.plan) add_plan_feature(geos, f, fig.overlay);
  fig.overlay.push_back(plot::MapLine{scene.working_ring, plot::Color::hex("#ff0000"), kWorkingWidth, {}});
  return fig;
}

ViewLimits first_view(const PickerScene& scene) {
  ViewLimits v;
  bool any = false;
  if (scene.grid) {
    const auto& xs = scene.grid->XI.values();
    const auto& ys = scene.grid->YI.values();
    for (size_t i = 0; i < xs.size(); ++i) widen(v, any, xs[i], ys[i]);
  }
  for (const auto& f : scene.plan) {
    for (const geo::XY& p : f.geometry.coords) widen(v, any, p.x, p.y);
  }
  for (const geo::XY& p : scene.working_ring) widen(v, any, p.x, p.y);
  if (!any) return {0, 1, 0, 1};
  // A single x, say 5, becomes 4 to 6: to_pixel divides by the span, and wheel would refuse every
  // step from a span of zero.
  if (v.right == v.left) {
    v.left -= 1;
    v.right += 1;
  }
  if (v.top == v.bottom) {
    v.bottom -= 1;
    v.top += 1;
  }
  return v;
}

ViewLimits zoom_about(const ViewLimits& view, geo::XY cursor, double scale_factor) {
  ViewLimits out = view;
  const double width = view.right - view.left;
  const double height = view.top - view.bottom;
  if (width != 0) {
    // Example: view 0 to 12, cursor at 3, factor 1/1.2. The new width is 10, left is 3 - 10 * 3 /
    // 12 = 0.5, right is 3 + 10 * 9 / 12 = 10.5, and the cursor is still a quarter of the way
    // across.
    const double new_w = width * scale_factor;
    out.left = cursor.x - new_w * (cursor.x - view.left) / width;
    out.right = cursor.x + new_w * (view.right - cursor.x) / width;
  }
  if (height != 0) {
    const double new_h = height * scale_factor;
    out.bottom = cursor.y - new_h * (cursor.y - view.bottom) / height;
    out.top = cursor.y + new_h * (view.top - cursor.y) / height;
  }
  return out;
}

std::string format_route_points(const std::vector<geo::XY>& points) {
  std::string out;
  for (const geo::XY& p : points) {
    if (!out.empty()) out += ';';
    out += base::format_real(p.x) + "," + base::format_real(p.y);
  }
  return out;
}

std::optional<std::vector<geo::XY>> parse_route_points(std::string_view text) {
  std::vector<geo::XY> points;
  // Blank text is an empty list, not a failure; nullopt is kept for malformed text. In "1,2;3" the
  // second item has one part, so the whole text is refused, its good point included.
  if (base::strip(text).empty()) return points;
  for (const std::string& item : base::split(text, ";")) {
    const std::vector<std::string> xy = base::split(item, ",");
    if (xy.size() != 2) return std::nullopt;
    const auto x = base::parse_real(base::strip(xy[0]));
    const auto y = base::parse_real(base::strip(xy[1]));
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    points.push_back({*x, *y});
  }
  return points;
}

std::optional<geo::XY> PickerModel::to_map(double px, double py) const {
  // The edges count as inside; the negated form also turns away NaN pixels.
  if (!(px >= map_.x && px <= map_.right() && py >= map_.y && py <= map_.bottom())) return std::nullopt;
  // With the map at x 100 and 500 wide, and a view from 0 to 50, pixel 200 gives 100 / 500 * 50 =
  // 10. Pixel rows grow downwards but y grows upwards, so y is counted down from the top limit.
  return geo::XY{view_.left + (px - map_.x) / map_.w * (view_.right - view_.left),
                 view_.top - (py - map_.y) / map_.h * (view_.top - view_.bottom)};
}

// Needs spans other than zero: first_view widens a flat axis, and wheel refuses a step that would
// collapse one.
geo::XY PickerModel::to_pixel(geo::XY p) const {
  return {map_.x + (p.x - view_.left) / (view_.right - view_.left) * map_.w,
          map_.bottom() - (p.y - view_.bottom) / (view_.top - view_.bottom) * map_.h};
}

bool PickerModel::wheel(Wheel direction, double px, double py) {
  if (ended_ || direction == Wheel::none) return false;
  const double scale_factor = direction == Wheel::up ? 1.0 / kZoomBaseScale : kZoomBaseScale;
  const std::optional<geo::XY> at = to_map(px, py);
  if (!at) return false;
  const ViewLimits next = zoom_about(view_, *at, scale_factor);
  // A step too deep for doubles to carry, or beyond their range, is not taken.
  if (!carried_span(next.left, next.right) || !carried_span(next.bottom, next.top)) return false;
  view_ = next;
  return true;
}

bool PickerModel::left_click(double px, double py) {
  if (ended_) return false;
  const std::optional<geo::XY> at = to_map(px, py);
  if (!at) return false;
  points_.push_back(*at);
  return true;
}

bool PickerModel::right_click() {
  if (ended_) return false;
  ended_ = true;
  return true;
}

bool PickerModel::key(std::string_view keysym) {
  if (ended_) return false;
  // Escape is no cancel: the points picked so far are kept, as with Enter.
  if (keysym == "Return" || keysym == "KP_Enter" || keysym == "Escape") {
    ended_ = true;
    return true;
  }
  // With no point left this falls through to false, so nothing is redrawn.
  if ((keysym == "BackSpace" || keysym == "Delete") && !points_.empty()) {
    points_.pop_back();
    return true;
  }
  return false;
}

bool PickerModel::close() { return right_click(); }

}  // namespace rc::routing
