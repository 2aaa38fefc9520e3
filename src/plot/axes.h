// Axes on a canvas: a plot area with its data ranges, the frame around it,
// ticks with their labels, the grid, the axis labels and the title.
//
// An Axes is laid out once, when it is made: inside the rectangle it is given
// it keeps room for the title above the plot area, the y-axis label and tick
// labels at its left and the x-axis label and tick labels below it, and so
// much on the right and at the top that the last tick labels are not cut (a
// "tight" layout). What is drawn inside the plot area is the caller's: a
// line chart's series, a height map's bands. px() and py() turn data values
// into pixels; ClipToArea keeps drawing inside the plot area.
//
// Sizes follow the usual look of a printed chart: tick labels and axis labels
// of 10 pt, ticks pointing outwards (3.5 pt major, 2 pt minor), a frame of
// 0.8 pt, a grey grid of 0.8 pt.
#pragma once

#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/ticks.h"

namespace rc::plot {

// The texts around the plot area; an empty text takes no room.
struct AxesTexts {
  std::string title;
  std::string xlabel;
  std::string ylabel;
};

// Sizes in points and colours of what an Axes draws.
struct AxesStyle {
  double tick_label_pt = 10;
  double label_pt = 10;
  double title_pt = 12;
  double major_tick_pt = 3.5;
  double minor_tick_pt = 2.0;
  double major_tick_width_pt = 0.8;
  double minor_tick_width_pt = 0.6;
  double tick_pad_pt = 3.5;   // between a tick and its label
  double label_pad_pt = 4.0;  // between the tick labels and the axis label
  double title_pad_pt = 6.0;  // between the plot area and the title
  double frame_width_pt = 0.8;
  Color text_color = kBlack;
  Color frame_color = kBlack;
  // At most this many major intervals on an axis, and fewer on a short one
  // (one interval per three tick-label heights across, two down).
  int max_intervals = 9;
};

// The grid: lines across the plot area at the major ticks, the minor ticks,
// or both. The default is a grey dashed line at half opacity.
struct GridStyle {
  bool major = true;
  bool minor = false;
  Color color = Color{0xb0 / 255.0, 0xb0 / 255.0, 0xb0 / 255.0, 0.5};
  double width_pt = 0.8;
  // Dash and gap lengths in points; empty for a solid line.
  std::vector<double> dash_pt = {2.96, 1.28};
};

class Axes {
 public:
  // Lays the axes out inside outer (pixels of canvas) for the data ranges x
  // and y. Throws PlotError when the decorations leave no room for a plot
  // area, or a range is empty or not finite.
  Axes(const Canvas& canvas, const Rect& outer, const Range& x, const Range& y, AxesTexts texts,
       AxesStyle style = {});

  // Axes whose plot area is given, not laid out: for a figure that keeps its
  // plot area while its ranges change (a map being zoomed). The ticks are
  // chosen for that area; the texts are drawn around it as usual, so the
  // caller leaves room for them.
  struct FixedArea {
    explicit FixedArea(const Rect& r) : area(r) {}
    Rect area;
  };
  Axes(const Canvas& canvas, FixedArea fixed, const Range& x, const Range& y, AxesTexts texts, AxesStyle style = {});

  const Rect& area() const { return area_; }
  const Range& x_range() const { return x_; }
  const Range& y_range() const { return y_; }
  const Ticks& x_ticks() const { return xt_; }
  const Ticks& y_ticks() const { return yt_; }
  const AxesStyle& style() const { return style_; }
  const Canvas& canvas() const { return canvas_; }

  // Data to pixels: x grows to the right, y grows upwards.
  double px(double x) const { return area_.x + (x - x_.lo) / x_.span() * area_.w; }
  double py(double y) const { return area_.bottom() - (y - y_.lo) / y_.span() * area_.h; }

  // Grid lines across the plot area (draw them before the data that should
  // lie over them).
  void draw_grid(const GridStyle& grid) const;
  // The frame, the ticks and their labels, the axis labels and the title.
  void draw_decorations() const;

  // Drawing on the canvas stays inside the plot area while this lives.
  class ClipToArea {
   public:
    explicit ClipToArea(const Axes& axes);
    ~ClipToArea();
    ClipToArea(const ClipToArea&) = delete;
    ClipToArea& operator=(const ClipToArea&) = delete;

   private:
    cairo_t* cr_;
  };

 private:
  void lay_out(const Rect& outer);
  void choose_ticks();

  const Canvas& canvas_;
  Range x_;
  Range y_;
  AxesTexts texts_;
  AxesStyle style_;
  Rect area_;
  Ticks xt_;
  Ticks yt_;
};

}  // namespace rc::plot
