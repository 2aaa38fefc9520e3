// BuildUi: everything a build asks of the user or shows to the user.
//
// A build runs on its own thread and never touches a window. Each call below
// is one request: the application carries it out on the GUI thread (modal to
// the main window) and returns when it is done or answered; tests answer from
// a script. Log items never wait.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "design/terrace_params.h"
#include "design/road_params.h"
#include "geo/feature.h"
#include "routing/route_picker.h"
#include "design/planting_params.h"

namespace rc::pipeline {

// One row of the result table: stt, ma, ten, thongso, note.
using TableRow = std::array<std::string, 5>;

class BuildUi {
 public:
  virtual ~BuildUi() = default;

  // Puts a LogMessage ("log", "status", "done" or "error") on the log queue.
  virtual void post(const std::string& kind, const std::string& text) = 0;

  // The shared prompt: an editable combo box preset to the first value. The
  // stripped, non-empty text, or nothing when cancelled or closed.
  virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                              const std::vector<std::string>& values) = 0;
  virtual bool ask_yes_no(const std::string& title, const std::string& question) = 0;
  virtual void show_info(const std::string& title, const std::string& text) = 0;
  virtual void show_warning(const std::string& title, const std::string& text) = 0;
  virtual void show_error(const std::string& title, const std::string& text) = 0;

  // The terrace dialogs of the surface mode "contour". Each gives the
  // confirmed parameters, or nothing when the user cancelled or closed it; a
  // refused entry keeps the dialog open with its warning.
  // ContourParamsDialog, preset to def_interval and def_ratio.
  virtual std::optional<design::ContourParams> ask_contour_params(double def_interval, double def_ratio) = 0;
  // TerraceParamsDialog, with its built-in presets.
  virtual std::optional<design::TerraceParams> ask_terrace_params() = 0;
  // RoadParamsDialog: the road's parameters, or nothing when the window was
  // closed without confirming.
  virtual std::optional<design::RoadParams> ask_road_params() = 0;

  // The route point picker of the mode "auto_route": the height map of the
  // scene, on which the user clicks waypoints. The points in the order they
  // were picked, in the map's coordinates; none or one when the user ended
  // the input at once or after one click.
  virtual std::vector<geo::XY> pick_route_points(const routing::PickerScene& scene) = 0;
  // RowPlantingParamsDialog: the planting parameters, or nothing when the
  // user cancelled or closed the dialog (entries it refuses keep it open).
  virtual std::optional<design::RowPlantingParams> ask_row_planting_params() = 0;

  // The main window's result table.
  virtual void clear_table() = 0;
  virtual void append_table_row(const TableRow& row) = 0;
};

}  // namespace rc::pipeline
