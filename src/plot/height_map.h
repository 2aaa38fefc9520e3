// Filled height maps: the heights of a regular grid shown as bands of colour
// between evenly spaced levels, with a colour bar, lines, markers and labels
// over the map, and a title above it.
//
// A map figure keeps its layout (where the map, the colour bar and the title
// go) while its view changes: the layout is made once for a canvas, and each
// view of the map is drawn into it, so that a point of the screen keeps its
// place in the map's frame when the map is zoomed about it. Each band pixel
// takes the band of the height interpolated bilinearly at the pixel's centre;
// nothing of the grid is traced again for a new view.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "geo/feature.h"
#include "plot/axes.h"
#include "plot/canvas.h"
#include "plot/ticks.h"

namespace rc::plot {

// Colours at evenly spaced stops from 0 to 1, blended linearly between them.
class ColorRamp {
 public:
  explicit ColorRamp(std::vector<Color> stops);
  // The colour at t in [0, 1] (values outside are held at the ends).
  Color at(double t) const;
  // ColorBrewer's eleven-class "Spectral" scheme reversed: low values dark
  // blue, the middle pale yellow, high values dark red.
  static ColorRamp spectral_r();

 private:
  std::vector<Color> stops_;
};

// Heights on a regular grid: node (r, c) lies at (x0 + c dx, y0 + r dy) and
// has the height z[r * cols + c]; rows follow y, columns x, both ascending.
struct HeightGrid {
  double x0 = 0;
  double y0 = 0;
  double dx = 1;
  double dy = 1;
  std::size_t rows = 0;
  std::size_t cols = 0;
  const double* z = nullptr;

  double x_end() const { return x0 + dx * static_cast<double>(cols - 1); }
  double y_end() const { return y0 + dy * static_cast<double>(rows - 1); }
};

// The bands: levels[i] to levels[i + 1] has colors[i].
struct HeightBands {
  std::vector<double> levels;
  std::vector<Color> colors;
};

// Levels at the multiples of a round step (1, 2, 2.5 or 5 times a power of
// ten) from at or below zmin to at or above zmax, the step the smallest that
// gives at most max_levels - 1 bands across [zmin, zmax]; the bands coloured
// from the ramp's start to its end, each with the given opacity. Equal zmin
// and zmax give bands around that height. Heights that are not finite throw
// PlotError.
HeightBands height_bands(double zmin, double zmax, int max_levels, const ColorRamp& ramp, double alpha);

// A polyline over the map (closed when its last point repeats its first).
struct MapLine {
  std::vector<geo::XY> points;
  Color color = kBlack;
  double width_pt = 1;
  std::vector<double> dash_pt;  // dash and gap lengths; empty: solid
};

// A plus sign of size_pt points across.
struct MapMarker {
  geo::XY at;
  Color color = kBlack;
  double size_pt = 6;
  double width_pt = 1;
};

// A text centred on its anchor, its baseline through it.
struct MapLabel {
  geo::XY at;
  std::string text;
  Color color = kBlack;
  double size_pt = 6;
};

// What is drawn over the map, in list order (a later item lies over an
// earlier one), clipped to the map.
using MapItem = std::variant<MapLine, MapMarker, MapLabel>;
using MapOverlay = std::vector<MapItem>;

struct HeightMapFigure {
  std::vector<std::string> title_lines;  // centred above the map
  std::string bar_label;                 // beside the colour bar, reading upwards
  HeightGrid grid;
  HeightBands bands;
  MapOverlay overlay;
  AxesStyle style;
};

// Where a figure's parts go on its canvas.
struct HeightMapLayout {
  Rect map;
  Rect bar;
};

// The layout of the figure on the canvas, with room for the tick labels of
// the views near (x, y). Throws PlotError when the canvas is too small.
HeightMapLayout lay_out_height_map(const Canvas& canvas, const HeightMapFigure& figure, const Range& x,
                                   const Range& y);

// Draws the whole figure on the canvas (painted white first) with the map
// showing x by y.
void draw_height_map(const Canvas& canvas, const HeightMapFigure& figure, const HeightMapLayout& layout,
                     const Range& x, const Range& y);

// Only the bands of the grid into the plot area of the axes.
void draw_height_bands(const Axes& axes, const HeightGrid& grid, const HeightBands& bands);

}  // namespace rc::plot
