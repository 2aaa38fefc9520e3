// Ridgecraft: the program's main window (Tk's root window "."), one instance
// for the whole run.
//
// It owns the Tcl interpreter, the widgets, the log channel (log_queue and
// its polling, the log view) and the result table. Background work reports
// through log_queue only; everything else a build needs from the window goes
// through build_ui(), which hands each request to the GUI thread. The window
// holds no project or build data.
//
// All methods run on the GUI thread, except log_queue() and build_ui(),
// which any thread may use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "base/http.h"
#include "base/log_queue.h"
#include "gui/tcl.h"
#include "pipeline/build_ui.h"

namespace rc::app {

class AppBuildUi;
class StepWindows;

class Ridgecraft {
 public:
  static constexpr std::string_view CURRENT_VERSION = settings::CURRENT_VERSION;
  static constexpr std::string_view VERSION_URL = settings::VERSION_URL;
  static constexpr std::string_view DOWNLOAD_PAGE = settings::DOWNLOAD_PAGE;

  struct Options {
    // The folder of the icon file; the system's temporary folder by default.
    std::filesystem::path temp_dir;
  };

  // Widget paths. The step buttons sit in fixed-size frames (ttk has no
  // pixel size for a button); the paths below are the buttons themselves.
  struct Widgets {
    static constexpr const char* sidebar_frame = ".sidebar_frame";
    static constexpr const char* logo_label = ".sidebar_frame.logo_label";
    static constexpr const char* btn_step1 = ".sidebar_frame.step1_box.btn_step1";
    static constexpr const char* btn_step2 = ".sidebar_frame.step2_box.btn_step2";
    static constexpr const char* help_label = ".sidebar_frame.help_label";
    static constexpr const char* link_label = ".sidebar_frame.link_label";
    static constexpr const char* system_frame = ".sidebar_frame.system_frame";
    static constexpr const char* update_label = ".sidebar_frame.system_frame.update_label";
    static constexpr const char* contact_frame = ".sidebar_frame.system_frame.contact_frame";
    static constexpr const char* guide_label = ".sidebar_frame.system_frame.contact_frame.guide_label";
    static constexpr const char* contact_title = ".sidebar_frame.system_frame.contact_frame.contact_title";
    static constexpr const char* email_label = ".sidebar_frame.system_frame.contact_frame.email_label";
    static constexpr const char* phone_label = ".sidebar_frame.system_frame.contact_frame.phone_label";
    static constexpr const char* brand_label = ".sidebar_frame.brand_label";
    static constexpr const char* paned_window = ".paned_window";
    static constexpr const char* pane_top = ".paned_window.pane_top";
    static constexpr const char* pane_bottom = ".paned_window.pane_bottom";
    static constexpr const char* tree = ".paned_window.pane_top.tree";
    static constexpr const char* log_textbox = ".paned_window.pane_bottom.log_textbox";
  };

  // Builds the window (not yet shown: the event loop shows it), starts the
  // log polling, writes the icon file and logs the ready line. Throws when
  // Tk cannot start or a widget cannot be built.
  Ridgecraft();
  explicit Ridgecraft(Options options);
  ~Ridgecraft();
  Ridgecraft(const Ridgecraft&) = delete;
  Ridgecraft& operator=(const Ridgecraft&) = delete;

  // Runs the Tk event loop until the window is closed.
  void mainloop();
  gui::Interp& tk() { return *tk_; }

  // --- Log channel ---------------------------------------------------------
  // The queue of LogMessage items; put from any thread.
  base::LogQueue& log_queue() { return log_queue_; }
  // One polling pass: handles every pending item, then runs again 100 ms
  // later. A "done" or "error" item waits (with everything behind it) while
  // another modal window of the program is open.
  void check_queue();
  // Appends "> " + message as a log line.
  void write_log(const std::string& message);
  // Shows ">[status] " + message as the single status line at the end.
  void update_log(const std::string& message);

  // --- Update check --------------------------------------------------------
  // Fetches the version file, compares it with current_version and offers
  // the download page; reports through message boxes and log_queue.
  void check_for_updates(const std::string& version_url, const std::string& current_version,
                         const std::string& download_page);
  // Transfer settings of the update check (time-outs, size cap).
  void set_update_http_options(const base::HttpOptions& options) { http_options_ = options; }

  // --- Result table --------------------------------------------------------
  // Builds the result table and its scroll bar into parent_frame.
  void setup_treeview(const std::string& parent_frame);
  const std::string& tree() const { return tree_; }
  const std::string& log_textbox() const { return log_textbox_; }
  void clear_table();
  void append_table_row(const pipeline::TableRow& row);

  // --- Steps -----------------------------------------------------------------
  void step1_grid_gen();
  void step2_build_3d();
  // The open selection windows of both steps and the builds they started.
  StepWindows& step_windows();

  // --- Busy cursor -----------------------------------------------------------
  void set_busy_cursor();
  void reset_cursor();

  // The BuildUi through which builds (on their own threads) talk to the user.
  pipeline::BuildUi& build_ui();

  // --- Links -----------------------------------------------------------------
  // Opens url in the browser or mail program; throws when that cannot be
  // started. Tests replace the opener.
  void open_link(const std::string& url);
  void set_url_opener(std::function<void(const std::string&)> opener) { url_opener_ = std::move(opener); }

  // The sizes of the images set as the window icon from the icon file
  // (empty until the deferred icon call has run, or when it failed).
  const std::vector<int>& window_icon_sizes() const { return window_icon_sizes_; }

  // The text a sidebar label shows for a given text: characters that no
  // installed font can draw are replaced by a near sign, or left out.
  static std::string displayable(std::string_view text);

 private:
  void setup_styles();
  void build_sidebar();
  void build_work_area();
  void icon_block();
  void set_app_icon();
  void set_icon_from_file(const std::filesystem::path& path);
  gui::Command bind_click(const char* widget, std::function<void()> action);

  Options options_;
  std::unique_ptr<gui::Interp> tk_;
  base::LogQueue log_queue_;
  std::string tree_;
  std::string log_textbox_;
  std::string icon_photo_;
  std::vector<std::string> photos_;
  std::vector<int> window_icon_sizes_;
  std::vector<gui::Command> commands_;
  std::uint64_t queue_timer_ = 0;
  bool in_queue_pass_ = false;
  base::HttpOptions http_options_;
  std::function<void(const std::string&)> url_opener_;
  std::unique_ptr<AppBuildUi> build_ui_;
  std::unique_ptr<StepWindows> step_windows_;  // made on first use
};

}  // namespace rc::app
