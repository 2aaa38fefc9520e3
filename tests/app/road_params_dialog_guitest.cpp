// RoadParamsDialog: what it shows, what each way of closing it gives back,
// its warning over a bad number, and a whole road build whose dialog is
// closed.
#include "app/road_params_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "app/smart_input_dialog.h"
#include "app_fixture.h"
#include "base/files.h"
#include "pipeline/worker.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using D = RoadParamsDialog;

// Finds the dialog by its window class among the toplevels. An unmapped one does not count, so
// nullopt means not on screen yet or already closed; a step that dereferences the result relies on
// an earlier check having seen the dialog.
std::optional<std::string> open_dialog(gui::Interp& tk) {
  for (const std::string& w : test::toplevels(tk)) {
    if (tk.call("winfo", "class", w).str() == D::kClass && tk.call("winfo", "ismapped", w).to_bool()) return w;
  }
  return std::nullopt;
}

// Runs the button's command inside this call. That suits values that are accepted; with a refused
// one the call would hold the step until the warning is closed.
void confirm(gui::Interp& tk, const std::string& w) { tk.call(w + D::kConfirm, "invoke"); }
void type(gui::Interp& tk, const std::string& entry, const std::string& text) {
  // The entries start filled: without the delete, typing "6" over "4.0" would give "64.0".
  tk.call(entry, "delete", 0, "end");
  tk.call(entry, "insert", 0, text);
}
std::string width_entry(const std::string& w) { return w + D::field_path(0); }
std::string slope_entry(const std::string& w) { return w + D::field_path(1); }

// One way to close the dialog and what it must then hold; nullopt stands for no result. `act` runs
// with the dialog on screen and has to close it, because the constructor in the test returns only
// after that.
struct CloseCase {
  const char* name;
  std::function<void(gui::Interp&, const std::string&)> act;
  std::optional<design::RoadParams> expected;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class RoadDialogClosing : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RoadDialogClosing, ResultFollowsHowTheDialogWasClosed) {
  const CloseCase& c = GetParam();
  // Set up before the dialog, whose constructor keeps control until the dialog closes. The steps
  // run from the event loop, each repeated until it returns true, so the first waits for the
  // dialog and the second acts once.
  test::Steps steps(tk, {[&] { return open_dialog(tk).has_value(); },
                         [&] {
                           c.act(tk, *open_dialog(tk));
                           return true;
                         }});
  D dialog(tk, ".");
  EXPECT_EQ(dialog.result, c.expected);
  EXPECT_FALSE(open_dialog(tk).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Closing, RoadDialogClosing,
    ::testing::Values(
        CloseCase{"confirmed_at_once", confirm, design::RoadParams{4.0, 0.75, "center", "optimize"}},
        CloseCase{"edge_and_follow",
                  [](gui::Interp& tk, const std::string& w) {
                    tk.call(w + D::kEdgeRadio, "invoke");
                    tk.call(w + D::kFollowRadio, "invoke");
                    confirm(tk, w);
                  },
                  design::RoadParams{4.0, 0.75, "edge", "follow"}},
        CloseCase{"typed_numbers_and_no_range",
                  [](gui::Interp& tk, const std::string& w) {
                    // Spaces around a number are ignored, and neither a negative width nor a slope
                    // of 0 is refused: the result holds -6.5 and 0.
                    type(tk, width_entry(w), " -6.5 ");
                    type(tk, slope_entry(w), "0");
                    confirm(tk, w);
                  },
                  design::RoadParams{-6.5, 0, "center", "optimize"}},
        CloseCase{"window_close_gives_nothing",
                  [](gui::Interp& tk, const std::string& w) {
                    // Without a script argument "wm protocol" returns the handler's command, which
                    // is then run as the close button would run it. No window manager is needed
                    // for this.
                    tk.call(tk.call("wm", "protocol", w, "WM_DELETE_WINDOW").str());
                  },
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, RoadDialogShowsItsFieldsAndChoices) {
  show_window();
  // The steps only record; the checks follow once the dialog has closed. A step has to return a
  // bool, so an ASSERT, which returns nothing, cannot stand in it.
  std::map<std::string, std::string> seen;
  std::vector<std::string> children;
  // Starts at the failing value, so a step that never ran cannot pass the check; `shot` does the
  // same.
  bool has_cancel = true;
  bool shot = false;
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value(); },
      [&] { return tk.call("grab", "current").str() == *open_dialog(tk); },
      [&] {
        const std::string w = *open_dialog(tk);
        tk.call("update", "idletasks");
        seen["title"] = tk.call("wm", "title", w).str();
        seen["geometry"] = tk.call("wm", "geometry", w).str();
        seen["resizable"] = tk.call("wm", "resizable", w).str();
        seen["width"] = tk.call(width_entry(w), "get").str();
        seen["slope"] = tk.call(slope_entry(w), "get").str();
        seen["pos_heading"] = tk.call(w + D::kPosHeading, "cget", "-text").str();
        seen["mode_heading"] = tk.call(w + D::kModeHeading, "cget", "-text").str();
        for (const char* r : {D::kCenterRadio, D::kEdgeRadio, D::kOptimizeRadio, D::kFollowRadio}) {
          seen[std::string(r) + " text"] = tk.call(w + r, "cget", "-text").str();
          seen[std::string(r) + " value"] = tk.call(w + r, "cget", "-value").str();
          seen[std::string(r) + " selected"] = tk.call(w + r, "instate", "selected").str();
        }
        seen["confirm"] = tk.call(w + D::kConfirm, "cget", "-text").str();
        has_cancel = tk.widget_exists(w + D::kCancel);
        for (const char* l : {".container.l1", ".container.l2"}) {
          children.push_back(tk.call(w + l, "cget", "-text").str());
        }
        const int confirm_w = static_cast<int>(tk.call("winfo", "width", w + D::kConfirm).to_int());
        seen["confirm width"] = std::to_string(confirm_w);
        seen["entry width"] = tk.call("winfo", "width", w + ".container.box1").str();
        const auto png = test::kept_picture("road_params_dialog.png");
        // The picture counts as good once a point 4 pixels inside the confirm button's corner has
        // the button's colour, a sign that no other window covers it there.
        shot = test::screenshot_of(tk, w, png, [&] {
          return test::pixel_color(png, static_cast<int>(tk.call("winfo", "rootx", w + D::kConfirm).to_int()) + 4,
                                   static_cast<int>(tk.call("winfo", "rooty", w + D::kConfirm).to_int()) + 4) ==
                 "#1f538d";
        });
        tk.call(w + D::kConfirm, "invoke");
        return true;
      },
  });
  D dialog(tk, ".");
  EXPECT_TRUE(shot) << "the dialog never showed whole on screen";
  EXPECT_EQ(seen["title"], "Thiết kế Đường 3D ZELK");
  // The geometry reads like "450x450+735+315"; the position depends on the screen, so the text is
  // cut at the first plus sign.
  EXPECT_EQ(seen["geometry"].substr(0, seen["geometry"].find('+')), "450x450");
  EXPECT_EQ(seen["resizable"], "1 1");
  EXPECT_EQ(children, (std::vector<std::string>{"Bề rộng nền đường (m):", "Tỷ lệ mái taluy (1:m):"}));
  EXPECT_EQ(seen["width"], "4.0");
  EXPECT_EQ(seen["slope"], "0.75");
  EXPECT_EQ(seen["entry width"], "120");
  EXPECT_EQ(seen["pos_heading"], "Line đã chọn là:");
  EXPECT_EQ(seen["mode_heading"], "Chế độ cao độ:");
  EXPECT_EQ(seen[std::string(D::kCenterRadio) + " text"], "Tim đường");
  EXPECT_EQ(seen[std::string(D::kEdgeRadio) + " text"], "Mép biên");
  EXPECT_EQ(seen[std::string(D::kOptimizeRadio) + " text"], "Tối ưu độ dốc (Mượt)");
  EXPECT_EQ(seen[std::string(D::kFollowRadio) + " text"], "Bám sát Line gốc (Thực tế)");
  EXPECT_EQ(seen[std::string(D::kCenterRadio) + " value"], "center");
  EXPECT_EQ(seen[std::string(D::kEdgeRadio) + " value"], "edge");
  EXPECT_EQ(seen[std::string(D::kOptimizeRadio) + " value"], "optimize");
  EXPECT_EQ(seen[std::string(D::kFollowRadio) + " value"], "follow");
  EXPECT_EQ(seen[std::string(D::kCenterRadio) + " selected"], "1");
  EXPECT_EQ(seen[std::string(D::kEdgeRadio) + " selected"], "0");
  EXPECT_EQ(seen[std::string(D::kOptimizeRadio) + " selected"], "1");
  EXPECT_EQ(seen[std::string(D::kFollowRadio) + " selected"], "0");
  EXPECT_EQ(seen["confirm"], "XÁC NHẬN");
  EXPECT_EQ(seen["confirm width"], "120");
  EXPECT_FALSE(has_cancel) << "the road dialog has no cancel button";
  // Confirming untouched fields must equal a default-made RoadParams, so the dialog's starting
  // values and the struct's defaults have to change together.
  EXPECT_EQ(dialog.result, design::RoadParams{});
}

// A bad number: the main window's warning over the dialog, which stays open
// as typed; corrected, the dialog closes with the corrected values.
TEST_F(AppTest, RoadDialogRefusesANonNumberWithItsWarning) {
  show_window();
  std::vector<test::BoxSeen> boxes;
  std::vector<std::string> box_paths;
  std::vector<bool> open_after;
  std::string kept;
  // Returns false until a box is open, so the step is tried again. The box is read before its OK
  // is invoked, since its widgets are gone afterwards.
  auto answer_box = [&] {
    const auto box = test::open_message_box(tk);
    if (!box) return false;
    box_paths.push_back(*box);
    boxes.push_back(test::read_message_box(tk, *box));
    tk.call(*box + ".ok", "invoke");
    return true;
  };
  std::string w;
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value(); },
      [&] {
        w = *open_dialog(tk);
        type(tk, slope_entry(w), "0,75");
        // The click is left to the event loop. Invoked here, it would not return before the
        // warning is closed, and the next step, which closes it, could not run.
        tk.call("after", "idle", gui::Obj::list({w + D::kConfirm, "invoke"}));
        return true;
      },
      answer_box,
      [&] {
        open_after.push_back(tk.widget_exists(w));
        kept = tk.call(slope_entry(w), "get").str();
        type(tk, slope_entry(w), "1.5");
        // The slope is good by now and the width is empty, which shows that an empty entry is
        // refused like any other non-number.
        type(tk, width_entry(w), "");
        tk.call("after", "idle", gui::Obj::list({w + D::kConfirm, "invoke"}));
        return true;
      },
      answer_box,
      [&] {
        open_after.push_back(tk.widget_exists(w));
        type(tk, width_entry(w), "6");
        confirm(tk, w);
        return true;
      },
  });
  D dialog(tk, ".");
  ASSERT_EQ(boxes.size(), 2u);
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].title, "Lỗi");
    EXPECT_EQ(boxes[i].message, "Nhập số liệu sai rồi bạn!");
    EXPECT_EQ(boxes[i].icon, "warning");
    // The box belongs to the main window, not to the dialog.
    EXPECT_EQ(box_paths[i], ".__tk__messagebox");
  }
  EXPECT_EQ(open_after, (std::vector<bool>{true, true}));
  EXPECT_EQ(kept, "0,75");
  EXPECT_EQ(dialog.result, (design::RoadParams{6, 1.5, "center", "optimize"}));
}

TEST_F(AppTest, RoadDialogGridStaysTopLeftWhenEnlarged) {
  show_window();
  std::pair<long long, long long> label_before, label_after;
  long long right_gap = -1, bottom_gap = -1;
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value() && tk.call("winfo", "ismapped", *open_dialog(tk) + D::kConfirm).to_bool(); },
      [&] {
        const std::string w = *open_dialog(tk);
        tk.call("update");
        label_before = {tk.call("winfo", "x", w + ".container.l1").to_int(), tk.call("winfo", "y", w + ".container.l1").to_int()};
        tk.call("wm", "geometry", w, "700x620");
        return true;
      },
      [&] {
        const std::string w = *open_dialog(tk);
        tk.call("update");
        // A window manager may apply the new size later, so the step is repeated until the width
        // is 700.
        if (tk.call("winfo", "width", w).to_int() != 700) return false;
        label_after = {tk.call("winfo", "x", w + ".container.l1").to_int(), tk.call("winfo", "y", w + ".container.l1").to_int()};
        const std::string box = w + ".buttons.confirm_box";
        // "winfo x" counts from the parent's left edge. A box at 560 that is 120 wide ends at 680,
        // which leaves 700 - 680 = 20; the bottom gap is worked out likewise from the strip's
        // lower edge.
        right_gap = 700 - (tk.call("winfo", "x", box).to_int() + tk.call("winfo", "width", box).to_int());
        const std::string strip = w + ".buttons";
        bottom_gap = tk.call("winfo", "height", w).to_int() -
                     (tk.call("winfo", "y", strip).to_int() + tk.call("winfo", "height", strip).to_int());
        confirm(tk, w);
        return true;
      },
  });
  D dialog(tk, ".");
  EXPECT_EQ(label_after, label_before);
  EXPECT_EQ(right_gap, 20);
  EXPECT_EQ(bottom_gap, 20);
}

// A whole road build through the application's BuildUi: the dialog closed
// with the window's close button skips the road without any item, and both
// drawings are saved.
TEST_F(AppTest, ClosingTheRoadDialogSkipsTheRoadAndBothDrawingsAreSaved) {
  test::ScratchDir dir;
  pipeline::BuildParams p;
  p.mode = "3dRoad";
  p.output_folder = base::path_to_utf8(dir.path());
  p.kml_path = base::path_to_utf8(dir / "Khu đồi.kml");
  p.namemask = "Khu_đồi_Đường_2024";
  p.timemask = "2024-05-01-101500";
  geo::KmlFeature road;
  road.name = "Đường 1";
  road.geometry.kind = geo::GeomKind::LineString;
  road.geometry.coords = {{105.800, 21.000}, {105.8005, 21.0004}};
  p.features.push_back(std::move(road));
  p.selected_name = "Đường 1";
  p.selected_indices = {0};
  // A 5 x 5 grid of points, longitude 105.7995 to 105.8007 and latitude 20.9995 to 21.0007, so it
  // surrounds the road. The three lists grow together, one entry per point; the heights run from
  // 90 to 90 + 4 + 8 = 102.
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      p.lons.push_back(105.7995 + 0.0003 * i);
      p.lats.push_back(20.9995 + 0.0003 * j);
      p.alts.push_back(90 + i + 2 * j);
    }
  }
  std::atomic<bool> finished = false;
  // The build runs on its own thread, and its dialogs are answered here while this thread pumps
  // events. `p` and `finished` are declared first, so they outlive the thread, which is joined at
  // the end of the test.
  std::jthread build([&] {
    pipeline::worker_build_3d(p, app.build_ui());
    finished = true;
  });
  int prompts = 0;
  bool road_dialog_seen = false;
  test::BoxAnswerer boxes(tk, {});
  // A single step that returns false until the road dialog has been met, so it comes round again
  // for the prompts before it. Windows not yet mapped are left for the next round.
  test::Steps steps(tk, {[&] {
    for (const std::string& w : test::toplevels(tk)) {
      if (!tk.call("winfo", "ismapped", w).to_bool()) continue;
      const std::string cls = tk.call("winfo", "class", w).str();
      if (cls == SmartInputDialog::kClass) {
        // Only the first prompt gets a value; later ones are confirmed with what they already
        // hold.
        if (prompts++ == 0) tk.call(w + SmartInputDialog::kCombo, "set", "3405");
        tk.call(w + SmartInputDialog::kConfirm, "invoke");
      } else if (cls == D::kClass) {
        road_dialog_seen = true;
        tk.call(tk.call("wm", "protocol", w, "WM_DELETE_WINDOW").str());
      }
    }
    return road_dialog_seen;
  }});
  // Both conditions are needed: the worker may return before the last box has been shown and
  // recorded.
  ASSERT_TRUE(test::pump_until(tk, [&] { return finished.load() && boxes.seen().size() >= 2; }, 40s))
      << log_text();
  EXPECT_TRUE(road_dialog_seen);
  const std::string stem = "3dRoad_Khu_đồi_Đường_2024_.dxf";
  EXPECT_TRUE(fs::exists(dir / ("3D_Result_" + stem)));
  EXPECT_TRUE(fs::exists(dir / ("2D_Result_" + stem)));
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_EQ(boxes.seen()[0].message, "Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_" + stem);
  EXPECT_EQ(boxes.seen()[1].message, "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
  // Closing the dialog is a choice, not a failure: the log may hold neither an item for the road
  // nor an error.
  const std::string log = log_text();
  EXPECT_EQ(log.find("thiết kế đường"), std::string::npos) << "no road item: " << log;
  EXPECT_EQ(log.find("đường 3D"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lỗi"), std::string::npos) << log;
}

}  // namespace
}  // namespace rc::app
