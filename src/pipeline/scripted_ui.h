// A BuildUi that answers from a script and records everything: what the
// headless driver and the tests use to run whole builds without a window.
//
// Answers are consumed in order by the requests that need one:
//  - a prompt takes the next answer as the typed text ("<cancel>" cancels,
//    "<default>" confirms the preset first value; a blank answer is what an
//    empty field does: the prompt stays open and the next answer is taken);
//  - a question takes "yes"/"có" or "no"/"không";
//  - a parameter dialog takes its fields in row order, separated by commas
//    ("5,0.7" for ContourParamsDialog, "3,3,60,3" for TerraceParamsDialog,
//    "6,1.5,center,optimize" for RoadParamsDialog, whose last two fields
//    are its choices: center or edge, optimize or follow); "<cancel>"
//    closes it, "<default>" confirms its presets. An entry the dialog
//    refuses (a field that is no number, a choice it does not offer, a wrong
//    count of fields) is recorded as the dialog's warning box, and the next
//    answer is taken;
//  - the route point picker takes the clicks in the map's own coordinates
//    (local metres), "x1,y1;x2,y2;…"; "<cancel>" or a blank answer ends the
//    input with no point. An answer of any other form fails the request.
//  - the planting dialog takes "key=value" pairs separated by ";" (keys as
//    the record's: plant, angle, bed_width, center_dist, row_spacing,
//    plant_spacing, edge_margin, offset_border, first_row_dist, kml_width,
//    and kml_color for the colour picked in the chooser), typed over the
//    entries (the presets at first) and then confirmed; a value is the text
//    between "=" and the next ";" exactly. "<default>" or a blank answer
//    confirms the entries as they stand, "<cancel>" closes the dialog. When
//    the dialog refuses the entries its warning box is recorded and the
//    dialog takes the next answer, keeping what was typed.
// When the script runs out, a prompt takes its first offered value, a
// dialog confirms its presets (the planting dialog its entries as they stand;
// a dialog that refuses them is closed), a question answers no and the picker
// gives no point; the record says so.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pipeline/build_ui.h"

namespace rc::pipeline {

struct UiEvent {
  // "log", "status", "done", "error" for log items; "ask_text", "ask_yes_no",
  // "ask_contour_params", "ask_terrace_params", "ask_road_params",
  // "info_box", "warning_box", "error_box", "clear_table", "table_row" for
  // requests. A dialog's event carries its labels (one a line) as text, its
  // presets as values and the confirmed fields, joined by commas, as answer.
  // The picker's event ("pick_route_points") carries its title lines, its
  // map's first view (left, right, bottom, top) as values and the clicks as
  // answer. The planting dialog's ("ask_row_planting_params") carries its
  // labels as text, the record it gave as "key=value" values and the answer
  // it confirmed.
  std::string type;
  std::string title;
  std::string text;
  std::vector<std::string> values;  // offered values, the table row, or a dialog's record as key=value
  std::optional<std::string> answer;
  bool defaulted = false;  // the answer was not in the script
};

// One JSON object on one line.
std::string to_json_line(const UiEvent& e);

// How a build ended, from the events it gave in order: it succeeded when it
// showed the box of its saved drawings (kDrawingsSavedTitle) and its last
// log item is not an "error" item. A write that failed after the drawings
// were saved, with the build's error as its last item, is no success.
class BuildEnd {
 public:
  void see(const UiEvent& e);
  bool succeeded() const { return saved_ && last_item_ != "error"; }

 private:
  std::string last_item_;
  bool saved_ = false;
};

class ScriptedBuildUi : public BuildUi {
 public:
  explicit ScriptedBuildUi(std::vector<std::string> answers = {});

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
  void append_table_row(const TableRow& row) override;

  std::vector<UiEvent> events() const;
  // Only the log items, as (kind, text).
  std::vector<std::pair<std::string, std::string>> log_items() const;
  // Called for every event as it happens (the driver prints them).
  std::function<void(const UiEvent&)> on_event;

 private:
  void record(UiEvent e);
  std::optional<std::string> next_answer();
  // Fills a parameter dialog's fields from the script until `accepts` takes
  // them; nothing when cancelled.
  std::optional<std::vector<std::string>> fill_form(const std::string& type, const design::ParamsForm& form,
                                                    const std::function<bool(std::span<const std::string>)>& accepts);

  mutable std::mutex mu_;
  std::deque<std::string> answers_;
  std::vector<UiEvent> events_;
};

}  // namespace rc::pipeline
