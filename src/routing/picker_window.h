// The route point picker's window: a Tk toplevel holding one canvas. The
// figure (height bands, colour bar, plan, working parcel, title) is drawn
// off-screen with cairo and shown as a photo image; the crosshair and the
// marks of the picked points are canvas items over it, so a pointer move
// only moves two lines. A wheel step changes the view and asks for one redraw
// when the event loop is next idle; steps that arrive before then are all
// shown by that one redraw. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geo/feature.h"
#include "gui/tcl.h"
#include "routing/route_picker.h"

namespace rc::routing {

class PickerWindow {
 public:
  static constexpr const char* kClass = "RoutePicker";  // the toplevel's window class
  static constexpr const char* kMap = ".map";            // the canvas, below the toplevel

  // Opens the window over `parent`, its first image drawn and shown. The
  // figure is 15 by 12 inches at the resolution that fits the screen.
  PickerWindow(gui::Interp& tk, const std::string& parent, const PickerScene& scene);
  // Closes the window if it is still open.
  ~PickerWindow();
  PickerWindow(const PickerWindow&) = delete;
  PickerWindow& operator=(const PickerWindow&) = delete;

  // Makes the window modal and handles its events until the user ends the
  // input (right button, Enter, Escape, the close button) or the window is
  // destroyed; then closes it and returns the points in the order picked.
  std::vector<geo::XY> run();

  const std::string& toplevel() const { return top_; }
  const std::string& canvas() const { return canvas_; }
  const PickerModel& model() const { return *model_; }
  // How many times the figure was drawn (the first image included).
  int redraws() const { return redraws_; }
  // Draws the figure at the current view now.
  void redraw();

 private:
  void bind_events();
  void schedule_redraw();
  void place_marks();
  void move_crosshair(double px, double py);
  void after_change(bool changed, bool view_changed);

  gui::Interp& tk_;
  std::string parent_;
  std::string top_;
  std::string canvas_;
  std::string photo_;
  plot::HeightMapFigure figure_;
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;
  std::unique_ptr<PickerModel> model_;
  std::vector<gui::Command> commands_;
  gui::Command redraw_command_;
  bool redraw_pending_ = false;
  int redraws_ = 0;
  double cross_width_px_ = 1;
  double mark_half_px_ = 3;
};

// Opens the picker, runs it and returns the points (see PickerWindow::run).
std::vector<geo::XY> pick_points(gui::Interp& tk, const std::string& parent, const PickerScene& scene);

}  // namespace rc::routing
