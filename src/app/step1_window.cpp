/*
 * Lets the user pick features and a scatter mode, then turns them into one batch run. The
 * constructor only builds the widgets and fills the table; the work starts in confirm_step1, which
 * checks the selection, asks for a spacing, destroys the window and runs the batch. Each early
 * return before that destroy leaves the window as it was, so the user can correct the input and
 * try again.
 */
#include "app/step1_window.h"

#include "app/input_dialog.h"
#include "app/ridgecraft.h"
#include "app/style.h"
#include "input/step1.h"

namespace rc::app {

using gui::Obj;

Step1Window::Step1Window(Ridgecraft& app, StepWindows& owner, std::string top, std::string kml_path,
                         std::vector<geo::KmlFeature> features)
    : StepWindow(app, owner, std::move(top)), kml_path_(std::move(kml_path)), features_(std::move(features)) {
  make_toplevel(kClass, "Cấu hình rải điểm ", 600, 650);

  tk_.call("ttk::label", top_ + kTitleLabel, "-text", "1. CHỌN ĐỐI TƯỢNG XỬ LÝ", "-font", step_fonts::HEADING_14);
  tk_.call("pack", top_ + kTitleLabel, "-pady", 10);

  const std::string tree_frame = top_ + ".tree_frame";
  const std::string tree = top_ + kTree;
  const std::string scrollbar = top_ + kScrollbar;
  tk_.call("ttk::frame", tree_frame, "-style", style::FRAME_CARD);
  tk_.call("ttk::treeview", tree, "-columns", Obj::list({"no", "name", "type"}), "-show", "headings", "-selectmode",
           "extended");
  static constexpr style::TableColumn kColumns[] = {
      {"no", "STT", 50, "center"}, {"name", "TÊN ĐỐI TƯỢNG", 350, "w"}, {"type", "LOẠI", 100, "center"}};
  style::set_table_columns(tk_, tree, kColumns);
  style::make_table_scrollbar(tk_, tree, scrollbar);
  // The packer hands out space in packing order, so the scrollbar goes first and keeps its width
  // when the window gets narrow.
  tk_.call("pack", scrollbar, "-side", "right", "-fill", "y");
  tk_.call("pack", tree, "-side", "left", "-fill", "both", "-expand", 1);

  tk_.call("ttk::label", top_ + kModeLabel, "-text", "2. KIỂU RẢI ĐIỂM", "-font", step_fonts::HEADING_13);

  // The mode lives in a Tcl variable of this window's own.
  mode_var_ = "::rc::" + tk_.unique_name("step1_mode");
  // Set before the radio buttons are created, so the grid mode shows as selected from the start.
  tk_.set_var(mode_var_, "grid");
  const std::string rb_frame = top_ + ".rb_frame";
  tk_.call("ttk::frame", rb_frame);
  tk_.call("ttk::radiobutton", top_ + kGridRadio, "-text", "Rải lưới Diện tích (Grid)", "-variable", mode_var_,
           "-value", "grid");
  tk_.call("ttk::radiobutton", top_ + kLineRadio, "-text", "Rải dọc theo Đường (Line)", "-variable", mode_var_,
           "-value", "line");
  tk_.call("pack", top_ + kGridRadio, "-side", "left", "-padx", 10);
  tk_.call("pack", top_ + kLineRadio, "-side", "left", "-padx", 10);

  const std::string confirm = command([this] { confirm_step1(); }, "step1_confirm");
  const std::string box = top_ + ".continue_box";
  style::sized_button(tk_, box, "continue", 140, 45, "Step1Continue.TButton", "TIẾP TỤC", confirm);

  pack_table_above(tree_frame, 20, {{top_ + kModeLabel, Obj::list({10, 5})}, {rb_frame, 0}, {box, 20}});

  fill_table(tree, features_);
}

Step1Window::~Step1Window() {
  // An exception leaving a destructor would end the program, so a Tcl error is swallowed here.
  // -nocomplain already covers a variable that does not exist.
  try {
    tk_.call("unset", "-nocomplain", mode_var_);
  } catch (const gui::TclError&) {
  }
}

// Reads the Tcl variable and not a widget, so the answer does not depend on the radio buttons
// still existing.
std::string Step1Window::mode() { return tk_.get_var(mode_var_).str(); }

void Step1Window::confirm_step1() {
  run_handler([this] {
    // Taken while the table still exists. The positions go to the batch together with features_,
    // so the table rows must stay in the order of that vector.
    const std::vector<int> rows = selected_positions(top_ + kTree);
    // Boxes shown while the window is open belong to it, so that they come
    // up above a window that is kept on top of the others.
    if (auto warning = input::step1_selection_alert(rows)) {
      show_alert(tk_, top_, *warning);
      return;
    }
    // Rows and mode are fixed before the spacing is asked for, so the batch uses them as they
    // stood when the button was pressed.
    const std::string mode = this->mode();
    InputDialog dialog(tk_, top_, std::string(input::kStep1SpacingTitle), std::string(input::kStep1SpacingPrompt));
    // Closing the selection window meanwhile cancels step 1.
    if (!tk_.widget_exists(top_)) return;
    // Three outcomes: Silent returns without a message, Refused shows its alert, and any other
    // kind goes on with spacing.metres. A Refused result must carry an alert, because it is
    // dereferenced unchecked.
    const input::Step1Spacing spacing = input::read_step1_spacing(dialog.result);
    if (spacing.kind == input::Step1Spacing::Kind::Silent) return;
    if (spacing.kind == input::Step1Spacing::Kind::Refused) {
      show_alert(tk_, top_, *spacing.alert);
      return;
    }

    // Removes the widgets, but the batch below still uses kml_path_, features_ and write_log, so
    // this object must outlive its toplevel until the handler ends.
    tk_.call("destroy", top_);
    // The batch runs here, on the GUI thread: the window does not respond
    // until it has ended.
    const input::Step1BatchResult result = input::run_step1_batch(kml_path_, features_, rows, mode, spacing.metres,
                                                                  [this](const std::string& line) { write_log(line); });
    // Owned by the main window, since top_ no longer exists.
    show_alert(tk_, ".", result.alert);
  });
}

}  // namespace rc::app
