// Helpers for tests that drive the real Tk window (under Xvfb): running the
// event loop until something happens, answering message boxes from timer
// callbacks, a watchdog that fails a test whose modal window stays open, and
// screenshots.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/tcl.h"

namespace rc::test {

using namespace std::chrono_literals;

// Runs the event loop until pred() holds or timeout passes; returns pred().
bool pump_until(gui::Interp& tk, const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s);
// Runs the event loop for the given time.
void pump_for(gui::Interp& tk, std::chrono::milliseconds duration);

// Every toplevel window below "." (not "." itself), in creation order.
std::vector<std::string> toplevels(gui::Interp& tk);

// Runs the event loop until the windows have stopped moving: no widget's
// place, size or mapped state changed for `quiet` (the window manager placing
// or maximising a window, geometry managers laying out its children, all
// happen a little after a window is mapped, later on a loaded machine).
// Returns false when they were still moving after `timeout`. Check what a
// window looks like after this, not after a fixed pause.
bool settle(gui::Interp& tk, std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds timeout = 10s);

// Gives the keyboard focus to `widget` and runs the event loop until the
// application holds it there. Tk drops a generated key event while the
// application does not hold the focus (the window manager may hand it to a
// newer window for a moment): call this before each `event generate` of a key.
bool focus_and_wait(gui::Interp& tk, const std::string& widget, std::chrono::milliseconds timeout = 10s);

// A sequence of steps run from timer callbacks, so that they also run while
// the code under test waits inside a modal window's event loop. Each step is
// retried every 10 ms until it returns true; then the next one starts.
class Steps {
 public:
  Steps(gui::Interp& tk, std::vector<std::function<bool()>> steps);
  ~Steps();
  bool done() const { return next_ >= steps_.size(); }

 private:
  void poll();
  gui::Interp& tk_;
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  std::uint64_t timer_ = 0;
};

// What a Tk message box showed.
struct BoxSeen {
  std::string title;
  std::string message;
  std::string icon;     // "info", "warning", "error" or "question"
  std::string buttons;  // the button names, separated by blanks ("yes no")
  std::vector<std::string> buttons_in_order;
};

// The message box open now, if any (its path).
std::optional<std::string> open_message_box(gui::Interp& tk);
// Reads an open message box.
BoxSeen read_message_box(gui::Interp& tk, const std::string& path);

// Answers message boxes as they appear: each time one is open, it is read
// into seen() and its button `answer` is pressed. Runs from timer callbacks,
// so it works while the code under test waits inside the box.
class BoxAnswerer {
 public:
  BoxAnswerer(gui::Interp& tk, std::vector<std::string> answers, std::string default_answer = "ok");
  ~BoxAnswerer();
  const std::vector<BoxSeen>& seen() const { return seen_; }

 private:
  void poll();
  gui::Interp& tk_;
  std::vector<std::string> answers_;
  std::string default_answer_;
  std::vector<BoxSeen> seen_;
  std::uint64_t timer_ = 0;
  bool stopped_ = false;
};

// What Tk's own file dialog (the one Tk draws on X11) showed.
struct FileDialogSeen {
  std::string title;
  // The file types as the program passed them, in order: label and its
  // patterns joined by blanks ({"KML", "*.kml"}).
  std::vector<std::pair<std::string, std::string>> filetypes;
  std::string initial_filter;  // the type shown first, as the dialog shows it
};

// The file dialog open now, if any (its path).
std::optional<std::string> open_file_dialog(gui::Interp& tk);
FileDialogSeen read_file_dialog(gui::Interp& tk, const std::string& path);
// Types `file` into the dialog's name field and presses its open button.
void choose_in_file_dialog(gui::Interp& tk, const std::string& path, const std::filesystem::path& file);
// Presses the dialog's cancel button.
void cancel_file_dialog(gui::Interp& tk, const std::string& path);

// A step for Steps: once a file dialog is open, records what it showed in
// *seen (when given) and answers it with `file`, or cancels it when `file`
// is empty.
std::function<bool()> answer_file_dialog(gui::Interp& tk, std::filesystem::path file, FileDialogSeen* seen = nullptr);

// Fails the running test when it takes longer than `soft`: every toplevel
// other than "." is destroyed (a modal window waiting for an answer returns)
// and the failure is recorded. After `hard` the process ends with a message,
// for a GUI thread that is stuck outside the event loop.
class GuiWatchdog {
 public:
  explicit GuiWatchdog(gui::Interp& tk, std::chrono::seconds soft = 40s, std::chrono::seconds hard = 100s);
  ~GuiWatchdog();
  GuiWatchdog(const GuiWatchdog&) = delete;
  GuiWatchdog& operator=(const GuiWatchdog&) = delete;

 private:
  gui::Interp& tk_;
  std::uint64_t timer_ = 0;
  struct Hard;
  Hard* hard_;
};

// A task bar `height` pixels tall along the bottom of the screen, as a
// desktop's panel: a dock window that reserves its edge
// (_NET_WM_STRUT_PARTIAL), so that the window manager leaves the strip out
// of the work area it publishes (gui::usable_area). The constructor returns
// once the work area has shrunk (a failed test otherwise); the bar goes
// with the object.
class TaskBar {
 public:
  TaskBar(gui::Interp& tk, int height);
  ~TaskBar();
  TaskBar(const TaskBar&) = delete;
  TaskBar& operator=(const TaskBar&) = delete;
  const std::string& window() const { return top_; }

 private:
  gui::Interp& tk_;
  std::string top_ = ".rc_test_task_bar";
};

// Saves the whole X screen as PNG with ImageMagick's import.
void screenshot(const std::filesystem::path& png);
// Raises `window` and saves the screen until `shows` finds it whole in the
// picture (the window manager may still be placing or drawing it), at most
// `tries` times. Returns whether it did.
bool screenshot_of(gui::Interp& tk, const std::string& window, const std::filesystem::path& png,
                   const std::function<bool()>& shows, int tries = 15);
// The colour ("#rrggbb") of one pixel of a saved screenshot.
std::string pixel_color(const std::filesystem::path& png, int x, int y);

// Screen points ((x, y), "#rrggbb") a picture of a window must show.
using PixelExpectations = std::vector<std::pair<std::pair<int, int>, std::string>>;
// Takes screenshot_of(window) until every expected pixel shows (the
// expectations are read afresh for each picture: the window manager may still
// move the window), then checks each pixel with a test expectation.
void expect_window_pixels(gui::Interp& tk, const std::string& window, const std::filesystem::path& png,
                          const std::function<PixelExpectations()>& expected);

}  // namespace rc::test
