// Line charts: one or more series drawn as lines (with circle markers if
// asked) over axes, with filled areas under curves, rendered off-screen.
//
// The axes take the range of all the data (series and areas, the areas'
// base levels included) with 5 % of free space at each end; the layout is
// tight (the plot area takes all the room the texts leave, with a margin of
// 1.08 times the tick-label size around the whole). Drawing order, bottom to
// top: filled areas, grid, series in list order, frame and texts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/axes.h"
#include "plot/canvas.h"

namespace rc::plot {

struct LineSeries {
  std::vector<double> x;
  std::vector<double> y;
  Color color = Color{0x1f / 255.0, 0x77 / 255.0, 0xb4 / 255.0, 1};
  double width_pt = 1.5;
  // Diameter in points of a filled circle at every point; 0 for none.
  double marker_pt = 0;
  // The series' name (kept with the data; the chart draws no legend).
  std::string label;
};

// The area between the curve (x, y) and the constant level `base`.
struct AreaFill {
  std::vector<double> x;
  std::vector<double> y;
  double base = 0;
  Color color = Color{0x1f / 255.0, 0x77 / 255.0, 0xb4 / 255.0, 0.2};
};

struct LineChart {
  double width_in = 6.4;
  double height_in = 4.8;
  double dpi = 100;
  AxesTexts texts;
  AxesStyle style;
  bool grid = false;
  GridStyle grid_style;
  std::vector<AreaFill> areas;
  std::vector<LineSeries> series;
  // Free space at each end of the data range, as a share of it.
  double margin = 0.05;
};

// A drawn chart: the picture and where its data went.
struct ChartPicture {
  Canvas canvas;
  Rect area;  // the plot area, pixels
  Range x;    // the data ranges of the axes
  Range y;
  double px(double v) const { return area.x + (v - x.lo) / x.span() * area.w; }
  double py(double v) const { return area.bottom() - (v - y.lo) / y.span() * area.h; }
};

// Draws the chart. A series or area whose x and y differ in length throws
// PlotError, and so does anything the canvas or the axes refuse. Points
// that are not finite are left out; a line breaks at them.
ChartPicture draw_line_chart(const LineChart& chart);

// Draws the chart and writes it to path as PNG (through a temporary file
// renamed into place). Throws PlotError.
void save_line_chart(const LineChart& chart, const std::filesystem::path& path);

}  // namespace rc::plot
