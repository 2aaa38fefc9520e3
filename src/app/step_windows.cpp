/*
 * Opens the selection windows, keeps each window object alive until neither Tk nor a handler needs
 * it, and launches builds. A window's end starts in Tk: the `<Destroy>` binding leads to
 * on_destroyed, which marks the object closed and tells StepWindows. StepWindows then deletes
 * closed objects in a sweep run from the event loop. A handler still running holds that report
 * back, so run_handler and on_destroyed share closed_ and the handler count.
 */
#include "app/step_windows.h"

#include <algorithm>

#include "app/ridgecraft.h"
#include "app/step1_window.h"
#include "app/step2_window.h"
#include "app/style.h"
#include "gui/dialogs.h"
#include "gui/window.h"

namespace rc::app {

using gui::Obj;

namespace {

// Tk refuses to create a font name twice, so an existing name is left alone. The family is
// resolved from style::FONT_DEFAULT, which must therefore exist already for the headings to match
// the widget text. The negated size means pixels: 14 becomes -14.
void create_font(gui::Interp& tk, const char* name, int pixels) {
  const std::vector<std::string> names = tk.call("font", "names").to_strings();
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  const std::string family = tk.call("font", "actual", style::FONT_DEFAULT, "-family").str();
  tk.call("font", "create", name, "-family", family, "-size", -pixels, "-weight", "bold");
}

}  // namespace

void show_alert(gui::Interp& tk, const std::string& parent, const input::Alert& alert) {
  switch (alert.kind) {
    case input::Alert::Kind::Info: gui::show_info(tk, parent, alert.title, alert.text); break;
    case input::Alert::Kind::Warning: gui::show_warning(tk, parent, alert.title, alert.text); break;
    case input::Alert::Kind::Error: gui::show_error(tk, parent, alert.title, alert.text); break;
  }
}

// ---------------------------------------------------------------------------
// StepWindow

StepWindow::StepWindow(Ridgecraft& app, StepWindows& owner, std::string top)
    : app_(app), owner_(owner), tk_(app.tk()), top_(std::move(top)) {}

// A Tcl error is swallowed because an exception leaving a destructor would end the program.
StepWindow::~StepWindow() {
  try {
    // After an ordinary close the toplevel is already gone. Otherwise the binding is cleared
    // before the destroy, so that on_destroyed does not call back into an owner that is deleting
    // this object.
    if (tk_.widget_exists(top_)) {
      // The window goes with its object (the main window is closing).
      tk_.call("bind", top_, "<Destroy>", "");
      tk_.call("destroy", top_);
    }
  } catch (const gui::TclError&) {
  }
}

void StepWindow::make_toplevel(const char* window_class, const std::string& title, int width, int height) {
  tk_.call("toplevel", top_, "-class", window_class, "-background", style::WINDOW_BG);
  tk_.call("wm", "title", top_, title);
  tk_.call("wm", "geometry", top_, gui::fitting_geometry(tk_, width, height));
  tk_.call("wm", "attributes", top_, "-topmost", 1);
  // <Destroy> reaches the toplevel's binding for each of its children too;
  // only the toplevel's own end counts.
  commands_.push_back(tk_.create_command(
      [this](gui::CommandArgs args) {
        if (!args.empty() && args[0].str() == top_) on_destroyed();
        return Obj();
      },
      "step_window_destroyed"));
  destroy_binding_ = commands_.back().name();
  // Tk replaces %W with the path of the widget being destroyed, which the command compares with
  // top_. The binding is built as a list so that the command name and the path stay separate
  // words.
  tk_.call("bind", top_, "<Destroy>", Obj::list({destroy_binding_, "%W"}));
}

void StepWindow::pack_table_above(const std::string& table_frame, int padx,
                                  const std::vector<std::pair<std::string, gui::Obj>>& below) {
  // With side "bottom" each widget lands above the one packed before it, so the list is walked
  // backwards: for {label, frame, button} the button goes first and ends up lowest.
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    tk_.call("pack", it->first, "-side", "bottom", "-pady", it->second);
  }
  tk_.call("pack", table_frame, "-fill", "both", "-expand", 1, "-padx", padx);
}

std::string StepWindow::command(std::function<void()> fn, std::string_view prefix) {
  // The Command is stored in commands_ because its callback captures this: the two then end
  // together.
  commands_.push_back(tk_.create_command([this, fn = std::move(fn)] { run_handler(fn); }, prefix));
  return commands_.back().name();
}

// Handlers can nest, since one waiting in a dialog's event loop lets another start. If the window
// closes meanwhile, on_destroyed only sets closed_, and the outermost handler reports the closing
// when the count returns to 0.
void StepWindow::run_handler(const std::function<void()>& handler) {
  ++handlers_running_;
  // The count is lowered in a destructor so that a handler that throws also leaves it correct;
  // otherwise the window could never be swept.
  struct Leave {
    StepWindow* w;
    ~Leave() {
      if (--w->handlers_running_ == 0 && w->closed_) w->owner_.window_closed();
    }
  } leave{this};
  handler();
}

void StepWindow::on_destroyed() {
  if (closed_) return;
  closed_ = true;
  if (handlers_running_ == 0) owner_.window_closed();
}

// Tk reports the selection as item ids, which are turned into row positions and sorted. No
// selection gives an empty vector.
std::vector<int> StepWindow::selected_positions(const std::string& tree) {
  std::vector<int> rows;
  for (const std::string& item : tk_.call(tree, "selection").to_strings()) {
    rows.push_back(static_cast<int>(tk_.call(tree, "index", item).to_int()));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Rows are appended in feature order, so a position from selected_positions is also an index into
// features. The number shown is one higher: features[0] is displayed as 1.
void StepWindow::fill_table(const std::string& tree, const std::vector<geo::KmlFeature>& features) {
  for (size_t i = 0; i < features.size(); ++i) {
    const geo::KmlFeature& f = features[i];
    tk_.call(tree, "insert", "", "end", "-values",
             Obj::list({Obj(static_cast<long long>(i + 1)), Obj(f.name), Obj(geo::kind_name(f.geometry.kind))}));
  }
}

void StepWindow::write_log(const std::string& line) { app_.write_log(line); }

// ---------------------------------------------------------------------------
// StepWindows

StepWindows::StepWindows(Ridgecraft& app) : app_(app), tk_(app.tk()) {
  create_font(tk_, step_fonts::HEADING_14, 14);
  create_font(tk_, step_fonts::HEADING_13, 13);
  style::define_fill_button(tk_, "Step1Continue.TButton", style::ACCENT, style::ACCENT_HOVER, "white");
  // Must follow define_fill_button, which sets the style's font to FONT_DEFAULT.
  tk_.call("ttk::style", "configure", "Step1Continue.TButton", "-font", step_fonts::HEADING_13);
}

StepWindows::~StepWindows() {
  // The pending timer's callback captures this, so it is cancelled before the object goes.
  tk_.cancel_after(sweep_timer_);
  windows_.clear();
}

void StepWindows::open_step1(std::string kml_path, std::vector<geo::KmlFeature> features) {
  windows_.push_back(std::make_unique<Step1Window>(app_, *this, "." + tk_.unique_name("step1_window"),
                                                   std::move(kml_path), std::move(features)));
}

void StepWindows::open_step2(std::string timemask, std::string kml_path, std::vector<geo::KmlFeature> features) {
  windows_.push_back(std::make_unique<Step2Window>(app_, *this, "." + tk_.unique_name("step2_window"),
                                                   std::move(timemask), std::move(kml_path), std::move(features)));
}

std::vector<std::string> StepWindows::open_windows() const {
  std::vector<std::string> out;
  for (const auto& w : windows_) {
    // A closed window can still be in the list until the next sweep, so it is skipped here.
    if (!w->closed()) out.push_back(w->top());
  }
  return out;
}

void StepWindows::window_closed() {
  // Dropped from the event loop, never from inside the window's own code.
  if (sweep_scheduled_) return;
  // One pending sweep serves several closings, because it examines the whole list.
  sweep_scheduled_ = true;
  sweep_timer_ = tk_.after(0, [this] { sweep(); });
}

// The flag is cleared first so that later closings can schedule again. A closed window with a
// running handler is kept; its run_handler asks for another sweep when the last handler ends.
void StepWindows::sweep() {
  sweep_scheduled_ = false;
  windows_.remove_if([](const std::unique_ptr<StepWindow>& w) { return w->closed() && !w->in_handler(); });
}

// The BuildUi pointer handed on has no owner behind it, so releasing it never deletes the main
// window's object.
void StepWindows::launch(input::LaunchRequest request) {
  // Builds reach the user through the main window's BuildUi, which lives as
  // long as the window (the process ends with it).
  std::shared_ptr<pipeline::BuildUi> ui(std::shared_ptr<void>(), &app_.build_ui());
  // The finish callback holds its own share of the counter, so it stays valid even if this object
  // is gone. The count is raised before the launch because a quick worker could otherwise lower it
  // first.
  auto running = running_;
  running->fetch_add(1);
  const input::LaunchResult result = input::launch_build(
      std::move(request), [this](const std::string& line) { app_.write_log(line); }, std::move(ui),
      [this](bool busy) {
        if (busy) {
          app_.set_busy_cursor();
        } else {
          app_.reset_cursor();
        }
      },
      inspect_, [running] { running->fetch_sub(1); });
  // No worker will lower the count after a failed start, so it is taken back here. launch_build
  // must not call the finish callback in this case, or the count would drop twice.
  if (!result.started) {
    running->fetch_sub(1);
    if (result.alert) show_alert(tk_, ".", *result.alert);
  }
}

}  // namespace rc::app
