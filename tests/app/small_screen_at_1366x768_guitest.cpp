// The program's windows on a common laptop screen, 1366 x 768 pixels, most
// with a task bar of 40 pixels along its bottom edge: every window keeps its
// button on screen, above the task bar, where the user can press it. The
// pictures are kept in the build folder to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/input_dialog.h"
#include "app/road_params_dialog.h"
#include "app/row_planting_dialog.h"
#include "app/smart_input_dialog.h"
#include "app/step1_window.h"
#include "app/step2_window.h"
#include "app/terrace_dialogs.h"
#include "gui/window.h"
#include "step_fixture.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using W = Ridgecraft::Widgets;

constexpr int kTaskBar = 40;

// Where a widget stands on the screen.
struct Place {
  int left = 0, top = 0, right = 0, bottom = 0;
  int height() const { return bottom - top; }
};

class SmallScreenTest : public StepTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(tk.call("winfo", "screenwidth", ".").to_int(), 1366);
    ASSERT_EQ(tk.call("winfo", "screenheight", ".").to_int(), 768);
    show_window();
  }

  Place place(const std::string& w) {
    tk.call("update", "idletasks");
    const int x = static_cast<int>(tk.call("winfo", "rootx", w).to_int());
    const int y = static_cast<int>(tk.call("winfo", "rooty", w).to_int());
    return {x, y, x + static_cast<int>(tk.call("winfo", "width", w).to_int()),
            y + static_cast<int>(tk.call("winfo", "height", w).to_int())};
  }

  // Presses a step button and picks the fixture KML; returns the new
  // selection window once it is on screen. *asked gets the geometry the
  // program set for it: what the window asks of the window manager, which
  // may move or shrink it before it shows (openbox does, so the picture
  // alone could not tell).
  std::string open_step(const char* step_button, const char* window_class, std::string* asked = nullptr) {
    const fs::path kml = work / "parcels.kml";
    if (!fs::exists(kml)) copy_fixture("parcels.kml");
    test::Steps steps(tk, {test::answer_file_dialog(tk, kml)});
    tk.call("rename", "::wm", "::rc_test_wm");
    tk.call("proc", "::wm", "args", kRecordGeometry);
    tk.call(step_button, "invoke");
    tk.call("rename", "::wm", "");
    tk.call("rename", "::rc_test_wm", "::wm");
    EXPECT_TRUE(steps.done()) << "no file dialog was shown";
    const auto wins = windows_of_class(window_class);
    if (wins.empty()) return "";
    if (asked) {
      const std::string var = "::rc_test_geometry(" + wins.back() + ")";
      *asked = tk.call("info", "exists", var).to_bool() ? tk.get_var(var).str() : "";
    }
    wait_mapped(wins.back());
    return wins.back();
  }

  // Tk's own wm command, renamed while a window is opened, behind a
  // procedure that records each geometry set.
  static constexpr const char* kRecordGeometry = R"(
    if {[lindex $args 0] eq "geometry" && [llength $args] == 3} {
      set ::rc_test_geometry([lindex $args 1]) [lindex $args 2]
    }
    uplevel 1 [list ::rc_test_wm {*}$args])";

  // The button stands whole inside the window and inside the usable area
  // (the screen above the task bar), and a picture of the screen shows it
  // in its own colour at two opposite corners.
  void expect_on_screen(const std::string& window, const std::string& button, const std::string& colour,
                        const fs::path& png) {
    ASSERT_TRUE(test::settle(tk)) << "the windows kept moving";
    const gui::ScreenArea area = gui::usable_area(tk);
    const Place b = place(button);
    const Place w = place(window);
    EXPECT_TRUE(tk.call("winfo", "ismapped", button).to_bool()) << button;
    EXPECT_GE(b.height(), 20) << button << " is squeezed";
    EXPECT_LE(b.bottom, w.bottom) << button << " reaches below its window";
    EXPECT_GE(b.top, area.y) << button;
    EXPECT_LE(b.bottom, area.y + area.height) << button << " reaches below the usable area";
    EXPECT_GE(b.left, area.x) << button;
    EXPECT_LE(b.right, area.x + area.width) << button;
    const auto shows = [&] {
      const Place p = place(button);
      return test::pixel_color(png, p.left + 4, p.top + 4) == colour &&
             test::pixel_color(png, p.right - 5, p.bottom - 5) == colour;
    };
    EXPECT_TRUE(test::screenshot_of(tk, window, png, shows)) << button << " does not show on screen";
  }

  // Runs `open`, which returns once its modal dialog has closed; while the
  // dialog of class `cls` is open, checks its button and closes it with
  // `close` (a button below the dialog, or "" for the window's close button).
  void check_dialog(const char* cls, const std::string& button, const std::string& colour, const fs::path& png,
                    const std::string& close, const std::function<void()>& open) {
    bool seen = false;
    test::Steps steps(tk, {[&] {
                        const auto w = mapped_window_of_class(cls);
                        if (!w) return false;
                        expect_on_screen(*w, *w + button, colour, png);
                        seen = true;
                        if (close.empty()) {
                          tk.call("eval", tk.call("wm", "protocol", *w, "WM_DELETE_WINDOW"));
                        } else {
                          tk.call(*w + close, "invoke");
                        }
                        return true;
                      }});
    open();
    EXPECT_TRUE(seen) << cls << " was not shown";
  }
};

TEST_F(SmallScreenTest, Step2WindowFitsAboveTheTaskBar) {
  test::TaskBar bar(tk, kTaskBar);
  std::string asked;
  const std::string win = open_step(W::btn_step2, Step2Window::kClass, &asked);
  ASSERT_FALSE(win.empty());
  // The window asks for no more than the screen above the task bar holds,
  // with room for its frame, at the top of it: a window manager that does
  // not move or shrink windows to fit the screen (many do not) shows it
  // whole.
  const gui::ScreenArea area = gui::usable_area(tk);
  EXPECT_EQ(area.height, 768 - kTaskBar);
  int w = 0, h = 0, x = 0, y = 0;
  ASSERT_EQ(std::sscanf(asked.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << asked;
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 768 - kTaskBar - gui::kFrameAllowanceY);
  EXPECT_EQ(x, (1366 - 700 - gui::kFrameAllowanceX) / 2);
  EXPECT_EQ(y, 0);
  expect_on_screen(win, win + Step2Window::kConfirm, "#1b5e20", "small_screen_step2_window.png");

  // The table shows its rows, and every mode is there.
  const std::string tree = win + Step2Window::kTree;
  const std::string first = tk.call(tree, "children", "").to_strings().at(0);
  EXPECT_EQ(tk.call(tree, "bbox", first).to_strings().size(), 4u) << "the table shows no row";
  for (int i = 0; i < 5; ++i) EXPECT_GE(place(win + Step2Window::mode_radio(i)).height(), 15) << i;
}

TEST_F(SmallScreenTest, Step2WindowFitsTheBareScreen) {
  const std::string win = open_step(W::btn_step2, Step2Window::kClass);
  ASSERT_FALSE(win.empty());
  expect_on_screen(win, win + Step2Window::kConfirm, "#1b5e20", "small_screen_step2_window_no_bar.png");
}

// A window shorter than its content (a smaller screen still, or larger
// fonts): the table gives up the room, the button stays whole.
TEST_F(SmallScreenTest, AShortStepWindowTakesTheRoomFromItsTable) {
  const struct {
    const char* name;
    const char* button_of_main;
    const char* window_class;
    const char* tree;
    const char* button;
    const char* colour;
    const char* geometry;
  } cases[] = {
      {"step 1", W::btn_step1, Step1Window::kClass, Step1Window::kTree, Step1Window::kContinue, "#1f538d",
       "600x300+0+0"},
      {"step 2", W::btn_step2, Step2Window::kClass, Step2Window::kTree, Step2Window::kConfirm, "#1b5e20",
       "700x360+0+0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string win = open_step(c.button_of_main, c.window_class);
    ASSERT_FALSE(win.empty());
    tk.call("wm", "geometry", win, c.geometry);
    ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call("wm", "geometry", win).str() == c.geometry; }))
        << tk.call("wm", "geometry", win).str();
    expect_on_screen(win, win + c.button, c.colour, std::string("small_screen_short_") + c.window_class + ".png");
    const std::string tree = win + c.tree;
    EXPECT_LT(place(tree).height(), tk.call("winfo", "reqheight", tree).to_int()) << "the table kept its height";
    tk.call("destroy", win);
  }
}

TEST_F(SmallScreenTest, Step1WindowKeepsItsSizeAndItsButtonAboveTheTaskBar) {
  test::TaskBar bar(tk, kTaskBar);
  std::string asked;
  const std::string win = open_step(W::btn_step1, Step1Window::kClass, &asked);
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(asked, "600x650");
  EXPECT_EQ(tk.call("winfo", "height", win).to_int(), 650);
  expect_on_screen(win, win + Step1Window::kContinue, "#1f538d", "small_screen_step1_window.png");
}

TEST_F(SmallScreenTest, DialogsKeepTheirConfirmButtonAboveTheTaskBar) {
  test::TaskBar bar(tk, kTaskBar);
  const std::string confirm = ".buttons.confirm_box.confirm";
  const std::string cancel = ".buttons.cancel_box.cancel";
  check_dialog(RowPlantingParamsDialog::kClass, confirm, "#1b5e20", "small_screen_planting_dialog.png", cancel,
               [&] { RowPlantingParamsDialog d(tk, "."); });
  check_dialog(TerraceParamsDialog::kClass, confirm, "#1f538d", "small_screen_terrace_dialog.png", cancel,
               [&] { TerraceParamsDialog d(tk, "."); });
  check_dialog(ContourParamsDialog::kClass, confirm, "#1f538d", "small_screen_contour_dialog.png", cancel,
               [&] { ContourParamsDialog d(tk, ".", 2, 0.7); });
  check_dialog(RoadParamsDialog::kClass, confirm, "#1f538d", "small_screen_road_dialog.png", "",
               [&] { RoadParamsDialog d(tk, "."); });
  check_dialog(SmartInputDialog::kClass, SmartInputDialog::kConfirm, "#1f538d", "small_screen_prompt.png",
               SmartInputDialog::kCancel, [&] {
                 SmartInputDialog d(tk, ".", "Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", {"9210", "3405", "4326"});
               });
  check_dialog(InputDialog::kClass, InputDialog::kConfirm, "#1f538d", "small_screen_spacing_dialog.png",
               InputDialog::kCancel, [&] { InputDialog d(tk, ".", "Khoảng cách", "Nhập khoảng cách rải điểm (m):"); });
}

}  // namespace
}  // namespace rc::app
