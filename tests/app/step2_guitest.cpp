// Step 2 from the main window: the KML chosen in Tk's file dialog, the
// selection window with its five build modes, the elevation file dialog and
// the launch of the build (project folder, busy cursor, worker thread).
#include <gtest/gtest.h>

#include <regex>

#include "app/step2_window.h"
#include "base/strings.h"
#include "input/step2.h"
#include "step_fixture.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using W = Ridgecraft::Widgets;
using S2 = Step2Window;

// Drives step 2 from its button up to the start of a build. What a build was asked to do is read
// from the recorded parameters, and how it went from the log, the message boxes, the cursor and
// the project folder.
class Step2Test : public StepTest {
 protected:
  // The inspector is handed each launch's parameters and stores a copy. An empty list therefore
  // means that no build was started.
  Step2Test() {
    app.step_windows().set_launch_inspector([this](const pipeline::BuildParams& p) { launched.push_back(p); });
  }

  // Presses the step 2 button and picks `kml`; returns the selection window
  // (empty when none opened).
  std::string open_step2(const fs::path& kml) { return StepTest::open_step2(kml, &kml_dialog); }

  // The five radio buttons share one Tk variable per window, so asking the first of them is enough
  // to learn the chosen mode.
  std::string mode_of(const std::string& win) {
    return tk.get_var(tk.call(win + S2::mode_radio(0), "cget", "-variable").str()).str();
  }

  // Removes the empty piece that follows the last line break, so back() is the newest log line.
  // Calling back() needs at least one line to have been logged.
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines = base::split(log_after_ready(), "\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  test::FileDialogSeen kml_dialog;
  std::vector<pipeline::BuildParams> launched;  // touched on the GUI thread only
};

TEST_F(Step2Test, WindowListsTheFeaturesAndOffersTheFiveModes) {
  show_window();
  const std::string win = open_step2(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(kml_dialog.title, "1. Chọn sơ đồ KML");
  EXPECT_EQ(kml_dialog.filetypes, (std::vector<std::pair<std::string, std::string>>{{"KML", "*.[kK][mM][lL]"}, {"Tất cả", "*.*"}}));
  EXPECT_EQ(log_after_ready(), "> Đã chọn Sơ đồ: parcels.kml\n> Đã tải thành công 5 đối tượng từ KML.\n");

  EXPECT_EQ(tk.call("wm", "title", win).str(), "Cấu hình Dựng 3D ");
  EXPECT_EQ(tk.call("winfo", "width", win).to_int(), 700);
  EXPECT_EQ(tk.call("winfo", "height", win).to_int(), 850);
  EXPECT_TRUE(tk.call("wm", "attributes", win, "-topmost").to_bool());
  EXPECT_EQ(tk.call("grab", "current").str(), "");

  const std::string tree = win + S2::kTree;
  EXPECT_EQ(tk.call(tree, "cget", "-columns").to_strings(), (std::vector<std::string>{"no", "name", "type"}));
  // "headings" leaves out Tk's built-in tree column, so just the three named columns are shown.
  EXPECT_EQ(tk.call(tree, "cget", "-show").str(), "headings");
  EXPECT_EQ(tk.call(tree, "cget", "-selectmode").str(), "extended");
  EXPECT_EQ(tk.call(tree, "cget", "-height").to_int(), 10);
  EXPECT_EQ(tk.call(tree, "cget", "-style").str(), "");  // the application's dark "Treeview"
  const std::vector<std::string> headings = {"STT", "TÊN LAYER", "LOẠI HÌNH HỌC"};
  // Headings are compared by the column's place, through the ids the table itself reports.
  for (size_t i = 0; i < headings.size(); ++i) {
    const std::string id = tk.call(tree, "cget", "-columns").to_strings()[i];
    EXPECT_EQ(tk.call(tree, "heading", id, "-text").str(), headings[i]);
  }
  EXPECT_TRUE(tk.call(tree, "column", "name", "-stretch").to_bool());
  EXPECT_EQ(tk.call(tree, "column", "no", "-anchor").str(), "center");
  EXPECT_EQ(tk.call(tree, "column", "type", "-anchor").str(), "center");
  EXPECT_EQ(table_rows(tree), (std::vector<std::vector<std::string>>{{"1", "Lô A", "Polygon"},
                                                                     {"2", "Đường 1", "LineString"},
                                                                     {"3", "Lô B", "Polygon"},
                                                                     {"4", "MOC_00", "Point"},
                                                                     {"5", "Thửa [exec ls] $x {y}", "Polygon"}}));
  EXPECT_TRUE(tk.call(tree, "selection").to_strings().empty());

  // Listed in the order of mode_radio's index. The first string is the value the radio button
  // stores, which later arrives as the mode in the build's parameters; the second is the label the
  // user reads.
  const std::pair<const char*, const char*> modes[] = {
      {"contour", "3D - Dựng Bề mặt (Mesh + Đồng mức + Cắt băng)"},
      {"line", "3D - Trắc dọc Tuyến "},
      {"3dRoad", "3D - Dựng Bảng Vẽ 3D Đường Đi (Mặt & Vách)"},
      {"auto_route", "3D - Phóng tuyến đường tự động (Đang thử nghiệm)"},
      {"generate_straight_rows", "2D - Phân luống vào lô trồng (giữ Ctr để chọn nhiều lô )"},
  };
  EXPECT_EQ(mode_of(win), "contour");
  for (int i = 0; i < 5; ++i) {
    const std::string radio = win + S2::mode_radio(i);
    EXPECT_EQ(tk.call(radio, "cget", "-text").str(), modes[i].second);
    EXPECT_EQ(tk.call(radio, "cget", "-value").str(), modes[i].first);
  }
  // Index 3 is the fourth entry above, "auto_route".
  tk.call(win + S2::mode_radio(3), "invoke");
  EXPECT_EQ(mode_of(win), "auto_route");

  // A plain Tk button, dark green with white text.
  const std::string confirm = win + S2::kConfirm;
  EXPECT_EQ(tk.call("winfo", "class", confirm).str(), "Button");
  EXPECT_EQ(tk.call(confirm, "cget", "-text").str(), "XÁC NHẬN DỰNG 3D");
  EXPECT_EQ(tk.call(confirm, "cget", "-background").str(), "#1b5e20");
  EXPECT_EQ(tk.call(confirm, "cget", "-foreground").str(), "white");
}

// Unlike step 1, which warns in a box, an empty selection here leaves a line in the log and
// nothing else.
TEST_F(Step2Test, NothingSelectedOnlyLogsAndTheWindowKeepsItsMode) {
  show_window();
  const std::string win = open_step2(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  // Moves the mode off its default, so that a window which reset itself would be noticed.
  tk.call(win + S2::mode_radio(1), "invoke");
  test::BoxAnswerer boxes(tk, {});
  tk.call(win + S2::kConfirm, "invoke");
  test::pump_for(tk, 60ms);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_FALSE(test::open_file_dialog(tk).has_value());
  EXPECT_EQ(log_lines().back(), "> Vui lòng chọn 1 ranh giới tuyến gốc");
  EXPECT_TRUE(tk.call("winfo", "viewable", win).to_bool());
  EXPECT_EQ(mode_of(win), "line");
  EXPECT_TRUE(launched.empty());
}

// Follows a build from the confirm button to its end. The elevation file is chosen, the project
// folder made and the worker started; the worker then asks for the coordinate system, and
// cancelling that prompt ends it early, before it writes a file.
TEST_F(Step2Test, ConfirmWithTwoRowsLoadsTheHeightsMakesTheFolderAndStartsTheBuild) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  const fs::path heights = copy_fixture("heights.txt");
  const std::string win = open_step2(kml);
  ASSERT_FALSE(win.empty());
  const std::string tree = win + S2::kTree;
  // Clicked in reverse, third row first, so that the recorded indices show whether the table's
  // order is used.
  click_row(tree, 2);
  click_row(tree, 0, /*ctrl=*/true);

  test::FileDialogSeen elevation_dialog;
  std::string cursor_during_build;
  bool folder_during_build = false;
  std::vector<std::string> prompts;
  // The steps run one after another: the file dialog opens during the press of the confirm button,
  // while the prompt comes later from the running build.
  test::Steps steps(tk, {test::answer_file_dialog(tk, heights, &elevation_dialog),
                         // The worker's first prompt: the coordinate system. Cancelling it ends the build.
                         answer_prompt("", &prompts, [&] {
                           // The prompt is the one moment at which the build is surely under way,
                           // so the cursor and the folder are noted there and compared after it
                           // has ended.
                           cursor_during_build = cursor();
                           // The first operand protects the index when no launch has been
                           // recorded.
                           folder_during_build = !launched.empty() && fs::is_directory(launched[0].output_folder);
                         })});
  test::BoxAnswerer boxes(tk, {});
  tk.call(win + S2::kConfirm, "invoke");
  EXPECT_FALSE(tk.widget_exists(win));
  // The worker's prompt and its closing box are served by the GUI thread's event loop. The test
  // has to keep pumping events, as a plain sleep would leave both sides waiting.
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return steps.done() && !boxes.seen().empty(); }, 20s));
  // The closing box can be seen before the build is counted as finished. The cursor and the folder
  // are settled only after that, so this second wait comes before the checks on them.
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return app.step_windows().running_builds() == 0; }, 20s));

  EXPECT_EQ(elevation_dialog.title, "Chọn dữ liệu cao độ (Dữ liệu phải bao phủ đối tượng muốn vẽ)");
  EXPECT_EQ(elevation_dialog.filetypes,
            (std::vector<std::pair<std::string, std::string>>{{"Elevation files", "*.[tT][xX][tT] *.[tT][iI][fF]"},
                                                              {"Text files", "*.[tT][xX][tT]"},
                                                              {"GeoTIFF files", "*.[tT][iI][fF]"},
                                                              {"Tất cả", "*.*"}}));
  // Tk shows a type's patterns after its label.
  EXPECT_EQ(elevation_dialog.initial_filter.rfind("Elevation files (", 0), 0u) << elevation_dialog.initial_filter;

  // The record: rows in table order, whatever the order of clicking.
  ASSERT_EQ(launched.size(), 1u);
  // The reference points into the vector, so it stays valid as long as no further launch is
  // recorded.
  const pipeline::BuildParams& p = launched[0];
  // The first selected row in table order, counted from zero, and the same row selected_name
  // refers to.
  EXPECT_EQ(p.idx, 0);
  EXPECT_EQ(p.selected_indices, (std::vector<int>{0, 2}));
  EXPECT_EQ(p.selected_name, "Lô A");
  EXPECT_EQ(p.mode, "contour");
  EXPECT_EQ(p.kml_path, base::path_to_utf8(kml));
  EXPECT_EQ(p.elevation_type, ".txt");
  // The number of points in the heights file, the same 81 that the log reports. There must be one
  // longitude for each height.
  EXPECT_EQ(p.alts.size(), 81u);
  EXPECT_EQ(p.lons.size(), 81u);
  EXPECT_EQ(p.features.size(), 5u);
  EXPECT_TRUE(std::regex_match(p.timemask, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}"))) << p.timemask;
  // Built from the KML's name without its extension, the selected names joined by "-" with blanks
  // turned into "_", and the time stamp. Here that gives "parcels_Lô_A-Lô_B_" and the stamp.
  EXPECT_EQ(p.namemask, "parcels_Lô_A-Lô_B_" + p.timemask);
  // The project folder is made next to the KML the user picked.
  EXPECT_EQ(p.output_folder, base::path_to_utf8(work / p.namemask));
  // Made for the build, and removed again once the cancelled build had
  // ended without writing a file.
  EXPECT_FALSE(fs::exists(p.output_folder));

  // The busy cursor while the build ran, the normal one after its last item.
  EXPECT_EQ(prompts, std::vector<std::string>{"Chọn hoặc nhập mã EPSG:"});
  EXPECT_EQ(cursor_during_build, "watch");
  EXPECT_TRUE(folder_during_build);
  // An empty cursor name is Tk's default, so the busy cursor has been taken back.
  EXPECT_EQ(cursor(), "");
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "Thành công");
  EXPECT_EQ(boxes.seen()[0].message, "Hủy bỏ: Người dùng không nhập mã EPSG.");

  // The whole log in order: the choice is logged before the heights are loaded, and the folder is
  // made after that.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "> Đã chọn Sơ đồ: parcels.kml",
                             "> Đã tải thành công 5 đối tượng từ KML.",
                             "> Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : Lô A-Lô B , KIỂU DỰNG 3D :contour ",
                             "> Đã nạp 81 điểm từ file TXT.",
                             "> Đã nạp dữ liệu cao độ: heights.txt",
                             "> Tạo thư mục dự án: " + p.namemask,
                             "> Hủy bỏ: Người dùng không nhập mã EPSG.",
                         }));
  EXPECT_TRUE(tk.background_errors().empty());
}

TEST_F(Step2Test, CancellingTheElevationDialogStartsNothing) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  const std::string win = open_step2(kml);
  ASSERT_FALSE(win.empty());
  click_row(win + S2::kTree, 1);
  tk.call(win + S2::mode_radio(1), "invoke");
  // The empty path cancels the elevation dialog.
  test::Steps steps(tk, {test::answer_file_dialog(tk, fs::path())});
  tk.call(win + S2::kConfirm, "invoke");
  EXPECT_TRUE(steps.done());
  // Leaves time for a build started by mistake to show itself before its absence is checked.
  test::pump_for(tk, 200ms);
  // The selection window closes on confirm, even though the cancelled file dialog means no build
  // follows.
  EXPECT_FALSE(tk.widget_exists(win));
  // Just the copied KML is left, so no project folder was made before the elevation file was
  // known.
  EXPECT_EQ(entries(work.path()), std::vector<std::string>{"parcels.kml"});
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(app.step_windows().running_builds(), 0);
  EXPECT_EQ(cursor(), "");
  EXPECT_EQ(log_lines().back(), "> Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : Đường 1 , KIỂU DỰNG 3D :line ");
  EXPECT_TRUE(windows_of_class(SmartInputDialog::kClass).empty());
}

TEST_F(Step2Test, PlantingModeAsksForNoElevationFile) {
  show_window();
  const std::string win = open_step2(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  // The fifth row, whose name holds brackets, a dollar sign and braces, to see what becomes of
  // them in the folder's name.
  click_row(win + S2::kTree, 4);
  tk.call(win + S2::mode_radio(4), "invoke");
  bool file_dialog_seen = false;
  // A watcher beside the real steps. It returns false each time and so keeps looking for the whole
  // test. Should a file dialog appear, it is noted and cancelled, so the test fails on the flag
  // and does not hang in the dialog.
  test::Steps watch(tk, {[&] {
                      if (test::open_file_dialog(tk)) {
                        file_dialog_seen = true;
                        test::cancel_file_dialog(tk, *test::open_file_dialog(tk));
                      }
                      return false;
                    }});
  // Kept apart from the watcher because steps in one list wait for each other, and the watcher
  // never finishes.
  test::Steps steps(tk, {answer_prompt("")});
  test::BoxAnswerer boxes(tk, {});
  tk.call(win + S2::kConfirm, "invoke");
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return steps.done() && !boxes.seen().empty(); }, 20s));
  EXPECT_FALSE(file_dialog_seen);
  ASSERT_EQ(launched.size(), 1u);
  const pipeline::BuildParams& p = launched[0];
  EXPECT_EQ(p.mode, "generate_straight_rows");
  // With no elevation file there is neither a type nor a single height, and the build must still
  // be launched.
  EXPECT_EQ(p.elevation_type, "");
  EXPECT_TRUE(p.lons.empty() && p.lats.empty() && p.alts.empty());
  EXPECT_EQ(p.selected_name, "Thửa [exec ls] $x {y}");
  // The name's blanks become "_"; its brackets and signs stay.
  EXPECT_EQ(p.namemask, "parcels_Thửa_[exec_ls]_$x_{y}_" + p.timemask);
  // The folder is removed at the end of the build, so its absence may be checked only once no
  // build is running.
  ASSERT_TRUE(test::pump_until(
      tk, [&] { return app.step_windows().running_builds() == 0; }, 20s));
  EXPECT_FALSE(fs::exists(p.output_folder));  // the cancelled build wrote nothing
  EXPECT_EQ(cursor(), "");
}

TEST_F(Step2Test, AFolderThatCannotBeMadeIsLoggedShownAndLeavesTheCursorNormal) {
  show_window();
  // The KML's folder is replaced by a plain file once the window has read
  // the KML: the project folder cannot be made inside it.
  const fs::path site = work / "khu";
  fs::create_directory(site);
  const fs::path kml = site / "dài.kml";
  base::write_file_atomic(
      kml, "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>Lô A"
           "</name><Point><coordinates>105.8,21</coordinates></Point></Placemark></kml>");
  const std::string win = open_step2(kml);
  ASSERT_FALSE(win.empty());
  // Safe for the window, which already holds the features it read. A plain file then takes the
  // folder's name, so making a directory below it must fail, whatever the user's rights are.
  fs::remove_all(site);
  base::write_file_atomic(site, "không phải thư mục");
  click_row(win + S2::kTree, 0);
  // The planting mode asks for no elevation file, which takes the press straight to making the
  // folder.
  tk.call(win + S2::mode_radio(4), "invoke");
  test::BoxAnswerer boxes(tk, {});
  tk.call(win + S2::kConfirm, "invoke");
  test::pump_for(tk, 60ms);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "Lỗi");
  EXPECT_EQ(boxes.seen()[0].icon, "error");
  EXPECT_EQ(boxes.seen()[0].message.rfind("Không khởi động được dựng 3D: ", 0), 0u) << boxes.seen()[0].message;
  const std::string last = log_lines().back();
  EXPECT_EQ(last.rfind("> LỖI", 0), 0u) << last;
  // The line must be longer than its fixed beginning, which means that a reason for the failure
  // follows.
  EXPECT_GT(last.size(), std::string("> LỖI khởi động dựng 3D: ").size());
  // The failure comes before the launch: no parameters were recorded, no build is counted, and the
  // cursor is back to normal.
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(app.step_windows().running_builds(), 0);
  EXPECT_EQ(cursor(), "");
  // Nothing was added beside the plain file, and the next check makes sure it was not replaced by
  // a folder.
  EXPECT_EQ(entries(work.path()), std::vector<std::string>{"khu"});
  EXPECT_TRUE(fs::is_regular_file(site));
}

TEST_F(Step2Test, SeveralWindowsAtOnceEachWithItsOwnChoicesAndTimeStamp) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  const std::string first = open_step2(kml);
  std::this_thread::sleep_for(1100ms);  // the second press gets a later time stamp
  const std::string second = open_step2(kml);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_NE(first, second);
  tk.call(second + S2::mode_radio(4), "invoke");
  EXPECT_EQ(mode_of(first), "contour");
  click_row(first + S2::kTree, 0);
  // A click in one window must not select a row in the other, although both show the same file.
  EXPECT_TRUE(tk.call(second + S2::kTree, "selection").to_strings().empty());

  // Launch both, the later window first: each build carries its own window's stamp.
  click_row(second + S2::kTree, 2);
  // Runs the windows in the opposite order to their opening. A stamp taken at launch would then
  // sort the other way round from one taken when the window was opened.
  for (const std::string& win : {second, first}) {
    test::Steps steps(tk, {answer_prompt("")});
    // Only the first window, in contour mode, opens this dialog. The second is in planting mode
    // and leaves the step unused, so whether it is done is not checked.
    test::Steps elevation(tk, {test::answer_file_dialog(tk, test::data_path("app/heights.txt"))});
    // Made anew in each round, so a box from the earlier build cannot satisfy the wait below.
    test::BoxAnswerer boxes(tk, {});
    tk.call(win + S2::kConfirm, "invoke");
    ASSERT_TRUE(test::pump_until(
        tk, [&] { return steps.done() && !boxes.seen().empty(); }, 20s));
  }
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[0].selected_name, "Lô B");
  EXPECT_EQ(launched[0].mode, "generate_straight_rows");
  EXPECT_EQ(launched[1].selected_name, "Lô A");
  EXPECT_EQ(launched[1].mode, "contour");
  // launched[1] belongs to the window opened first. Comparing the stamps as text is enough: their
  // fields have fixed widths and run from the year down to the time of day.
  EXPECT_LT(launched[1].timemask, launched[0].timemask);
  // The stamp is part of the folder's name, so windows opened on the same KML do not write into
  // one folder.
  EXPECT_NE(launched[0].output_folder, launched[1].output_folder);
  test::pump_for(tk, 50ms);
  EXPECT_TRUE(app.step_windows().open_windows().empty());
}

TEST_F(Step2Test, ScreenshotOfTheSelectionWindow) {
  show_window();
  const std::string win = open_step2(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  click_row(win + S2::kTree, 3);
  tk.call("wm", "geometry", win, "+1150+20");  // away from where other windows open
  // Waits for the window manager to carry out the move, since a picture taken too early would show
  // the old place.
  ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call("winfo", "rootx", win).to_int() >= 1150; }))
      << tk.call("wm", "geometry", win).str();
  const fs::path shot = test::kept_picture("step2_window.png");
  const std::string button = win + S2::kConfirm;
  const std::string tree = win + S2::kTree;
  // The dark green confirm button and the dark table.
  // Read afresh for each picture: the window manager may still move it.
  auto expected = [&]() -> test::PixelExpectations {
    // The first sample is 4 pixels inside the button's top left corner, clear of its text. The
    // second is 6 pixels above the table's lower edge, on the empty ground: five rows do not fill
    // a table that is ten rows high.
    return {
        {{static_cast<int>(tk.call("winfo", "rootx", button).to_int()) + 4,
          static_cast<int>(tk.call("winfo", "rooty", button).to_int()) + 4},
         "#1b5e20"},
        {{static_cast<int>(tk.call("winfo", "rootx", tree).to_int()) + 30,
          static_cast<int>(tk.call("winfo", "rooty", tree).to_int() + tk.call("winfo", "height", tree).to_int()) - 6},
         "#2b2b2b"},
    };
  };
  test::expect_window_pixels(tk, win, shot, expected);
}

}  // namespace
}  // namespace rc::app
