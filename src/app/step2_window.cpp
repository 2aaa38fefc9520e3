/*
 * Collects what a 3D build needs into a LaunchRequest and passes it to the owner's launch. The
 * constructor shows the features and one radio button per build mode; confirm_build then reads
 * both, closes the window and, for modes that need it, asks for an elevation file. Reading comes
 * before closing because the selection lives in the table. Once the window is closed there is no
 * way back to it: cancelling the file chooser ends the attempt.
 */
#include "app/step2_window.h"

#include "app/open_dialogs.h"
#include "app/ridgecraft.h"
#include "app/style.h"
#include "base/files.h"
#include "base/strings.h"
#include "gui/dialogs.h"
#include "input/elevation.h"

namespace rc::app {

using gui::Obj;

Step2Window::Step2Window(Ridgecraft& app, StepWindows& owner, std::string top, std::string timemask,
                         std::string kml_path, std::vector<geo::KmlFeature> features)
    : StepWindow(app, owner, std::move(top)),
      timemask_(std::move(timemask)),
      kml_path_(std::move(kml_path)),
      features_(std::move(features)) {
  make_toplevel(kClass, "Cấu hình Dựng 3D ", 700, 850);

  tk_.call("ttk::label", top_ + kTitleLabel, "-text", "1. CHỌN RANH GIỚI / TUYẾN GỐC", "-font", step_fonts::HEADING_14);
  tk_.call("pack", top_ + kTitleLabel, "-pady", 10);

  const std::string tree_frame = top_ + ".tree_frame";
  const std::string tree = top_ + kTree;
  const std::string scroll = top_ + kScrollbar;
  tk_.call("ttk::frame", tree_frame, "-style", style::FRAME_CARD);
  tk_.call("ttk::treeview", tree, "-columns", Obj::list({"no", "name", "type"}), "-show", "headings", "-height", 10,
           "-selectmode", "extended");
  static constexpr style::TableColumn kColumns[] = {{"no", "STT", 50, "center", false},
                                                    {"name", "TÊN LAYER", 400, "w", true},
                                                    {"type", "LOẠI HÌNH HỌC", 150, "center", false}};
  style::set_table_columns(tk_, tree, kColumns);
  style::make_table_scrollbar(tk_, tree, scroll);
  tk_.call("pack", scroll, "-side", "right", "-fill", "y");
  tk_.call("pack", tree, "-side", "left", "-fill", "both", "-expand", 1);

  tk_.call("ttk::label", top_ + kModeLabel, "-text", "2. CHỌN KIỂU DỰNG", "-font", step_fonts::HEADING_14);

  mode_var_ = "::rc::" + tk_.unique_name("step2_mode");
  // Set before the radio buttons exist, so the one whose value equals kDefaultBuildMode starts out
  // selected.
  tk_.set_var(mode_var_, std::string(input::kDefaultBuildMode));
  const std::string mode_frame = top_ + kModeFrame;
  tk_.call("ttk::frame", mode_frame);
  int i = 0;
  for (const input::BuildMode& m : input::kBuildModes) {
    // Widget paths come from the position in kBuildModes, counted from 0, so reordering that table
    // moves each mode to another path. The stored value is m.value and does not depend on the
    // order.
    const std::string radio = top_ + mode_radio(i++);
    tk_.call("ttk::radiobutton", radio, "-text", m.label, "-variable", mode_var_, "-value", m.value);
    tk_.call("pack", radio, "-anchor", "w", "-pady", 5);
  }

  // A plain Tk button (not a themed one), dark green with white text.
  const std::string confirm = command([this] { confirm_build(); }, "step2_confirm");
  tk_.call("button", top_ + kConfirm, "-text", "XÁC NHẬN DỰNG 3D", "-background", style::DARK_GREEN, "-foreground",
           "white", "-activebackground", style::DARK_GREEN_HOVER, "-activeforeground", "white", "-pady", 8, "-font",
           style::FONT_DEFAULT, "-command", confirm);

  pack_table_above(tree_frame, 15, {{top_ + kModeLabel, 15}, {mode_frame, 0}, {top_ + kConfirm, 10}});

  fill_table(tree, features_);
}

Step2Window::~Step2Window() {
  // The error is swallowed because an exception escaping a destructor would terminate the program.
  try {
    tk_.call("unset", "-nocomplain", mode_var_);
  } catch (const gui::TclError&) {
  }
}

std::string Step2Window::build_mode() { return tk_.get_var(mode_var_).str(); }

void Step2Window::confirm_build() {
  run_handler([this] {
    const auto log = [this](const std::string& line) { write_log(line); };
    // Must run before the window is destroyed, as the selected rows are read from the table. The
    // result is empty when there is nothing to build from.
    auto selection = input::step2_confirm_selection(features_, selected_positions(top_ + kTree), build_mode(), log);
    if (!selection) return;  // nothing selected: the window stays open

    input::LaunchRequest request;
    request.kml_path = kml_path_;
    request.features = features_;
    request.timemask = timemask_;
    request.selection = std::move(*selection);
    // From here on the widgets are gone but tk_, owner_ and the log callback are still used, so
    // the object itself must live until the handler returns.
    tk_.call("destroy", top_);

    if (input::mode_needs_elevation(request.selection.mode)) {
      std::vector<gui::FileType> types;
      for (const input::FileFilter& f : input::kElevationFilters) {
        // A filter keeps its patterns in one string, while the file dialog takes a list: "*.a *.b"
        // is split at the blank into two patterns.
        types.push_back({std::string(f.label), base::split_ws(f.patterns)});
      }
      // The main window is the owner here, because top_ has just been destroyed.
      const auto path = gui::ask_open_file(tk_, ".", open_dialog_options(input::kElevationOpenTitle, types));
      if (!path) return;  // cancelled: no folder, no build
      // Uses request.features, so the request has to be filled before this point. Modes that need
      // no elevation skip the block and launch with request.elevation as it was constructed.
      request.elevation = input::load_elevation_data(base::path_to_utf8(*path), request.features, log);
    }
    // The request is moved out, so nothing may read it after this call.
    owner_.launch(std::move(request));
  });
}

}  // namespace rc::app
