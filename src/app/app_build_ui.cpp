/*
 * Log items go directly to the queue, prompts and message boxes pass through gui_call_modal, and
 * table changes use plain gui_call. Each dialog object lives entirely inside its lambda, and only
 * a copy of its result comes back to the build. The lambdas capture by reference, which is sound
 * only because the build's thread stays blocked until they have run.
 */
#include "app/app_build_ui.h"

#include "app/ridgecraft.h"
#include "app/row_planting_dialog.h"
#include "app/road_params_dialog.h"
#include "app/smart_input_dialog.h"
#include "app/terrace_dialogs.h"
#include "gui/dialogs.h"
#include "gui/gui_call.h"
#include "routing/picker_window.h"

namespace rc::app {

void AppBuildUi::post(const std::string& kind, const std::string& text) { app_.log_queue().put(kind, text); }

std::optional<std::string> AppBuildUi::ask_text(const std::string& title, const std::string& label,
                                                const std::vector<std::string>& values) {
  // The result is read right after construction, so the dialog's constructor has to run the window
  // to its end. The optional keeps "no answer" distinct from an empty text.
  return gui::gui_call_modal([&] {
    SmartInputDialog dialog(app_.tk(), ".", title, label, values);
    return dialog.result;
  });
}

bool AppBuildUi::ask_yes_no(const std::string& title, const std::string& question) {
  // A plain bool has no third value for a prompt closed without a choice.
  return gui::gui_call_modal([&] { return gui::ask_yes_no(app_.tk(), ".", title, question); });
}

std::optional<design::ContourParams> AppBuildUi::ask_contour_params(double def_interval, double def_ratio) {
  return gui::gui_call_modal([&] {
    ContourParamsDialog dialog(app_.tk(), ".", def_interval, def_ratio);
    return dialog.result;
  });
}

std::optional<design::TerraceParams> AppBuildUi::ask_terrace_params() {
  return gui::gui_call_modal([&] {
    TerraceParamsDialog dialog(app_.tk(), ".");
    return dialog.result;
  });
}

std::vector<geo::XY> AppBuildUi::pick_route_points(const routing::PickerScene& scene) {
  // The scene is passed by reference and itself holds a pointer to its grid, so both must stay
  // alive until picking ends.
  return gui::gui_call_modal([&] { return routing::pick_points(app_.tk(), ".", scene); });
}

std::optional<design::RowPlantingParams> AppBuildUi::ask_row_planting_params() {
  return gui::gui_call_modal([&] {
    RowPlantingParamsDialog dialog(app_.tk(), ".");
    return dialog.result;
  });
}

void AppBuildUi::show_info(const std::string& title, const std::string& text) {
  // Nothing is returned, yet the build still pauses here until the message is dismissed.
  gui::gui_call_modal([&] { gui::show_info(app_.tk(), ".", title, text); });
}

void AppBuildUi::show_warning(const std::string& title, const std::string& text) {
  gui::gui_call_modal([&] { gui::show_warning(app_.tk(), ".", title, text); });
}

void AppBuildUi::show_error(const std::string& title, const std::string& text) {
  gui::gui_call_modal([&] { gui::show_error(app_.tk(), ".", title, text); });
}

std::optional<design::RoadParams> AppBuildUi::ask_road_params() {
  return gui::gui_call_modal([&] {
    RoadParamsDialog dialog(app_.tk(), ".");
    return dialog.result;
  });
}

void AppBuildUi::clear_table() {
  // No window opens, so this needs no turn at the modal gate.
  gui::gui_call([&] { app_.clear_table(); });
}

void AppBuildUi::append_table_row(const pipeline::TableRow& row) {
  // The row is not copied for the crossing; handing it over without waiting would leave a dangling
  // reference.
  gui::gui_call([&] { app_.append_table_row(row); });
}

}  // namespace rc::app
