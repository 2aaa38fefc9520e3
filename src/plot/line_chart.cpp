/*
 * Turns a LineChart into pixels on a new canvas, or into a PNG by way of that same drawing. The
 * list lengths are checked before anything else, because the later loops index y by positions
 * taken from x. One pass over areas and series gives each axis its range, and the Axes built from
 * those ranges map all data to pixels. The plotted data and grid are clipped to the plot area,
 * while the decorations follow outside that clip.
 */
#include "plot/line_chart.h"

#include <cmath>
#include <numbers>
#include <span>

namespace rc::plot {

namespace {

void check_lengths(const std::vector<double>& x, const std::vector<double>& y, const char* what) {
  if (x.size() != y.size()) {
    throw PlotError(std::string("Dữ liệu biểu đồ không khớp (") + what + "): " + std::to_string(x.size()) +
                    " giá trị x và " + std::to_string(y.size()) + " giá trị y.");
  }
}

bool finite_point(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

Range x_range_of(const LineChart& chart) {
  std::vector<std::span<const double>> lists;
  for (const AreaFill& a : chart.areas) lists.emplace_back(a.x);
  for (const LineSeries& s : chart.series) lists.emplace_back(s.x);
  return data_range(lists, chart.margin);
}

Range y_range_of(const LineChart& chart) {
  std::vector<std::span<const double>> lists;
  for (const AreaFill& a : chart.areas) {
    lists.emplace_back(a.y);
    // The base is passed as a list of one value, so that the axis also reaches the level the area
    // is closed along; with y from 3 to 5 and base 0 the data range starts at 0.
    lists.emplace_back(&a.base, 1);
  }
  for (const LineSeries& s : chart.series) lists.emplace_back(s.y);
  return data_range(lists, chart.margin);
}

// Each run of finite points becomes one polygon: along the curve, then back
// along the base level.
void fill_area(const Axes& ax, const AreaFill& a) {
  cairo_t* cr = ax.canvas().cairo();
  const size_t n = a.x.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && !finite_point(a.x[i], a.y[i])) ++i;
    const size_t start = i;
    while (i < n && finite_point(a.x[i], a.y[i])) ++i;
    // Nothing finite was left after the gap, so there is no point at start to open a polygon with.
    if (i == start) continue;
    cairo_move_to(cr, ax.px(a.x[start]), ax.py(a.base));
    for (size_t k = start; k < i; ++k) cairo_line_to(cr, ax.px(a.x[k]), ax.py(a.y[k]));
    cairo_line_to(cr, ax.px(a.x[i - 1]), ax.py(a.base));
    cairo_close_path(cr);
  }
  ax.canvas().set_color(a.color);
  // All runs are filled as one path. With y = {1, 2, NaN, 4, 3} the path holds two closed
  // polygons, over points 0 to 1 and 3 to 4.
  cairo_fill(cr);
}

void draw_series(const Axes& ax, const LineSeries& s) {
  const Canvas& c = ax.canvas();
  cairo_t* cr = c.cairo();
  c.set_color(s.color);
  if (s.width_pt > 0) {
    bool pen_down = false;
    for (size_t i = 0; i < s.x.size(); ++i) {
      if (!finite_point(s.x[i], s.y[i])) {
        // Lifting the pen makes the next finite point start a new sub-path, so no line bridges the
        // gap.
        pen_down = false;
        continue;
      }
      if (pen_down) {
        cairo_line_to(cr, ax.px(s.x[i]), ax.py(s.y[i]));
      } else {
        cairo_move_to(cr, ax.px(s.x[i]), ax.py(s.y[i]));
        pen_down = true;
      }
    }
    cairo_set_line_width(cr, c.pt(s.width_pt));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
  }
  if (s.marker_pt > 0) {
    // A filled circle with an edge of 1 pt in the same colour.
    const double r = c.pt(s.marker_pt) / 2 + c.pt(1.0) / 2;
    for (size_t i = 0; i < s.x.size(); ++i) {
      if (!finite_point(s.x[i], s.y[i])) continue;
      const double x = ax.px(s.x[i]);
      const double y = ax.py(s.y[i]);
      // Without a new sub-path, cairo_arc would join each circle to the previous one by a line.
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
    }
    cairo_fill(cr);
  }
}

}  // namespace

ChartPicture draw_line_chart(const LineChart& chart) {
  for (const AreaFill& a : chart.areas) check_lengths(a.x, a.y, "vùng tô");
  for (const LineSeries& s : chart.series) check_lengths(s.x, s.y, "đường");

  Canvas canvas(chart.width_in, chart.height_in, chart.dpi);
  const double pad = canvas.pt(1.08 * chart.style.tick_label_pt);
  const Rect outer{pad, pad, canvas.width() - 2 * pad, canvas.height() - 2 * pad};
  const Axes ax(canvas, outer, x_range_of(chart), y_range_of(chart), chart.texts, chart.style);
  {
    const Axes::ClipToArea clip(ax);
    for (const AreaFill& a : chart.areas) fill_area(ax, a);
    if (chart.grid) ax.draw_grid(chart.grid_style);
    for (const LineSeries& s : chart.series) draw_series(ax, s);
  }
  ax.draw_decorations();
  // Read before the return, whose braced list is evaluated left to right and moves the canvas out
  // first.
  const Rect area = ax.area();
  return {std::move(canvas), area, ax.x_range(), ax.y_range()};
}

void save_line_chart(const LineChart& chart, const std::filesystem::path& path) {
  draw_line_chart(chart).canvas.save_png(path);
}

}  // namespace rc::plot
