// The main window with its step windows under test: fixture KMLs copied into
// a scratch folder (outputs go next to them), the step windows found on
// screen, rows clicked with the mouse, and prompts answered from timers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/input_dialog.h"
#include "app/smart_input_dialog.h"
#include "app/step2_window.h"
#include "app/step_windows.h"
#include "app_fixture.h"
#include "base/files.h"

namespace rc::app {

class StepTest : public AppTest {
 protected:
  ~StepTest() override {
    // A build still running would outlive the window it reports to.
    EXPECT_TRUE(test::pump_until(
        tk, [&] { return app.step_windows().running_builds() == 0; }, std::chrono::seconds(30)))
        << "a build was still running at the end of the test";
  }

  // A fixture of tests/data/app copied into the scratch folder `work`.
  std::filesystem::path copy_fixture(const std::string& name) {
    const auto to = work / name;
    std::filesystem::copy_file(test::data_path("app/" + name), to);
    return to;
  }

  // The toplevels of a window class, oldest first.
  std::vector<std::string> windows_of_class(const std::string& cls) {
    std::vector<std::string> out;
    for (const std::string& w : test::toplevels(tk)) {
      if (tk.call("winfo", "class", w).str() == cls) out.push_back(w);
    }
    return out;
  }
  std::optional<std::string> mapped_window_of_class(const std::string& cls) {
    for (const std::string& w : windows_of_class(cls)) {
      if (tk.call("winfo", "ismapped", w).to_bool()) return w;
    }
    return std::nullopt;
  }

  // The rows of a table: each row's values.
  std::vector<std::vector<std::string>> table_rows(const std::string& tree) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& item : tk.call(tree, "children", "").to_strings()) {
      out.push_back(tk.call(tree, "item", item, "-values").to_strings());
    }
    return out;
  }

  // Clicks row `index` (from 0) of a shown table, with Ctrl held when `ctrl`.
  void click_row(const std::string& tree, int index, bool ctrl = false) {
    const std::string item = tk.call(tree, "children", "").to_strings().at(static_cast<size_t>(index));
    tk.call(tree, "see", item);
    std::vector<std::string> box;
    // Rows have their final place once the table is on screen and laid out.
    ASSERT_TRUE(test::pump_until(tk,
                                 [&] {
                                   if (!tk.call("winfo", "viewable", tree).to_bool()) return false;
                                   tk.call("update", "idletasks");
                                   box = tk.call(tree, "bbox", item).to_strings();
                                   return box.size() == 4;
                                 }))
        << "row " << index << " is not shown";
    const int x = std::stoi(box[0]) + 20, y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    const int state = ctrl ? 4 : 0;  // ControlMask
    // Clicks far apart in time: two quick ones would make a double click.
    click_time_ += 10000;
    tk.call("event", "generate", tree, "<ButtonPress-1>", "-x", x, "-y", y, "-state", state, "-time", click_time_);
    tk.call("event", "generate", tree, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", state | 256, "-time",
            click_time_ + 50);
  }

  // Waits until the window is shown on screen, placed and laid out.
  void wait_mapped(const std::string& w) {
    ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call("winfo", "viewable", w).to_bool(); })) << w;
    ASSERT_TRUE(test::settle(tk)) << "the windows kept moving";
  }

  // A step for test::Steps: answers the spacing dialog once it is open.
  // `how` is "confirm" (the button), "enter", "cancel", "escape" or "close".
  std::function<bool()> answer_input_dialog(std::string text, std::string how, std::string* title = nullptr,
                                            std::string* prompt = nullptr) {
    return [this, text = std::move(text), how = std::move(how), title, prompt] {
      const auto w = mapped_window_of_class(InputDialog::kClass);
      if (!w) return false;
      if (title) *title = tk.call("wm", "title", *w).str();
      if (prompt) *prompt = tk.call(*w + InputDialog::kLabel, "cget", "-text").str();
      const std::string entry = *w + InputDialog::kEntry;
      tk.call(entry, "delete", 0, "end");
      tk.call(entry, "insert", 0, text);
      if (how == "confirm") tk.call(*w + InputDialog::kConfirm, "invoke");
      if (how == "cancel") tk.call(*w + InputDialog::kCancel, "invoke");
      if (how == "enter" || how == "escape") {
        // Tk drops a key while the application does not hold the focus: the
        // key goes once the entry has it, and again until the dialog closes.
        if (!test::focus_and_wait(tk, entry, std::chrono::milliseconds(500))) return false;
        tk.call("event", "generate", entry, how == "enter" ? "<Return>" : "<Escape>");
        return !tk.widget_exists(*w);
      }
      if (how == "close") tk.call("eval", tk.call("wm", "protocol", *w, "WM_DELETE_WINDOW"));
      return true;
    };
  }

  // A step for test::Steps: answers the shared prompt once it is open, with
  // `text` typed, or cancels it when text is empty. Records its prompt.
  std::function<bool()> answer_prompt(std::string text, std::vector<std::string>* prompts = nullptr,
                                      const std::function<void()>& while_open = {}) {
    return [this, text = std::move(text), prompts, while_open] {
      const auto w = mapped_window_of_class(SmartInputDialog::kClass);
      if (!w) return false;
      if (prompts) prompts->push_back(tk.call(*w + SmartInputDialog::kLabel, "cget", "-text").str());
      if (while_open) while_open();
      if (text.empty()) {
        tk.call(*w + SmartInputDialog::kCancel, "invoke");
      } else {
        tk.call(*w + SmartInputDialog::kCombo, "set", text);
        tk.call(*w + SmartInputDialog::kConfirm, "invoke");
      }
      return true;
    };
  }

  // The names of the entries of a folder, sorted.
  static std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.push_back(base::path_to_utf8(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }

  // Presses the step 2 button and picks `kml` in the file dialog (recording
  // what the dialog showed in *seen); returns the selection window once it
  // is on screen, or "" when none opened.
  std::string open_step2(const std::filesystem::path& kml, test::FileDialogSeen* seen = nullptr) {
    test::Steps steps(tk, {test::answer_file_dialog(tk, kml, seen)});
    tk.call(Ridgecraft::Widgets::btn_step2, "invoke");
    EXPECT_TRUE(steps.done()) << "no file dialog was shown";
    const auto wins = windows_of_class(Step2Window::kClass);
    if (wins.empty()) return "";
    wait_mapped(wins.back());
    return wins.back();
  }

  test::ScratchDir work;

 private:
  long long click_time_ = 1'000'000;
};

}  // namespace rc::app
