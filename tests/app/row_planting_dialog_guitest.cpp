// RowPlantingParamsDialog in the real Tk window: its fields, the colour
// chooser, the no-bed rule and the warnings of refused entries.
#include "app/row_planting_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/app_build_ui.h"
#include "app_fixture.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;
using D = RowPlantingParamsDialog;

// Walks the current toplevels and gives the path of the first one that has the dialog's class and
// is on screen. It gives nothing both before the dialog appears and after it has closed, so the
// tests use it to wait for either.
std::optional<std::string> open_dialog(gui::Interp& tk) {
  for (const std::string& w : test::toplevels(tk)) {
    if (tk.call("winfo", "class", w).str() == D::kClass && tk.call("winfo", "ismapped", w).to_bool()) return w;
  }
  return std::nullopt;
}

// Tk's colour chooser, once it is open, mapped and has drawn its colour
// bars (before that its selection entry cannot take a colour).
std::optional<std::string> open_chooser(gui::Interp& tk) {
  for (const std::string& w : test::toplevels(tk)) {
    // Tk keeps the chooser's state in an array named after the last part of the window's path, so
    // winfo name is used here and not the full path.
    if (tk.call("winfo", "class", w).str() == "TkColorDialog" && tk.call("winfo", "ismapped", w).to_bool() &&
        tk.call("info", "exists", "::tk::dialog::color::" + tk.call("winfo", "name", w).str() + "(blue,index)")
            .to_bool()) {
      return w;
    }
  }
  return std::nullopt;
}

// Types a colour into the open chooser's selection entry, as Return there
// would take it, and presses OK.
void pick_in_chooser(gui::Interp& tk, const std::string& chooser, const std::string& color) {
  tk.call(chooser + ".top.sel.ent", "delete", 0, "end");
  tk.call(chooser + ".top.sel.ent", "insert", 0, color);
  // Inserting text by script fires no Return key binding, so Tk's handler is called directly.
  // Without it the chooser would not have taken in the new text, and OK would give the colour
  // selected before.
  tk.call("tk::dialog::color::HandleSelEntry", chooser);
  tk.call(chooser + ".bot.ok", "invoke");
}

// Whether any colour chooser window exists.
bool chooser_exists(gui::Interp& tk) {
  // Unlike open_chooser this asks neither for mapping nor for drawn bars, so a false answer means
  // that the window is destroyed, not just hidden or half built.
  for (const std::string& w : test::toplevels(tk)) {
    if (tk.call("winfo", "class", w).str() == "TkColorDialog") return true;
  }
  return false;
}

void type(gui::Interp& tk, const std::string& w, int row, const std::string& text) {
  // The old text has to go first: typing "45" at index 0 in front of the preset "0" would give
  // "450".
  tk.call(w + D::field_path(row), "delete", 0, "end");
  tk.call(w + D::field_path(row), "insert", 0, text);
}

std::string entry(gui::Interp& tk, const std::string& w, int row) { return tk.call(w + D::field_path(row), "get").str(); }

// A step that acts on the open dialog once; act returns nothing.
std::function<bool()> on_dialog(gui::Interp& tk, std::function<void(const std::string&)> act) {
  // The step holds its own copy of act but only a reference to tk, so the interpreter must outlive
  // it. False means that no dialog is on screen yet and the step has to be tried again.
  return [&tk, act = std::move(act)] {
    const auto w = open_dialog(tk);
    if (!w) return false;
    act(*w);
    return true;
  };
}

// Presses a button once the step that asks for it has returned, so that
// the steps go on while the button's command waits in a nested window (the
// colour chooser).
void press_later(gui::Interp& tk, const std::string& button) {
  // The command is built as a Tcl list, so the widget path stays one word when the script is
  // evaluated later.
  tk.call("after", "idle", gui::Obj::list({button, "invoke"}));
}

std::vector<std::string> described(const std::optional<design::RowPlantingParams>& p) {
  // A missing result becomes an empty list, so a comparison fails with a readable difference
  // instead of reading an empty optional.
  return p ? design::describe(*p) : std::vector<std::string>{};
}

TEST_F(AppTest, PlantingDialogShowsItsElevenFieldsAndConfirmsItsPresets) {
  show_window();
  std::string title, geometry, grab, color_text, color_bg, confirm_text, cancel_text, confirm_style;
  std::vector<std::string> labels, presets;
  std::vector<std::string> resizable;
  // The steps are set up before the dialog because its constructor returns only once the dialog
  // has closed; they run from the event loop inside it. The first step also waits for the grab,
  // which a window may not hold yet at the moment it is mapped.
  test::Steps steps(tk, {
      [&] { return open_dialog(tk) && tk.call("grab", "current").str() == *open_dialog(tk); },
      on_dialog(tk,
                [&](const std::string& w) {
                  // What the dialog shows is copied into locals here and checked after the
                  // constructor, when its widgets no longer exist.
                  title = tk.call("wm", "title", w).str();
                  geometry = tk.call("wm", "geometry", w).str();
                  grab = tk.call("grab", "current").str();
                  resizable = tk.call("wm", "resizable", w).to_strings();
                  // Labels run over rows 0 to 10 but entries over rows 0 to 9, since the eleventh
                  // row holds the colour button in place of an entry.
                  for (int row = 0; row <= 10; ++row) labels.push_back(tk.call(w + D::label_path(row), "cget", "-text").str());
                  for (int row = 0; row < 10; ++row) presets.push_back(entry(tk, w, row));
                  color_text = tk.call(w + D::kColorButton, "cget", "-text").str();
                  color_bg = tk.call(w + D::kColorButton, "cget", "-background").str();
                  confirm_text = tk.call(w + D::kConfirm, "cget", "-text").str();
                  confirm_style = tk.call(w + D::kConfirm, "cget", "-style").str();
                  cancel_text = tk.call(w + D::kCancel, "cget", "-text").str();
                  // This comes last in the step because it closes the dialog, and the widget paths
                  // read above go with it.
                  tk.call(w + D::kConfirm, "invoke");
                }),
  });
  D dialog(tk, ".");
  EXPECT_EQ(title, "Cấu hình Phân luống & Hàng trồng");
  // Tk reports the geometry as size and position, such as 600x680+383+44. Cutting at the first
  // plus sign leaves the size, as the position depends on the screen.
  EXPECT_EQ(geometry.substr(0, geometry.find('+')), "600x680");
  EXPECT_EQ(resizable, (std::vector<std::string>{"1", "1"}));
  EXPECT_FALSE(grab.empty());
  EXPECT_EQ(labels, (std::vector<std::string>{"Giống cây trồng", "Hướng hàng (độ so với Đông-Tây):",
                                              "Bề rộng mặt luống (m) (0 = Không chia luống):",
                                              "Khoảng cách Tim - Tim luống (m):", "Khoảng cách Hàng - Hàng (m):",
                                              "Khoảng cách cây - cây trên hàng (m)",
                                              "Mép luống tối thiểu (hàng cách mép) (m):",
                                              "Khoảng cách lùi biên lô (Offset biên) (m):",
                                              "Hàng đầu tiên cách mép lô (m):", "Độ dày nét vẽ (KML):",
                                              "Màu hàng trồng (KML):"}));
  EXPECT_EQ(presets, (std::vector<std::string>{"...", "0", "3.0", "3.0", "1.0", "3", "0.5", "1.5", "2.0", "2"}));
  EXPECT_EQ(color_text, "#00FF00");
  EXPECT_EQ(color_bg, "#00FF00");
  EXPECT_EQ(confirm_text, "XÁC NHẬN");
  EXPECT_EQ(confirm_style, "ConfirmGreen.TButton");
  EXPECT_EQ(cancel_text, "HỦY");
  // The entries are compared as text above and as parsed numbers here: the preset "3" comes back
  // as plant_spacing=3.0 and "0" as angle=0.0.
  EXPECT_EQ(described(dialog.result),
            (std::vector<std::string>{"plant=...", "angle=0.0", "bed_width=3.0", "center_dist=3.0", "row_spacing=1.0",
                                      "plant_spacing=3.0", "edge_margin=0.5", "offset_border=1.5",
                                      "first_row_dist=2.0", "kml_width=2.0", "kml_color=#00FF00"}));
  EXPECT_FALSE(open_dialog(tk));
  // A grab left behind would keep the main window from taking clicks.
  EXPECT_EQ(tk.call("grab", "current").str(), "");
}

TEST_F(AppTest, PlantingDialogColourChooserSetsTheColour) {
  show_window();
  struct Seen {
    std::string title, ok, cancel, button_text, button_bg;
  } seen;
  std::string after_cancel;
  test::Steps steps(tk, {
      // First the chooser is cancelled: nothing changes.
      on_dialog(tk, [&](const std::string& w) { press_later(tk, w + D::kColorButton); }),
      [&] {
        const auto c = open_chooser(tk);
        if (!c) return false;
        tk.call(*c + ".bot.cancel", "invoke");
        return true;
      },
      [&] { return !chooser_exists(tk); },
      on_dialog(tk,
                [&](const std::string& w) {
                  // Read only once the cancelled chooser is gone, and before the second one is
                  // asked for, so it shows what the cancel left.
                  after_cancel = tk.call(w + D::kColorButton, "cget", "-text").str();
                  press_later(tk, w + D::kColorButton);
                }),
      // Then pure red is picked.
      [&] {
        const auto c = open_chooser(tk);
        if (!c) return false;
        seen.title = tk.call("wm", "title", *c).str();
        // A picture of the chooser over the dialog, kept in the build folder to look at.
        test::screenshot_of(
            tk, *c, test::kept_picture("planting_color_chooser.png"), [] { return true; }, 1);
        // The button texts are read before the colour is picked, because OK closes the chooser.
        seen.ok = tk.call(*c + ".bot.ok", "cget", "-text").str();
        seen.cancel = tk.call(*c + ".bot.cancel", "cget", "-text").str();
        pick_in_chooser(tk, *c, "#ff0000");
        return true;
      },
      [&] { return !chooser_exists(tk); },
      on_dialog(tk,
                [&](const std::string& w) {
                  seen.button_text = tk.call(w + D::kColorButton, "cget", "-text").str();
                  seen.button_bg = tk.call(w + D::kColorButton, "cget", "-background").str();
                  tk.call(w + D::kConfirm, "invoke");
                }),
  });
  D dialog(tk, ".");
  EXPECT_EQ(after_cancel, "#00FF00");
  EXPECT_EQ(seen.title, "Chọn màu hàng trồng");
  EXPECT_EQ(seen.ok, "OK");
  EXPECT_EQ(seen.cancel, "Hủy");
  EXPECT_EQ(seen.button_text, "#ff0000");
  EXPECT_EQ(seen.button_bg, "#ff0000");
  ASSERT_TRUE(dialog.result);
  EXPECT_EQ(dialog.result->kml_color, "#ff0000");
}

TEST_F(AppTest, PlantingDialogAppliesTheNoBedRuleAfterCheckingEveryEntry) {
  show_window();
  // In place before the dialog opens, so that it is there for the warning the first confirm brings
  // up.
  test::BoxAnswerer boxes(tk, {});
  std::string kept_text;
  bool open_after_warning = false;
  test::Steps steps(tk, {
      on_dialog(tk,
                [&](const std::string& w) {
                  // A bed width of 0 means no beds, which is what makes rows 3 and 6 irrelevant to
                  // the result.
                  type(tk, w, 2, "0");
                  type(tk, w, 3, "x");  // ignored without beds, yet refused: not a number
                  type(tk, w, 6, "7");
                  tk.call(w + D::kConfirm, "invoke");
                }),
      [&] { return boxes.seen().size() == 1; },
      on_dialog(tk,
                [&](const std::string& w) {
                  // This step runs only if the dialog is still mapped after the warning, so
                  // reaching it proves that the refusal did not close it.
                  open_after_warning = true;
                  kept_text = entry(tk, w, 3);
                  type(tk, w, 3, "9");
                  type(tk, w, 4, "1.25");
                  tk.call(w + D::kConfirm, "invoke");
                }),
  });
  D dialog(tk, ".");
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "Lỗi");
  EXPECT_EQ(boxes.seen()[0].message, "Vui lòng nhập số hợp lệ");
  EXPECT_EQ(boxes.seen()[0].icon, "warning");
  EXPECT_TRUE(open_after_warning);
  EXPECT_EQ(kept_text, "x");
  ASSERT_TRUE(dialog.result);
  EXPECT_EQ(dialog.result->bed_width, 0.0);
  // Without beds the centre distance follows the row spacing: row 3 held a valid 9 and row 4 held
  // 1.25, and the result is 1.25. The 7 typed as edge margin becomes 0 in the same way.
  EXPECT_EQ(dialog.result->center_dist, 1.25);
  EXPECT_EQ(dialog.result->edge_margin, 0.0);
}

TEST_F(AppTest, PlantingDialogWarnsOfRefusedEntriesAndStaysOpenAsTyped) {
  show_window();
  test::BoxAnswerer boxes(tk, {});
  std::vector<std::string> kept;
  std::vector<std::string> box_owners;
  const std::vector<std::pair<int, std::string>> refused = {
      {4, "1,5"},  // a decimal comma
      {4, "0"},    // rows one on another
      {1, ""},
      {9, "2 px"},
  };
  std::vector<std::function<bool()>> script;
  for (const auto& [row, text] : refused) {
    // row and text are copied into the step, since it runs long after this pass of the loop has
    // ended.
    script.push_back(on_dialog(tk, [&, row = row, text = text](const std::string& w) {
      type(tk, w, row, text);
      tk.call(w + D::kConfirm, "invoke");
    }));
    // Each entry adds three steps and its first is already in the script, so the size here is 3i +
    // 1. For the third entry that is 7, 7 / 3 is 2, and n is 3: the third warning must have been
    // seen.
    script.push_back([&, n = script.size() / 3 + 1] { return boxes.seen().size() == n; });
    script.push_back(on_dialog(tk, [&, row = row](const std::string& w) {
      kept.push_back(entry(tk, w, row));
      // A valid 2 replaces the refused text, so the next confirm can fail only on the next entry.
      type(tk, w, row, "2");
    }));
  }
  script.push_back(on_dialog(tk, [&](const std::string& w) { tk.call(w + D::kConfirm, "invoke"); }));
  // The warning belongs to the main window, not to the dialog.
  std::uint64_t owner_timer = 0;
  // Looks for an open message box every 5 ms and sets its own timer again, storing the newest id
  // each time. It refers to itself and to the timer id, so both must live until the timer is
  // cancelled.
  std::function<void()> watch_owner = [&] {
    if (auto box = test::open_message_box(tk)) box_owners.push_back(tk.call("winfo", "parent", *box).str());
    owner_timer = tk.after(5, watch_owner);
  };
  watch_owner();
  test::Steps steps(tk, script);
  D dialog(tk, ".");
  // The timer would otherwise renew itself without end and use locals of this test after they are
  // gone.
  tk.cancel_after(owner_timer);
  EXPECT_EQ(kept, (std::vector<std::string>{"1,5", "0", "", "2 px"}));
  ASSERT_EQ(boxes.seen().size(), 4u);
  for (const auto& b : boxes.seen()) EXPECT_EQ(b.message, "Vui lòng nhập số hợp lệ");
  // One box may be sampled several times or missed between two looks, so the number of owners is
  // not compared with the four warnings.
  ASSERT_FALSE(box_owners.empty());
  for (const auto& o : box_owners) EXPECT_EQ(o, ".");
  ASSERT_TRUE(dialog.result);
  // The last text typed into rows 4 and 1 was the replacement "2", and both results come from it.
  EXPECT_EQ(dialog.result->row_spacing, 2.0);
  EXPECT_EQ(dialog.result->angle, 2.0);
}

TEST_F(AppTest, PlantingDialogCancelOrCloseGivesNothingEvenAfterAColourWasPicked) {
  show_window();
  for (const bool by_close : {false, true}) {
    test::Steps steps(tk, {
        on_dialog(tk, [&](const std::string& w) { press_later(tk, w + D::kColorButton); }),
        [&] {
          const auto c = open_chooser(tk);
          if (!c) return false;
          pick_in_chooser(tk, *c, "#123456");
          return true;
        },
        [&] { return !chooser_exists(tk); },
        on_dialog(tk,
                  [&](const std::string& w) {
                    if (by_close) {
                      // With no script given, wm protocol returns the handler set for the window's
                      // close button. Calling it takes the same path as a click there, without
                      // needing a window manager.
                      tk.call(tk.call("wm", "protocol", w, "WM_DELETE_WINDOW").str());
                    } else {
                      tk.call(w + D::kCancel, "invoke");
                    }
                  }),
    });
    D dialog(tk, ".");
    EXPECT_FALSE(dialog.result) << by_close;
    // An empty result alone would also fit a dialog that closed before the colour was picked, so
    // the script must have run to its end.
    EXPECT_TRUE(steps.done());
  }
}

TEST_F(AppTest, PlantingDialogWidensItsInputColumnWithTheWindow) {
  show_window();
  // The gaps start at -1, a value the checks refuse, in case a measuring step never runs.
  int narrow_gap = -1, wide_gap = -1, narrow_x = 0, wide_x = 0;
  auto measure = [&](const std::string& w, int& gap, int& x) {
    // Lets Tk finish pending layout first; otherwise winfo could report old sizes.
    tk.call("update", "idletasks");
    const std::string container = w + D::kContainer;
    const std::string box = container + ".box5";  // row 4's entry box
    x = static_cast<int>(tk.call("winfo", "x", box).to_int());
    // The box's x is relative to the container, its parent, so x plus its width is its right edge
    // there, and the rest of the container's width is the gap.
    gap = static_cast<int>(tk.call("winfo", "width", container).to_int() -
                           (x + tk.call("winfo", "width", box).to_int()));
  };
  test::Steps steps(tk, {
      on_dialog(tk, [&](const std::string& w) { measure(w, narrow_gap, narrow_x); }),
      on_dialog(tk, [&](const std::string& w) { tk.call("wm", "geometry", w, "900x700"); }),
      [&] {
        // A new geometry is a request that takes effect through later events, so the second
        // measurement waits until the window really is 900 wide.
        const auto w = open_dialog(tk);
        return w && tk.call("winfo", "width", *w).to_int() == 900;
      },
      on_dialog(tk,
                [&](const std::string& w) {
                  measure(w, wide_gap, wide_x);
                  // A picture of the enlarged dialog, kept in the build folder to look at.
                  const auto png = test::kept_picture("planting_dialog.png");
                  test::screenshot_of(tk, w, png, [&] {
                    const int bx = static_cast<int>(tk.call("winfo", "rootx", w + D::kColorButton).to_int());
                    const int by = static_cast<int>(tk.call("winfo", "rooty", w + D::kColorButton).to_int());
                    const int cx = static_cast<int>(tk.call("winfo", "rootx", w + D::kConfirm).to_int());
                    const int cy = static_cast<int>(tk.call("winfo", "rooty", w + D::kConfirm).to_int());
                    // Both points lie 3 pixels inside a button's corner, clear of its outermost
                    // edge, and tell whether the picture already shows the buttons painted.
                    return test::pixel_color(png, bx + 3, by + 3) == "#00ff00" &&
                           test::pixel_color(png, cx + 3, cy + 3) == "#1b5e20";
                  });
                  tk.call(w + D::kCancel, "invoke");
                }),
  });
  D dialog(tk, ".");
  EXPECT_EQ(narrow_gap, 10);  // at the right edge of its cell, 10 from the frame's edge
  EXPECT_EQ(wide_gap, 10);
  // The window grows from 600 to 900 and the box moves by the full 300 with its gap unchanged, so
  // the added room goes to the left of the box.
  EXPECT_EQ(wide_x - narrow_x, 300);
}

TEST_F(AppTest, BuildThreadGetsThePlantingParameters) {
  // Set after both results are stored. Since it is atomic, a thread that sees it true also sees
  // the finished first and second, which need no lock.
  std::atomic<bool> done = false;
  std::optional<design::RowPlantingParams> first, second;
  // Declared after the values it writes, so it is joined before they are destroyed.
  std::jthread build([&] {
    // Each request holds the build thread until its dialog has closed, so the second dialog cannot
    // open before the first is answered.
    first = app.build_ui().ask_row_planting_params();
    second = app.build_ui().ask_row_planting_params();
    done = true;
  });
  int opened = 0;
  test::Steps steps(tk, {
      on_dialog(tk,
                [&](const std::string& w) {
                  ++opened;
                  type(tk, w, 0, "Bơ 034");
                  type(tk, w, 1, "45");
                  tk.call(w + D::kConfirm, "invoke");
                }),
      [&] { return !open_dialog(tk); },
      on_dialog(tk,
                [&](const std::string& w) {
                  // The step before waited for the first dialog to disappear; without that, this
                  // step could act on the same window again.
                  ++opened;
                  // Each request is a new dialog with the presets.
                  EXPECT_EQ(entry(tk, w, 0), "...");
                  tk.call(w + D::kCancel, "invoke");
                }),
  });
  // The dialogs need this thread's event loop, so it has to keep running while the build thread
  // waits; joining the thread here instead would block both.
  ASSERT_TRUE(test::pump_until(tk, [&] { return done.load(); }, 20s));
  EXPECT_EQ(opened, 2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->plant, "Bơ 034");
  EXPECT_EQ(first->angle, 45.0);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace rc::app
