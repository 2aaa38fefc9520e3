// The route point picker without its window: what it shows and how it
// answers the user.
//
// The picker shows the working feature's 2 m grid as a filled height map
// (bands of 25 levels in the "Spectral_r" ramp at opacity 0.6, with a colour
// bar "Cao độ (m)"), every feature of the 2D plan over it (parcels dotted and
// named when larger than 100 m², lines, points as red plus signs), the
// working parcel in red and the instructions as its title. The user zooms
// with the wheel about the cursor, adds waypoints with the left button,
// removes the last one with Backspace or Delete and ends the input with the
// right button, Enter, Escape or by closing the window; the points come back
// in the order they were picked, in the map's own coordinates.
//
// PickerModel holds the picker's state and turns pixels into map
// coordinates; the window (routing/picker_window.h) feeds it the events.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "numeric/terrain.h"
#include "plot/height_map.h"

namespace rc::routing {

inline constexpr std::string_view kPickerTitle = "PHÓNG TUYẾN TỰ ĐỘNG";
inline constexpr std::string_view kPickerHint = "Cuộn chuột để Zoom | Click A -> Click B";
inline constexpr std::string_view kPickerBarLabel = "Cao độ (m)";

// What the picker is asked to show, all in the build's local frame.
struct PickerScene {
  const numeric::TerrainGrid* grid = nullptr;     // the 2 m grid
  std::vector<geo::XY> working_ring;              // the working parcel's outer ring
  std::vector<geo::NamedGeometry> plan;           // every feature of the 2D plan
};

// The map's view: the x values at its left and right edges, the y values at
// its bottom and top edges.
struct ViewLimits {
  double left = 0;
  double right = 1;
  double bottom = 0;
  double top = 1;
  bool operator==(const ViewLimits&) const = default;
};

// The figure of the scene: height bands, colour bar, plan overlay, working
// parcel and title. The grid must be a regular lattice with at least two
// rows and two columns; the figure refers to its heights.
plot::HeightMapFigure picker_figure(const PickerScene& scene);

// The first view: everything drawn (the grid, every plan feature, the working
// parcel) just fits. East and north keep their own scales.
ViewLimits first_view(const PickerScene& scene);

// One zoom step about the cursor: the spans are multiplied by scale_factor
// and the cursor's relative position across the view is kept. A view of no
// width or height stays as it is on that axis.
ViewLimits zoom_about(const ViewLimits& view, geo::XY cursor, double scale_factor);

// How much one wheel step changes the spans: "up" multiplies them by 1/1.2,
// "down" by 1.2.
inline constexpr double kZoomBaseScale = 1.2;

enum class Wheel { up, down, none };

// The picked points as text, "x1,y1;x2,y2;…" (numbers in their shortest
// form), and back. A blank text is no point; a text of any other form gives
// nothing.
std::string format_route_points(const std::vector<geo::XY>& points);
std::optional<std::vector<geo::XY>> parse_route_points(std::string_view text);

class PickerModel {
 public:
  // map: where the map lies in the window, pixels from the top left corner.
  PickerModel(const ViewLimits& first, const plot::Rect& map) : view_(first), map_(map) {}

  const ViewLimits& view() const { return view_; }
  const plot::Rect& map() const { return map_; }
  const std::vector<geo::XY>& points() const { return points_; }
  bool ended() const { return ended_; }

  // The map point under the pixel, or nothing outside the map.
  std::optional<geo::XY> to_map(double px, double py) const;
  // The pixel of a map point (anywhere, also outside the map).
  geo::XY to_pixel(geo::XY p) const;

  // Each handler says whether the map must be drawn again (the view or the
  // points changed). Nothing changes once the input has ended.
  //
  // A wheel step with the cursor over the map zooms about it. A step in so
  // deep that doubles could not carry the view's spans (below a ten-
  // thousandth of a millimetre at a parcel's coordinates), or a step out
  // beyond their range, is not taken.
  bool wheel(Wheel direction, double px, double py);
  // A left click over the map adds the point under the cursor.
  bool left_click(double px, double py);
  // A right click anywhere ends the input.
  bool right_click();
  // Return, KP_Enter and Escape end the input; BackSpace and Delete remove
  // the last point (nothing when none is left); other keys do nothing.
  bool key(std::string_view keysym);
  // The window was closed: the input ends with the points picked so far.
  bool close();

 private:
  ViewLimits view_;
  plot::Rect map_;
  std::vector<geo::XY> points_;
  bool ended_ = false;
};

}  // namespace rc::routing
