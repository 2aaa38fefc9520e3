/*
 * Draws a grid of heights as coloured bands, with lines, markers and labels over it, a colour bar
 * beside it and title lines above. The heights' range first becomes evenly spaced levels with one
 * colour between each two neighbours; the map and the bar both draw from that same set. The layout
 * is worked out separately from the drawing, so one layout can serve several views with different
 * data ranges. Drawing clears the page, then puts down bands, overlay, decorations, bar and title
 * in that order, each over the ones before.
 */
#include "plot/height_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "base/numtext.h"

namespace rc::plot {

namespace {

// Sizes of the figure's parts, in points.
constexpr double kEdgePt = 8;           // free border round the figure
constexpr double kBarGapPt = 22;        // between the map and the colour bar
constexpr double kBarWidthPt = 18;      // the colour bar's width
constexpr double kTitleLineGapPt = 3;   // between the lines of the title

void check_finite(double v, const char* what) {
  if (!std::isfinite(v)) throw PlotError(std::string("Giá trị ") + what + " không hợp lệ: " + base::format_real(v));
}

// A premultiplied ARGB32 pixel of the colour.
std::uint32_t argb(const Color& c) {
  // cairo's ARGB32 wants the colour parts already multiplied by the opacity. Pure red at opacity
  // 0.5 becomes 0x80800000: both alpha and red are 127.5, rounded to 128.
  auto ch = [&](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v * c.a, 0.0, 1.0) * 255)); };
  const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(c.a, 0.0, 1.0) * 255));
  return a << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// For each pixel column (or row) of the map, the grid cell and the fraction
// across it of the pixel centre's data value; cell -1 outside the grid.
struct CellPos {
  long cell;
  double frac;
};

// first_px is where the plot area's edge lies within the image, data_at_first the data value at
// that edge, and px_per_unit_inv the data units per pixel. Rows pass descending because pixel rows
// run down while y grows upwards.
std::vector<CellPos> cell_positions(int pixels, double first_px, double px_per_unit_inv, double data_at_first,
                                    double origin, double spacing, std::size_t nodes, bool descending) {
  std::vector<CellPos> out(static_cast<std::size_t>(pixels));
  const double last = static_cast<double>(nodes - 1);
  for (int i = 0; i < pixels; ++i) {
    // The half pixel takes the value at the pixel's centre, not at its edge.
    const double offset = (i + 0.5 - first_px) * px_per_unit_inv;
    const double v = descending ? data_at_first - offset : data_at_first + offset;
    const double f = (v - origin) / spacing;
    // Written so that NaN also counts as outside. Fewer than two nodes make no cell, and with none
    // at all nodes - 1 would have wrapped round.
    if (!(f >= 0 && f <= last) || nodes < 2) {
      out[static_cast<std::size_t>(i)] = {-1, 0};
      continue;
    }
    // A value exactly on the last node belongs to the cell before it: with 5 nodes, f = 4 gives
    // cell 3 and fraction 1. So cell + 1 is always a node of the grid.
    const double cell = std::min(std::floor(f), last - 1);
    out[static_cast<std::size_t>(i)] = {static_cast<long>(cell), f - cell};
  }
  return out;
}

// Adds the points to the current path and leaves the stroking to the caller.
void stroke_path(cairo_t* cr, const Axes& axes, const std::vector<geo::XY>& pts) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double x = axes.px(pts[i].x);
    const double y = axes.py(pts[i].y);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  // Closing the path gives a ring a proper join where it meets itself; without it two blunt ends
  // would touch there.
  if (pts.size() > 2 && pts.front() == pts.back()) cairo_close_path(cr);
}

void draw_line(const Axes& axes, const MapLine& l) {
  if (l.points.size() < 2) return;
  const Canvas& c = axes.canvas();
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  std::vector<double> dashes;
  for (double d : l.dash_pt) dashes.push_back(c.pt(d));
  // With no dashes the count is 0, which cairo takes as a solid line.
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_set_line_width(cr, c.pt(l.width_pt));
  c.set_color(l.color);
  stroke_path(cr, axes, l.points);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_marker(const Axes& axes, const MapMarker& m) {
  const Canvas& c = axes.canvas();
  cairo_t* cr = c.cairo();
  const double x = axes.px(m.at.x);
  const double y = axes.py(m.at.y);
  // size_pt is the full length of each arm, so half of it goes to either side: 6 pt at 144 dpi is
  // 12 pixels, 6 each way. The size does not follow the data range, so zooming leaves it alone.
  const double half = c.pt(m.size_pt) / 2;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, x - half, y);
  cairo_line_to(cr, x + half, y);
  cairo_move_to(cr, x, y - half);
  cairo_line_to(cr, x, y + half);
  cairo_set_line_width(cr, c.pt(m.width_pt));
  c.set_color(m.color);
  // Both arms are stroked as one path, so a translucent colour is not laid on twice where they
  // cross.
  cairo_stroke(cr);
  cairo_restore(cr);
}

void draw_label(const Axes& axes, const MapLabel& l) {
  if (l.text.empty()) return;
  axes.canvas().draw_text(l.text, l.size_pt, axes.px(l.at.x), axes.py(l.at.y), HAlign::Center, VAlign::Baseline,
                          l.color);
}

void draw_overlay(const Axes& axes, const MapOverlay& overlay) {
  // One clip covers the whole overlay. Items are drawn in list order, so later ones lie over
  // earlier ones.
  const Axes::ClipToArea clip(axes);
  for (const MapItem& item : overlay) {
    if (const auto* l = std::get_if<MapLine>(&item)) draw_line(axes, *l);
    if (const auto* m = std::get_if<MapMarker>(&item)) draw_marker(axes, *m);
    if (const auto* t = std::get_if<MapLabel>(&item)) draw_label(axes, *t);
  }
}

// The colour bar: the bands stacked from the lowest level at the bottom to
// the highest at the top, framed, with ticks and labels on its right and the
// bar's label beyond them, reading upwards.
void draw_color_bar(const Canvas& c, const Rect& bar, const HeightBands& bands, const std::string& label,
                    const AxesStyle& s) {
  if (bands.levels.size() < 2) return;
  const Range r{bands.levels.front(), bands.levels.back()};
  // Serves only to turn levels into pixels and to choose ticks; the x range is a filler. Frame,
  // ticks and labels are drawn by hand below because they stand on the right of the bar.
  const Axes axes(c, Axes::FixedArea{bar}, Range{0, 1}, r, {});
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  for (std::size_t i = 0; i + 1 < bands.levels.size(); ++i) {
    // y grows upwards, so the higher level has the smaller pixel row and is the rectangle's top.
    const double top = axes.py(bands.levels[i + 1]);
    const double bottom = axes.py(bands.levels[i]);
    cairo_rectangle(cr, bar.x, top, bar.w, bottom - top);
    c.set_color(bands.colors[i]);
    cairo_fill(cr);
  }
  // The frame follows the fills so that they do not cover its inner half.
  c.set_color(s.frame_color);
  cairo_set_line_width(cr, c.pt(s.frame_width_pt));
  cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
  cairo_stroke(cr);
  const double len = c.pt(s.major_tick_pt);
  for (double v : axes.y_ticks().major) {
    cairo_move_to(cr, bar.right(), axes.py(v));
    cairo_line_to(cr, bar.right() + len, axes.py(v));
  }
  cairo_set_line_width(cr, c.pt(s.major_tick_width_pt));
  cairo_stroke(cr);
  cairo_restore(cr);

  const double label_x = bar.right() + c.pt(s.major_tick_pt + s.tick_pad_pt);
  const std::vector<std::string> labels = axes.y_ticks().labels();
  double widest = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    c.draw_text(labels[i], s.tick_label_pt, label_x, axes.py(axes.y_ticks().major[i]), HAlign::Left, VAlign::Center,
                s.text_color);
    widest = std::max(widest, c.measure(labels[i], s.tick_label_pt).w);
  }
  if (!label.empty()) {
    const FontMetrics f = c.font_metrics(s.label_pt);
    // Turned to read upwards, the text has its ascent pointing left, towards the tick labels.
    // Moving the baseline right by the ascent keeps the two apart.
    c.draw_text(label, s.label_pt, label_x + widest + c.pt(s.label_pad_pt) + f.ascent, bar.y + bar.h / 2,
                HAlign::Center, VAlign::Baseline, s.text_color, 90);
  }
}

double widest_label(const Canvas& c, const Ticks& t, double size_pt) {
  double w = 0;
  for (const std::string& s : t.labels()) w = std::max(w, c.measure(s, size_pt).w);
  return w;
}

}  // namespace

ColorRamp::ColorRamp(std::vector<Color> stops) : stops_(std::move(stops)) {
  // The check reads stops_, since the parameter has already been moved from.
  if (stops_.empty()) throw PlotError("Thang màu không có màu nào.");
}

Color ColorRamp::at(double t) const {
  // The negated test sends NaN to the first colour along with 0 and negative values.
  if (stops_.size() == 1 || !(t > 0)) return stops_.front();
  if (t >= 1) return stops_.back();
  // Stops are evenly spaced over 0 to 1. With 11 stops, t = 0.25 gives f = 2.5, halfway between
  // stops 2 and 3. As t is below 1 here, i + 1 is still a stop.
  const double f = t * static_cast<double>(stops_.size() - 1);
  const auto i = static_cast<std::size_t>(f);
  const double u = f - static_cast<double>(i);
  const Color& a = stops_[i];
  const Color& b = stops_[i + 1];
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

// Low values get the blue-violet end and high values the dark red one.
ColorRamp ColorRamp::spectral_r() {
  static const char* const kSpectral[] = {"#5e4fa2", "#3288bd", "#66c2a5", "#abdda4", "#e6f598", "#ffffbf",
                                          "#fee08b", "#fdae61", "#f46d43", "#d53e4f", "#9e0142"};
  std::vector<Color> stops;
  for (const char* hex : kSpectral) stops.push_back(Color::hex(hex));
  return ColorRamp(std::move(stops));
}

HeightBands height_bands(double zmin, double zmax, int max_levels, const ColorRamp& ramp, double alpha) {
  check_finite(zmin, "cao độ");
  check_finite(zmax, "cao độ");
  // The two heights may come in either order.
  if (zmax < zmin) std::swap(zmin, zmax);
  Range r{zmin, zmax};
  // A single height spans nothing and would give no step, so data_range is asked for a range to
  // use in its place.
  if (!(zmin < zmax)) {
    const double v[] = {zmin};
    const std::span<const double> lists[] = {v};
    r = data_range(lists, 0);
  }
  // The levels reach past the heights at both ends: take a coarser step
  // until the bands they make are few enough.
  const int max_bands = std::max(1, max_levels - 1);
  double step = 0;
  double k0 = 0;
  double k1 = 0;
  // The step is chosen for the heights, but rounding outwards to its multiples can add bands, so
  // the count is checked afterwards. For heights 3.2 to 17.8 and at most 7 bands, a step of 2
  // needs multiples 1 to 9, which is 8 bands; a step of 5 needs 0 to 4, so the levels are 0, 5,
  // 10, 15 and 20.
  for (int n = max_bands; n >= 1; --n) {
    step = nice_ticks(r, n).step;
    k0 = std::floor(r.lo / step);
    // At least one band is kept even when both ends fall on the same multiple.
    k1 = std::max(k0 + 1, std::ceil(r.hi / step));
    if (k1 - k0 <= max_bands) break;
  }
  HeightBands b;
  // Counted, not stepped: far from 0 (heights of 1e17) k + 1 rounds back to
  // k, and a loop on k would never end. Multiples that round onto the level
  // below are left out; when none is left above it, the heights' own range
  // makes the one band.
  const auto bands = static_cast<long>(k1 - k0);
  for (long i = 0; i <= bands; ++i) {
    const double level = (k0 + static_cast<double>(i)) * step;
    if (b.levels.empty() || level > b.levels.back()) b.levels.push_back(level);
  }
  if (b.levels.size() < 2) b.levels = {r.lo, r.hi};
  const std::size_t n = b.levels.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    // The first band takes the ramp's start and the last its end: five bands sit at 0, 0.25, 0.5,
    // 0.75 and 1. A single band takes the middle, which also avoids dividing 0 by 0. alpha
    // replaces the opacity of the ramp's own colours.
    b.colors.push_back(ramp.at(n == 1 ? 0.5 : static_cast<double>(i) / static_cast<double>(n - 1)).with_alpha(alpha));
  }
  return b;
}

// Colours each pixel by the height interpolated at its centre, so band edges are sharp at the
// canvas's resolution however coarse the grid is. The picture is built in an image of its own and
// then painted through the clip.
void draw_height_bands(const Axes& axes, const HeightGrid& grid, const HeightBands& bands) {
  if (grid.rows < 2 || grid.cols < 2 || !grid.z || bands.levels.size() < 2) return;
  const Rect& a = axes.area();
  // The image covers every pixel the plot area touches. An area from 10.4 to 110.6 gives x0 = 10
  // and w = 101; the clip trims the overhang, and a.x - x0 = 0.4 is passed on as the edge's place
  // in the image.
  const int x0 = static_cast<int>(std::floor(a.x));
  const int y0 = static_cast<int>(std::floor(a.y));
  const int w = static_cast<int>(std::ceil(a.right())) - x0;
  const int h = static_cast<int>(std::ceil(a.bottom())) - y0;
  if (w <= 0 || h <= 0) return;

  const Range& xr = axes.x_range();
  const Range& yr = axes.y_range();
  const std::vector<CellPos> cols =
      cell_positions(w, a.x - x0, xr.span() / a.w, xr.lo, grid.x0, grid.dx, grid.cols, false);
  // The top edge holds the highest y, so rows start from yr.hi and count down. Working out columns
  // and rows once keeps the divisions out of the pixel loop.
  const std::vector<CellPos> rows =
      cell_positions(h, a.y - y0, yr.span() / a.h, yr.hi, grid.y0, grid.dy, grid.rows, true);

  std::vector<std::uint32_t> colors;
  for (const Color& c : bands.colors) colors.push_back(argb(c));
  const std::vector<double>& lv = bands.levels;
  const double lo = lv.front();
  // One step stands for all bands, so the levels must be evenly spaced, and there must be one
  // colour fewer than levels.
  const double step = (lv.back() - lo) / static_cast<double>(lv.size() - 1);
  const auto last_band = static_cast<long>(colors.size()) - 1;

  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    throw PlotError("Không tạo được ảnh bản đồ cao độ.");
  }
  // cairo requires a flush before its pixel memory is written directly, and the matching
  // mark_dirty after it.
  cairo_surface_flush(img);
  unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int j = 0; j < h; ++j) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(j) * stride);
    const CellPos& rp = rows[static_cast<std::size_t>(j)];
    if (rp.cell < 0) {
      // Zero is fully transparent, so the page shows through outside the grid.
      std::fill(out, out + w, 0u);
      continue;
    }
    // Heights are stored row after row, cols values each; z0 is the row at the lower index and z1
    // the next one.
    const double* z0 = grid.z + static_cast<std::size_t>(rp.cell) * grid.cols;
    const double* z1 = z0 + grid.cols;
    for (int i = 0; i < w; ++i) {
      const CellPos& cp = cols[static_cast<std::size_t>(i)];
      if (cp.cell < 0) {
        out[i] = 0;
        continue;
      }
      const auto c = static_cast<std::size_t>(cp.cell);
      // Interpolates along x on both rows, then between the rows. Corners 10 and 20 on z0, 30 and
      // 40 on z1, with fractions 0.5 across and 0.25 up, give 15 and 35, then 20.
      const double zb = z0[c] + (z0[c + 1] - z0[c]) * cp.frac;
      const double zt = z1[c] + (z1[c + 1] - z1[c]) * cp.frac;
      const double z = zb + (zt - zb) * rp.frac;
      // One corner that is NaN or infinite makes the result so at every point of the cell, even
      // where its weight is 0, so the whole cell is left blank.
      if (!std::isfinite(z)) {
        out[i] = 0;
        continue;
      }
      // A band includes its lower level: with levels 0, 5 and 10, a height of 7.3 gives 1.46 and
      // band 1, and a height of 5 also belongs to band 1.
      long band = static_cast<long>(std::floor((z - lo) / step));
      // The levels are multiples of the step: correct a rounding slip at a level.
      if (band > 0 && z < lv[static_cast<std::size_t>(band)]) --band;
      if (band < last_band && z >= lv[static_cast<std::size_t>(band + 1)]) ++band;
      // A height equal to the top level comes out one past the last band and is put back into it:
      // with levels 0, 5 and 10, a height of 10 gives 2 and takes colour 1.
      out[i] = colors[static_cast<std::size_t>(std::clamp(band, 0L, last_band))];
    }
  }
  cairo_surface_mark_dirty(img);

  cairo_t* cr = axes.canvas().cairo();
  const Axes::ClipToArea clip(axes);
  // x0 and y0 are whole numbers, so image pixels fall on canvas pixels without being resampled.
  cairo_set_source_surface(cr, img, x0, y0);
  cairo_paint(cr);
  // The context holds its own reference to the image as its source, so only ours is given up here.
  cairo_surface_destroy(img);
}

// Works inwards from the canvas edges: each margin is summed from the texts it must hold, and the
// map gets what is left. The x and y ranges only serve to estimate the width of the tick labels.
HeightMapLayout lay_out_height_map(const Canvas& c, const HeightMapFigure& fig, const Range& x, const Range& y) {
  const AxesStyle& s = fig.style;
  const double edge = c.pt(kEdgePt);
  const double tick_room = c.pt(s.major_tick_pt + s.tick_pad_pt);
  const FontMetrics title_font = c.font_metrics(s.title_pt);
  const FontMetrics label_font = c.font_metrics(s.label_pt);
  const FontMetrics tick_font = c.font_metrics(s.tick_label_pt);

  double top = edge;
  if (!fig.title_lines.empty()) {
    // n lines have n - 1 gaps between them. At 72 dpi, three lines of 14 pixels with a title pad
    // of 6 pt give 8 + 42 + 6 + 6 = 62.
    top += static_cast<double>(fig.title_lines.size()) * (title_font.ascent + title_font.descent) +
           static_cast<double>(fig.title_lines.size() - 1) * c.pt(kTitleLineGapPt) + c.pt(s.title_pad_pt);
  }
  const double bottom = edge + tick_room + tick_font.ascent + tick_font.descent;

  // The tick labels of a zoomed view carry more digits: keep room for two
  // more than the first view's widest.
  const double digits = 2 * c.measure("0", s.tick_label_pt).w;
  // The left margin depends on the labels, these on the ticks, and the ticks on the size of the
  // area still to be found. A guessed area breaks the circle.
  const Rect guess{0, 0, c.width() * 0.75, c.height() * 0.8};
  const Axes probe(c, Axes::FixedArea{guess}, x, y, {}, s);
  const double left = edge + tick_room + widest_label(c, probe.y_ticks(), s.tick_label_pt) + digits;

  double bar_room = c.pt(kBarGapPt) + c.pt(kBarWidthPt) + tick_room;
  if (fig.bands.levels.size() >= 2) {
    const Range zr{fig.bands.levels.front(), fig.bands.levels.back()};
    // Only the y ticks are read from this one, so its width of 10 does not matter.
    const Axes bar_probe(c, Axes::FixedArea{Rect{0, 0, 10, c.height() * 0.8}}, Range{0, 1}, zr, {}, s);
    bar_room += widest_label(c, bar_probe.y_ticks(), s.tick_label_pt);
  }
  if (!fig.bar_label.empty()) bar_room += c.pt(s.label_pad_pt) + label_font.ascent + label_font.descent;
  // One digit's width is added as slack at the right edge.
  const double right = edge + bar_room + c.measure("0", s.tick_label_pt).w;

  HeightMapLayout l;
  l.map = Rect{left, top, c.width() - left - right, c.height() - top - bottom};
  // Written so that a NaN size is refused as well.
  if (!(l.map.w >= 1 && l.map.h >= 1)) throw PlotError("Hình quá nhỏ cho bản đồ cao độ.");
  l.bar = Rect{l.map.right() + c.pt(kBarGapPt), l.map.y, c.pt(kBarWidthPt), l.map.h};
  return l;
}

// Can be called again on the same canvas with new ranges and the same layout, since it starts by
// painting the page white. The axes get no texts because the title lines are drawn here and the
// bar's label with the bar.
void draw_height_map(const Canvas& c, const HeightMapFigure& fig, const HeightMapLayout& layout, const Range& x,
                     const Range& y) {
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  c.set_color(kWhite);
  cairo_paint(cr);
  cairo_restore(cr);

  const Axes axes(c, Axes::FixedArea{layout.map}, x, y, {}, fig.style);
  draw_height_bands(axes, fig.grid, fig.bands);
  draw_overlay(axes, fig.overlay);
  axes.draw_decorations();
  draw_color_bar(c, layout.bar, fig.bands, fig.bar_label, fig.style);

  const FontMetrics f = c.font_metrics(fig.style.title_pt);
  const double line = f.ascent + f.descent + c.pt(kTitleLineGapPt);
  double baseline = layout.map.y - c.pt(fig.style.title_pad_pt) - f.descent -
                    line * static_cast<double>(fig.title_lines.size() > 0 ? fig.title_lines.size() - 1 : 0);
  for (const std::string& t : fig.title_lines) {
    c.draw_text(t, fig.style.title_pt, layout.map.x + layout.map.w / 2, baseline, HAlign::Center, VAlign::Baseline,
                fig.style.text_color);
    baseline += line;
  }
}

}  // namespace rc::plot
