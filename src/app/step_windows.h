// The step windows of the main window: step 1's and step 2's selection
// windows, and the builds that step 2 starts.
//
// Each press of a step button opens a new, independent selection window; any
// number of them may be open at once, and builds may run meanwhile. The main
// window owns one StepWindows, which owns every open selection window and
// forgets it once its toplevel is gone (never while one of its handlers is
// still running, since a handler may wait in a modal dialog's event loop).
//
// GUI thread only, except the running-build count.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo/feature.h"
#include "gui/tcl.h"
#include "input/messages.h"
#include "input/step2.h"
#include "pipeline/build_params.h"

namespace rc::app {

class Ridgecraft;
class StepWindows;

// Fonts of the selection windows (created once per interpreter).
namespace step_fonts {
inline constexpr const char* HEADING_14 = "RcStepHeading14";  // bold, 14 px
inline constexpr const char* HEADING_13 = "RcStepHeading13";  // bold, 13 px (also bold buttons)
}  // namespace step_fonts

// Shows an input step's message box with the given parent window.
void show_alert(gui::Interp& tk, const std::string& parent, const input::Alert& alert);

// One selection window: a toplevel of its own, owned by StepWindows.
class StepWindow {
 public:
  StepWindow(Ridgecraft& app, StepWindows& owner, std::string top);
  virtual ~StepWindow();
  StepWindow(const StepWindow&) = delete;
  StepWindow& operator=(const StepWindow&) = delete;

  const std::string& top() const { return top_; }
  bool closed() const { return closed_; }
  bool in_handler() const { return handlers_running_ > 0; }

 protected:
  // Runs a handler of the window; the window object outlives it even when
  // the handler closes the window.
  void run_handler(const std::function<void()>& handler);
  // Makes the toplevel (title, always on top, no grab) and watches for its
  // end. It takes the designed size where the screen's usable area holds it,
  // and otherwise as much as the area holds (gui::fitting_geometry): the
  // window lays out its parts so that its table gives up the room.
  void make_toplevel(const char* window_class, const std::string& title, int width, int height);
  // Packs the table's frame to fill the window across (with padx at either
  // side) between the parts packed above it and `below`: widgets listed top
  // to bottom, each with its space above and below (pady). The parts below
  // are packed from the bottom edge up before the table, so that a window
  // shorter than its content (a small screen) takes the room from the table
  // and never hides the window's button.
  void pack_table_above(const std::string& table_frame, int padx,
                        const std::vector<std::pair<std::string, gui::Obj>>& below);
  // A Tcl command that runs fn as a handler of this window; its name.
  std::string command(std::function<void()> fn, std::string_view prefix);
  // The selected rows of a table, as positions from 0 in table order.
  std::vector<int> selected_positions(const std::string& tree);
  // Fills a feature table: (number from 1, name, geometry kind) per feature.
  void fill_table(const std::string& tree, const std::vector<geo::KmlFeature>& features);
  void write_log(const std::string& line);

  Ridgecraft& app_;
  StepWindows& owner_;
  gui::Interp& tk_;
  const std::string top_;

 private:
  void on_destroyed();

  std::vector<gui::Command> commands_;
  std::string destroy_binding_;
  bool closed_ = false;
  int handlers_running_ = 0;
};

class StepWindows {
 public:
  explicit StepWindows(Ridgecraft& app);
  ~StepWindows();
  StepWindows(const StepWindows&) = delete;
  StepWindows& operator=(const StepWindows&) = delete;

  // Opens a selection window for features read from kml_path.
  void open_step1(std::string kml_path, std::vector<geo::KmlFeature> features);
  void open_step2(std::string timemask, std::string kml_path, std::vector<geo::KmlFeature> features);

  // Step 2's launch once its window has closed: the project folder, the
  // record, the busy cursor and the worker thread. A failed launch is logged
  // ("LỖI ...") and shown in the error box "Lỗi", with the cursor restored.
  void launch(input::LaunchRequest request);

  // The toplevels of the open selection windows, oldest first.
  std::vector<std::string> open_windows() const;
  // Builds started here whose worker thread has not yet returned.
  int running_builds() const { return running_->load(); }
  // Sees every build record just before its worker starts (for tests).
  void set_launch_inspector(std::function<void(const pipeline::BuildParams&)> inspect) {
    inspect_ = std::move(inspect);
  }

  // Called by a window whose toplevel is gone: it is dropped as soon as none
  // of its handlers runs.
  void window_closed();

 private:
  void sweep();

  Ridgecraft& app_;
  gui::Interp& tk_;
  std::list<std::unique_ptr<StepWindow>> windows_;
  std::uint64_t sweep_timer_ = 0;
  bool sweep_scheduled_ = false;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
  std::function<void(const pipeline::BuildParams&)> inspect_;
};

}  // namespace rc::app
