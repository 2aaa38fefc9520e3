// AppBuildUi: the application's BuildUi. Each request of a build (running on
// its own thread) is handed to the GUI thread with gui_call and carried out
// there with the main window as parent; the build waits for the answer.
// Requests that open a modal window go through the modal gate, so a build's
// prompt never stacks over another modal window. Log items go straight onto
// the main window's log_queue.
//
// To add a request (a parameter dialog, the point picker): declare it in
// BuildUi and implement it here as
//   return gui::gui_call_modal([&] { ...build the dialog on app().tk()... });
#pragma once

#include "pipeline/build_ui.h"

namespace rc::app {

class Ridgecraft;

class AppBuildUi : public pipeline::BuildUi {
 public:
  explicit AppBuildUi(Ridgecraft& app) : app_(app) {}

  void post(const std::string& kind, const std::string& text) override;
  std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                      const std::vector<std::string>& values) override;
  bool ask_yes_no(const std::string& title, const std::string& question) override;
  std::optional<design::ContourParams> ask_contour_params(double def_interval, double def_ratio) override;
  std::optional<design::TerraceParams> ask_terrace_params() override;
  std::vector<geo::XY> pick_route_points(const routing::PickerScene& scene) override;
  std::optional<design::RowPlantingParams> ask_row_planting_params() override;
  void show_info(const std::string& title, const std::string& text) override;
  void show_warning(const std::string& title, const std::string& text) override;
  void show_error(const std::string& title, const std::string& text) override;
  std::optional<design::RoadParams> ask_road_params() override;
  void clear_table() override;
  void append_table_row(const pipeline::TableRow& row) override;

 protected:
  Ridgecraft& app() { return app_; }

 private:
  Ridgecraft& app_;
};

}  // namespace rc::app
