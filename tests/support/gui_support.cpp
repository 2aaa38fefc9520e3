/*
 * Drives a live Tk interface from within a test: it runs the event loop, finds and answers
 * dialogs, and checks what the screen shows. Steps, BoxAnswerer and the watchdog's soft limit hang
 * on Tk timers, so they advance only while something handles events, be it pump_until or a modal
 * dialog's own loop. Their callbacks hold pointers to their objects, whose destructors cancel the
 * timers. The one other thread belongs to the watchdog, which ends the process when the event loop
 * itself is stuck. Screenshots and pixel colours come from external image commands and pass
 * through a PNG file.
 */
#include "support/gui_support.h"

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "gui/window.h"
#include "support/test_support.h"

namespace rc::test {

// A condition that already holds returns true before any event is handled. At the deadline the
// condition gets one last look, so a change made by the final event still counts. A slow event
// handler can overrun the timeout, because the clock is read only between events.
bool pump_until(gui::Interp& tk, const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return pred();
    if (!tk.do_one_event(false)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

void pump_for(gui::Interp& tk, std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (!tk.do_one_event(false)) std::this_thread::sleep_for(2ms);
  }
}

namespace {
// Descends through every child, not only through toplevels, since a dialog can be the child of a
// frame or another dialog. A widget is a toplevel when Tk names it as its own toplevel. Parents
// come before their descendants, and the starting window itself is not added.
void collect_toplevels(gui::Interp& tk, const std::string& w, std::vector<std::string>& out) {
  for (const std::string& c : tk.call("winfo", "children", w).to_strings()) {
    if (tk.call("winfo", "toplevel", c).str() == c) out.push_back(c);
    collect_toplevels(tk, c, out);
  }
}
}  // namespace

std::vector<std::string> toplevels(gui::Interp& tk) {
  std::vector<std::string> out;
  if (tk.widget_exists(".")) collect_toplevels(tk, ".", out);
  return out;
}

namespace {
// Where every widget is, how big, and whether it is mapped, as one text.
void describe_layout(gui::Interp& tk, const std::string& w, std::string& out) {
  // One line per widget, for example ".f 200x30+5+5 105,85 m". The geometry of an inner widget is
  // relative to its parent, so the root coordinates are needed to notice that the whole window has
  // moved.
  out += w;
  out += ' ';
  out += tk.call("winfo", "geometry", w).str();
  out += ' ';
  out += tk.call("winfo", "rootx", w).str();
  out += ',';
  out += tk.call("winfo", "rooty", w).str();
  out += tk.call("winfo", "ismapped", w).to_bool() ? " m\n" : " u\n";
  for (const std::string& c : tk.call("winfo", "children", w).to_strings()) describe_layout(tk, c, out);
}

std::string layout(gui::Interp& tk) {
  std::string out;
  if (tk.widget_exists(".")) describe_layout(tk, ".", out);
  return out;
}
}  // namespace

// Compares the layout text about every 10 ms; each change restarts the quiet period. With quiet at
// 100 ms and a last change seen at 40 ms, it returns true at about 140 ms. Only geometry and
// mapping count, so a changed label of the same size goes unnoticed.
bool settle(gui::Interp& tk, std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  std::string last = layout(tk);
  auto unchanged_since = start;
  for (;;) {
    pump_for(tk, 10ms);
    // Tk puts off geometry work to idle time; running it here keeps the text from describing a
    // layout about to change.
    tk.call("update", "idletasks");
    const auto now = std::chrono::steady_clock::now();
    std::string current = layout(tk);
    if (current != last) {
      last = std::move(current);
      unchanged_since = now;
    } else if (now - unchanged_since >= quiet) {
      return true;
    }
    if (now - start >= timeout) return false;
  }
}

// Asks for the focus again after each 200 ms without success. The last inner wait is not
// shortened, so the call can outlast its timeout by about that much.
bool focus_and_wait(gui::Interp& tk, const std::string& widget, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    tk.call("focus", "-force", widget);
    // `focus` names the focus window only while the application holds the
    // keyboard focus.
    if (pump_until(tk, [&] { return tk.call("focus").str() == widget; }, 200ms)) return true;
  }
  return false;
}

std::optional<std::string> open_message_box(gui::Interp& tk) {
  for (const std::string& w : toplevels(tk)) {
    // The box is a child of its parent window, so only the end of its path is fixed. Tk builds it
    // withdrawn, and the mapped test skips it until it is shown.
    if (w.ends_with("__tk__messagebox") && tk.call("winfo", "ismapped", w).to_bool()) return w;
  }
  return std::nullopt;
}

BoxSeen read_message_box(gui::Interp& tk, const std::string& w) {
  BoxSeen b;
  b.title = tk.call("wm", "title", w).str();
  b.message = tk.call(w + ".msg", "cget", "-text").str();
  const std::string image = tk.call(w + ".bitmap", "cget", "-image").str();
  if (image.find("information") != std::string::npos) b.icon = "info";
  if (image.find("warning") != std::string::npos) b.icon = "warning";
  if (image.find("error") != std::string::npos) b.icon = "error";
  if (image.find("question") != std::string::npos) b.icon = "question";
  // The buttons in the order the box shows them (grid columns of its row).
  std::vector<std::pair<long long, std::string>> found;
  for (const char* name : {"ok", "yes", "no", "cancel", "abort", "retry", "ignore"}) {
    if (!tk.widget_exists(w + "." + name)) continue;
    const auto info = tk.call("grid", "info", w + "." + name).to_strings();
    long long column = 0;
    // The grid information is a flat list of options and values, such as "-column 1 -row 0", hence
    // the step of two.
    for (size_t i = 0; i + 1 < info.size(); i += 2) {
      if (info[i] == "-column") column = std::stoll(info[i + 1]);
    }
    found.emplace_back(column, name);
  }
  // Pairs sort by column first: (1, "no") and (0, "yes") give "yes no", whatever order the names
  // were probed in.
  std::sort(found.begin(), found.end());
  for (const auto& [column, name] : found) {
    b.buttons_in_order.push_back(name);
    b.buttons += (b.buttons.empty() ? "" : " ") + name;
  }
  return b;
}

Steps::Steps(gui::Interp& tk, std::vector<std::function<bool()>> steps) : tk_(tk), steps_(std::move(steps)) {
  // Even with a delay of 0 the first step waits for the event loop, so a test can create the steps
  // and then open the modal dialog they answer.
  timer_ = tk_.after(0, [this] { poll(); });
}

Steps::~Steps() { tk_.cancel_after(timer_); }

void Steps::poll() {
  while (next_ < steps_.size() && steps_[next_]()) ++next_;
  // Steps that succeed run on in the same call; one that returns false is tried again after 10 ms.
  // The timer is set only after the steps return, so a step that handles events itself is not
  // entered twice.
  if (next_ < steps_.size()) timer_ = tk_.after(10, [this] { poll(); });
}

BoxAnswerer::BoxAnswerer(gui::Interp& tk, std::vector<std::string> answers, std::string default_answer)
    : tk_(tk), answers_(std::move(answers)), default_answer_(std::move(default_answer)) {
  timer_ = tk_.after(20, [this] { poll(); });
}

BoxAnswerer::~BoxAnswerer() {
  stopped_ = true;
  tk_.cancel_after(timer_);
}

void BoxAnswerer::poll() {
  if (stopped_) return;
  if (auto w = open_message_box(tk_)) {
    seen_.push_back(read_message_box(tk_, *w));
    const size_t i = seen_.size() - 1;
    // Answers go by the order of the boxes seen: with two answers, the third box gets the default.
    // An answer is the last part of a button's path, such as "yes", and must name a button that
    // box has.
    const std::string answer = i < answers_.size() ? answers_[i] : default_answer_;
    tk_.call(*w + "." + answer, "invoke");
  }
  timer_ = tk_.after(20, [this] { poll(); });
}

std::optional<std::string> open_file_dialog(gui::Interp& tk) {
  for (const std::string& w : toplevels(tk)) {
    // Tk withdraws this dialog after use and keeps it for the next time, so existing is not
    // enough: it must also be mapped.
    if (tk.call("winfo", "class", w).str() == "TkFDialog" && tk.call("winfo", "ismapped", w).to_bool()) return w;
  }
  return std::nullopt;
}

FileDialogSeen read_file_dialog(gui::Interp& tk, const std::string& path) {
  FileDialogSeen seen;
  seen.title = tk.call("wm", "title", path).str();
  // Tk keeps the types it was given in the dialog's state array.
  const std::string state = "::tk::dialog::file::" + tk.call("winfo", "name", path).str();
  // Each type is a list of a name and a nested list of patterns: {Text {.txt .TXT}} becomes the
  // pair "Text" and ".txt .TXT".
  for (const gui::Obj& type : tk.call("set", state + "(origfiletypes)").to_list()) {
    const std::vector<std::string> parts = type.to_strings();
    std::string patterns;
    if (parts.size() > 1) {
      for (const std::string& p : gui::Obj(parts[1]).to_strings()) patterns += (patterns.empty() ? "" : " ") + p;
    }
    seen.filetypes.emplace_back(parts.empty() ? "" : parts[0], patterns);
  }
  seen.initial_filter = tk.call(path + ".contents.f2.menu", "cget", "-text").str();
  return seen;
}

void choose_in_file_dialog(gui::Interp& tk, const std::string& path, const std::filesystem::path& file) {
  const std::string entry = path + ".contents.f2.ent";
  // The entry may already hold a suggested name, which would otherwise be joined to the inserted
  // path.
  tk.call(entry, "delete", 0, "end");
  tk.call(entry, "insert", 0, file.string());
  tk.call(path + ".contents.f2.ok", "invoke");
}

void cancel_file_dialog(gui::Interp& tk, const std::string& path) {
  tk.call(path + ".contents.f2.cancel", "invoke");
}

// Makes a step for Steps: it returns false until a dialog is open, then reads it before closing
// it. An empty path cancels. The interpreter and a non-null `seen` must outlive the step.
std::function<bool()> answer_file_dialog(gui::Interp& tk, std::filesystem::path file, FileDialogSeen* seen) {
  return [&tk, file = std::move(file), seen] {
    const auto dialog = open_file_dialog(tk);
    if (!dialog) return false;
    if (seen) *seen = read_file_dialog(tk, *dialog);
    if (file.empty()) {
      cancel_file_dialog(tk, *dialog);
    } else {
      choose_in_file_dialog(tk, *dialog, file);
    }
    return true;
  };
}

// State shared with the watchdog's thread; `done` is read and written under `mu`.
struct GuiWatchdog::Hard {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

GuiWatchdog::GuiWatchdog(gui::Interp& tk, std::chrono::seconds soft, std::chrono::seconds hard)
    : tk_(tk), hard_(new Hard) {
  timer_ = tk_.after(static_cast<int>(std::chrono::milliseconds(soft).count()), [this] {
    ADD_FAILURE() << "GUI watchdog: the test did not finish in time; closing its open windows";
    for (const std::string& w : toplevels(tk_)) {
      // A window that cannot be destroyed must not keep the rest open.
      try {
        tk_.call("destroy", w);
      } catch (const gui::TclError&) {
      }
    }
  });
  hard_->thread = std::thread([h = hard_, hard] {
    std::unique_lock lock(h->mu);
    // The predicate covers both a wake-up without cause and a `done` set before the wait began.
    if (!h->cv.wait_for(lock, hard, [h] { return h->done; })) {
      std::fprintf(stderr, "GUI watchdog: the GUI thread is stuck; ending the test process\n");
      std::fflush(stderr);
      // Ends at once, without exit handlers or static destructors, which could block on the stuck
      // thread.
      _exit(3);
    }
  });
}

GuiWatchdog::~GuiWatchdog() {
  tk_.cancel_after(timer_);
  {
    std::lock_guard lock(hard_->mu);
    hard_->done = true;
  }
  hard_->cv.notify_all();
  // The thread still uses the shared state until it returns, so the join must come before the
  // delete.
  hard_->thread.join();
  delete hard_;
}

void screenshot(const std::filesystem::path& png) {
  const CommandResult r = run_command({"import", "-window", "root", png.string()});
  if (r.exit_code != 0) throw std::runtime_error("import failed: " + r.err);
}

}  // namespace rc::test

namespace rc::test {

TaskBar::TaskBar(gui::Interp& tk, int height) : tk_(tk) {
  const int sw = static_cast<int>(tk_.call("winfo", "screenwidth", ".").to_int());
  const int sh = static_cast<int>(tk_.call("winfo", "screenheight", ".").to_int());
  tk_.call("toplevel", top_, "-background", "#203040");
  tk_.call("wm", "attributes", top_, "-type", "dock");
  // On a 1280x800 screen a height of 40 gives "1280x40+0+760", a full-width strip at the bottom
  // edge.
  tk_.call("wm", "geometry", top_,
           std::to_string(sw) + "x" + std::to_string(height) + "+0+" + std::to_string(sh - height));
  EXPECT_TRUE(pump_until(tk_, [&] { return tk_.call("winfo", "ismapped", top_).to_bool(); }));
  // The strut goes on the window the manager manages: Tk's wrapper, the
  // parent of the toplevel's own window.
  Display* display = Tk_Display(tk_.main_window());
  // Tk prints the window id in hexadecimal with a 0x prefix; base 0 lets the prefix decide.
  const Window inner = std::stoul(tk_.call("winfo", "id", top_).str(), nullptr, 0);
  Window root = 0, wrapper = 0, *children = nullptr;
  unsigned int count = 0;
  const Status queried = XQueryTree(display, inner, &root, &wrapper, &children, &count);
  if (children) XFree(children);
  if (!queried) {
    ADD_FAILURE() << "the task bar's window has no parent";
    return;
  }
  // left, right, top, bottom, then the start and end of each edge's strip.
  const long partial[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, sw - 1};
  // Xlib takes format 32 data as an array of long, even where long has 64 bits. The end of the
  // bottom strip is inclusive, hence sw - 1.
  XChangeProperty(display, wrapper, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
  XChangeProperty(display, wrapper, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 4);
  XFlush(display);
  EXPECT_TRUE(pump_until(tk_, [&] {
    const gui::ScreenArea a = gui::usable_area(tk_);
    return a.y + a.height <= sh - height;
  })) << "the window manager did not reserve the task bar's strip";
}

TaskBar::~TaskBar() {
  try {
    if (tk_.widget_exists(top_)) tk_.call("destroy", top_);
  } catch (const gui::TclError&) {
  }
}

bool screenshot_of(gui::Interp& tk, const std::string& window, const std::filesystem::path& png,
                   const std::function<bool()>& shows, int tries) {
  // Each try raises the window again, since the picture is of the whole screen and another window
  // could cover it. `shows` judges the file just written, and the last picture stays on disk after
  // a failure.
  for (int i = 0; i < tries; ++i) {
    tk.call("raise", window);
    pump_for(tk, std::chrono::milliseconds(i == 0 ? 300 : 200));
    screenshot(png);
    if (shows()) return true;
  }
  return false;
}

std::string pixel_color(const std::filesystem::path& png, int x, int y) {
  const CommandResult r = run_command({"convert", png.string(), "-crop",
                                       "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                                       "-format", "#%[hex:p{0,0}]", "info:-"});
  if (r.exit_code != 0) throw std::runtime_error("convert failed: " + r.err);
  // Keeps "#" and six digits, dropping an alpha channel if one follows. The result is lower case,
  // so expected colours must be too.
  std::string c = r.out.substr(0, 7);
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c;
}

void expect_window_pixels(gui::Interp& tk, const std::string& window, const std::filesystem::path& png,
                          const std::function<PixelExpectations()>& expected) {
  auto all_match = [&] {
    // The expectations are asked for anew on each try, because the window may have moved since the
    // last one.
    for (const auto& [at, color] : expected()) {
      if (pixel_color(png, at.first, at.second) != color) return false;
    }
    return true;
  };
  EXPECT_TRUE(screenshot_of(tk, window, png, all_match));
  // Checks the last picture pixel by pixel, so that a failure names the point and both colours.
  for (const auto& [at, color] : expected()) {
    EXPECT_EQ(pixel_color(png, at.first, at.second), color) << at.first << "," << at.second;
  }
}

}  // namespace rc::test
