// Step 2's launch: the selection, the project folder's name, the BuildParams
// record and the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>

#include "base/files.h"
#include "base/unicode.h"
#include "input/step2.h"
#include "input_test_util.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using geo::GeomKind;
using geo::KmlFeature;

KmlFeature named(std::string name) { return {std::move(name), {GeomKind::Point, {{105.8, 21.0}}}, ""}; }

std::vector<KmlFeature> features_named(const std::vector<std::string>& names) {
  std::vector<KmlFeature> out;
  for (const auto& n : names) out.push_back(named(n));
  return out;
}

TEST(Step2Selection, NothingSelectedOnlyLogs) {
  LogRecorder log;
  EXPECT_FALSE(input::step2_confirm_selection(features_named({"A"}), {}, "contour", log.sink()));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Vui lòng chọn 1 ranh giới tuyến gốc"});
}

TEST(Step2Selection, RowsComeInTableOrderWhateverTheClickOrder) {
  LogRecorder log;
  const auto s = input::step2_confirm_selection(features_named({"A", "B", "C"}), {2, 0}, "line", log.sink());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->idx, 0);
  EXPECT_EQ(s->selected_indices, (std::vector<int>{0, 2}));
  EXPECT_EQ(s->selected_name, "A");
  EXPECT_EQ(s->full_batch_name, "A-C");
  EXPECT_EQ(s->mode, "line");
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : A-C , KIỂU DỰNG 3D :line "});
}

TEST(Step2Folder, NameRules) {
  const std::string a17(17, 'a'), b16(16, 'b'), c16(16, 'c'), c15(15, 'c');
  std::string viet25;  // 25 code points, 50 bytes
  for (int i = 0; i < 25; ++i) viet25 += "ạ";
  const std::string long80(80, 'x');
  struct Case {
    const char* what;
    std::string kml;
    std::vector<std::string> names;
    std::string expected;  // before "_" + timemask
  };
  const Case cases[] = {
      {"one row", "/d/farm.kml", {"Lô A"}, "farm_Lô_A"},
      {"two rows", "/d/farm.kml", {"A", "B"}, "farm_A-B"},
      {"51 characters joined", "/d/farm.kml", {a17, b16, c16}, "farm_" + a17 + "_and_2_others"},
      {"50 characters joined", "/d/farm.kml", {a17, b16, c15}, "farm_" + a17 + "-" + b16 + "-" + c15},
      {"counted in code points", "/d/farm.kml", {viet25, std::string(24, 'b')}, "farm_" + viet25 + "-" + std::string(24, 'b')},
      {"one long name", "/d/farm.kml", {long80}, "farm_" + long80},
      {"capital extension stays", "/d/Site.KML", {"A"}, "Site.KML_A"},
      {"every .kml removed", "/d/a.kml.kml", {"A"}, "a_A"},
      {"thirteen characters", "/d/f.kml", {"a<b>c/d\\e\"f:g;h?i*j|k=l,m n"}, "f_a_b_c_d_e_f_g_h_i_j_k_l_m_n"},
      {"blank slash blank", "/d/f.kml", {"a / b"}, "f_a___b"},
      {"others stay", "/d/f.kml", {"Lô.1-(mới)[2]_x"}, "f_Lô.1-(mới)[2]_x"},
      {"joined names are cleaned too", "/d/f.kml", {"a b", "c:d"}, "f_a_b-c_d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> rows;
    for (size_t i = 0; i < c.names.size(); ++i) rows.push_back(static_cast<int>(i));
    LogRecorder log;
    const auto s = input::step2_confirm_selection(features_named(c.names), rows, "contour", log.sink());
    ASSERT_TRUE(s);
    EXPECT_EQ(input::project_folder_name(c.kml, *s, "2024-05-06-070809"), c.expected + "_2024-05-06-070809");
  }
}

// Control characters in a name cannot stand in a folder name; a name longer
// than a folder name may be is cut on a character boundary, the time stamp
// kept whole at the end.
TEST(Step2FolderName, ControlCharactersAndLength) {
  const std::string stamp = "2024-05-06-070809";
  const auto folder = [&](const std::string& kml, const std::string& name) {
    LogRecorder log;
    const auto s = input::step2_confirm_selection(features_named({name}), {0}, "contour", log.sink());
    return input::project_folder_name(kml, *s, stamp);
  };
  EXPECT_EQ(folder("/d/f.kml", "Lô\tA\r\nB\x7F" "C"), "f_Lô_A__B_C_" + stamp);
  EXPECT_EQ(folder("/d/tab\tmap.kml", "A"), "tab_map_A_" + stamp);

  // "f_" + name + "_" + stamp: a name of 235 bytes fills 255 exactly and stays whole; one more byte is cut.
  const std::string fits(235, 'x');
  EXPECT_EQ(folder("/d/f.kml", fits), "f_" + fits + "_" + stamp);
  EXPECT_EQ(folder("/d/f.kml", fits + "y"), "f_" + fits + "_" + stamp);

  std::string viet;
  for (int i = 0; i < 300; ++i) viet += "ộ";
  const std::string cut = folder("/d/f.kml", viet);
  EXPECT_LE(cut.size(), base::kMaxFileNameBytes);
  EXPECT_TRUE(base::is_valid_utf8(cut));
  EXPECT_EQ(cut, "f_" + viet.substr(0, 78 * 3) + "_" + stamp);  // 2 + 234 + 18 bytes
}

TEST(Step2Modes, WhichModesReadHeights) {
  EXPECT_TRUE(input::mode_needs_elevation("contour"));
  EXPECT_TRUE(input::mode_needs_elevation("line"));
  EXPECT_TRUE(input::mode_needs_elevation("3dRoad"));
  EXPECT_TRUE(input::mode_needs_elevation("auto_route"));
  EXPECT_FALSE(input::mode_needs_elevation("generate_straight_rows"));
  ASSERT_EQ(std::size(input::kBuildModes), 5u);
  EXPECT_EQ(input::kBuildModes[0].value, input::kDefaultBuildMode);
  for (const auto& m : input::kBuildModes) EXPECT_TRUE(input::is_build_mode(m.value));
  EXPECT_FALSE(input::is_build_mode("Contour"));
}

input::LaunchRequest request(const fs::path& kml, const std::vector<KmlFeature>& features, std::vector<int> rows,
                             const std::string& mode) {
  LogRecorder ignore;
  input::LaunchRequest req;
  req.kml_path = u8(kml);
  req.features = features;
  req.selection = *input::step2_confirm_selection(features, rows, mode, ignore.sink());
  req.timemask = "2024-05-06-070809";
  return req;
}

TEST(Step2Params, RecordFieldsAndTheFolder) {
  ScratchDir dir;
  const auto features = features_named({"A", "B", "C"});
  auto req = request(dir / "farm.kml", features, {2, 1}, "contour");
  req.elevation.elevation_type = ".txt";
  req.elevation.samples.lons = {105.8, 105.9};
  req.elevation.samples.lats = {21.0, 21.1};
  req.elevation.samples.alts = {10, 11};
  LogRecorder log;
  const auto p = input::prepare_build(req, log.sink());
  const std::string namemask = "farm_B-C_2024-05-06-070809";
  EXPECT_EQ(log.lines, std::vector<std::string>{"Tạo thư mục dự án: " + namemask});
  EXPECT_TRUE(fs::is_directory(dir.path() / namemask));
  EXPECT_EQ(p.idx, 1);
  EXPECT_EQ(p.mode, "contour");
  EXPECT_EQ(p.kml_path, u8(dir / "farm.kml"));
  EXPECT_EQ(p.output_folder, u8(dir / namemask));
  EXPECT_EQ(p.lons, (std::vector<double>{105.8, 105.9}));
  EXPECT_EQ(p.lats, (std::vector<double>{21.0, 21.1}));
  EXPECT_EQ(p.alts, (std::vector<double>{10, 11}));
  EXPECT_EQ(p.features, features);
  EXPECT_EQ(p.namemask, namemask);
  EXPECT_EQ(p.timemask, "2024-05-06-070809");
  EXPECT_EQ(p.selected_name, "B");
  EXPECT_EQ(p.elevation_type, ".txt");
  EXPECT_EQ(p.selected_indices, (std::vector<int>{1, 2}));

}

// Builds of one KML and selection started in the same second (one time
// stamp): the first keeps the plain name, each later one takes the next free
// "_{n}", and every name the record carries (folder, namemask) is the one it
// got.
TEST(Step2Folder, BuildsOfTheSameSecondGetFoldersOfTheirOwn) {
  ScratchDir dir;
  const auto req = request(dir / "farm.kml", features_named({"A"}), {0}, "contour");
  const std::string name = "farm_A_2024-05-06-070809";
  for (const std::string& expected : {name, name + "_2", name + "_3"}) {
    LogRecorder log;
    const auto p = input::prepare_build(req, log.sink());
    EXPECT_EQ(p.namemask, expected);
    EXPECT_EQ(p.output_folder, u8(dir / expected));
    EXPECT_TRUE(fs::is_directory(dir / expected));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Tạo thư mục dự án: " + expected});
  }
  // A file that stands on the next name is passed over, untouched.
  write_text(dir / (name + "_4"), "tệp");
  EXPECT_EQ(input::prepare_build(req, [](const std::string&) {}).namemask, name + "_5");
  EXPECT_EQ(read_text(dir / (name + "_4")), "tệp");
}

// Eight launches racing for one name each get a folder of their own.
TEST(Step2Folder, LaunchesRacingForOneNameEachGetTheirOwnFolder) {
  ScratchDir dir;
  const auto req = request(dir / "farm.kml", features_named({"A"}), {0}, "generate_straight_rows");
  std::vector<std::future<std::string>> launches;
  for (int i = 0; i < 8; ++i) {
    launches.push_back(std::async(std::launch::async, [&req] {
      return input::prepare_build(req, [](const std::string&) {}).namemask;
    }));
  }
  std::set<std::string> names;
  for (auto& f : launches) names.insert(f.get());
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(list_dir(dir.path()).size(), 8u);
  EXPECT_TRUE(names.contains("farm_A_2024-05-06-070809"));
  EXPECT_TRUE(names.contains("farm_A_2024-05-06-070809_8"));
}

// The number joins the time stamp at the end of the name; a long selection
// is cut to make room for it, never the stamp or the number.
TEST(Step2FolderName, TheNumberFollowsTheTimeStampWithinTheLimit) {
  const std::string stamp = "2024-05-06-070809";
  LogRecorder log;
  const std::string fits(235, 'x');  // "f_" + name + "_" + stamp: 255 bytes
  const auto s = input::step2_confirm_selection(features_named({fits}), {0}, "contour", log.sink());
  EXPECT_EQ(input::project_folder_name("/d/f.kml", *s, stamp, 1), "f_" + fits + "_" + stamp);
  EXPECT_EQ(input::project_folder_name("/d/f.kml", *s, stamp, 2), "f_" + fits.substr(2) + "_" + stamp + "_2");
  EXPECT_EQ(input::project_folder_name("/d/f.kml", *s, stamp, 12), "f_" + fits.substr(3) + "_" + stamp + "_12");
}

TEST(Step2Params, PlantingModeHasNoSamplesAndDigitNamesStayText) {
  ScratchDir dir;
  const auto p = input::prepare_build(request(dir / "f.kml", features_named({"007"}), {0}, "generate_straight_rows"),
                                      [](const std::string&) {});
  EXPECT_TRUE(p.lons.empty() && p.lats.empty() && p.alts.empty());
  EXPECT_EQ(p.elevation_type, "");
  EXPECT_EQ(p.selected_name, "007");
  EXPECT_EQ(p.namemask, "f_007_2024-05-06-070809");
}

// Both ends of the control ranges in a feature name: the first and last C0
// and C1 characters and DEL become "_" in the folder name; the no-break space
// right after C1 stays as it is.
TEST(Step2FolderName, FirstAndLastControlCharactersOfEachRange) {
  const std::string stamp = "2024-05-06-070809";
  struct Case {
    std::string name;
    std::string folder;
  };
  const Case cases[] = {
      {std::string("A\0B", 3), "f_A_B_"}, {"A\x01" "B", "f_A_B_"},     {"A\x1F" "B", "f_A_B_"},
      {"A\x7F" "B", "f_A_B_"},           {"A\xC2\x80" "B", "f_A_B_"}, {"A\xC2\x9F" "B", "f_A_B_"},
      {"A\xC2\xA0" "B", "f_A\xC2\xA0" "B_"}, {"A~B", "f_A~B_"},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    const auto s = input::step2_confirm_selection(features_named({c.name}), {0}, "contour", log.sink());
    ASSERT_TRUE(s);
    EXPECT_EQ(input::project_folder_name("/d/f.kml", *s, stamp), c.folder + stamp) << c.folder;
  }
}

// A 300-character feature name launched the build into "File name too
// long"; the folder is now made under the cut name.
TEST(Step2FolderName, AThreeHundredCharacterNameMakesItsFolder) {
  ScratchDir dir;
  std::string name;
  for (int i = 0; i < 300; ++i) name += "Đ";
  LogRecorder log;
  const auto p = input::prepare_build(request(dir / "farm.kml", features_named({name}), {0}, "contour"), log.sink());
  EXPECT_TRUE(fs::is_directory(base::path_from_utf8(p.output_folder)));
  EXPECT_LE(p.namemask.size(), base::kMaxFileNameBytes);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Tạo thư mục dự án: " + p.namemask});
}

// Answers every prompt by closing it and records what the build posts.
class RecordingUi : public pipeline::BuildUi {
 public:
  void post(const std::string& kind, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu);
    posts.emplace_back(kind, text);
  }
  std::optional<std::string> ask_text(const std::string&, const std::string&, const std::vector<std::string>&) override {
    return std::nullopt;
  }
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<design::ContourParams> ask_contour_params(double, double) override { return std::nullopt; }
  std::optional<design::TerraceParams> ask_terrace_params() override { return std::nullopt; }
  std::vector<geo::XY> pick_route_points(const routing::PickerScene&) override { return {}; }
  std::optional<design::RowPlantingParams> ask_row_planting_params() override { return std::nullopt; }
  void show_info(const std::string&, const std::string&) override {}
  void show_warning(const std::string&, const std::string&) override {}
  void show_error(const std::string&, const std::string&) override {}
  std::optional<design::RoadParams> ask_road_params() override { return std::nullopt; }
  void clear_table() override {}
  void append_table_row(const pipeline::TableRow&) override {}

  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> posts;
};

// A user interface whose first `failures` posts fail, with `fault` thrown.
class FailingPostUi : public RecordingUi {
 public:
  FailingPostUi(int failures, std::function<void()> fault) : failures_(failures), fault_(std::move(fault)) {}
  void post(const std::string& kind, const std::string& text) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (failures_ > 0) {
        --failures_;
        fault_();
      }
    }
    RecordingUi::post(kind, text);
  }

 private:
  int failures_;
  std::function<void()> fault_;
};

// The worker cannot even report its own failure (its first post fails): the
// start-up guard around it still ends the build with an error item and the
// final item, which bring the window's cursor back; when no post gets
// through at all, the program goes on and the worker's thread still ends.
// The guard ends the build with the error item alone, as the worker does.
TEST(Step2Launch, StartUpGuardEndsTheBuildWhenTheWorkerCannotReport) {
  struct Case {
    const char* what;
    int failures;
    std::function<void()> fault;
    std::vector<std::pair<std::string, std::string>> posts;
  };
  const Case cases[] = {
      {"error with a text", 1, [] { throw std::runtime_error("hàng đợi đầy"); },
       {{"error", "Lỗi luồng phụ: hàng đợi đầy"}}},
      {"anything else", 1, [] { throw 7; }, {{"error", "Lỗi luồng phụ: lỗi không xác định"}}},
      {"every post fails", 1000, [] { throw std::runtime_error("cửa sổ đã đóng"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pipeline::BuildParams p;
    p.features = features_named({"A"});
    p.idx = 1;  // past the end: the worker fails at once and reports it
    p.selected_indices = {1};
    p.mode = "contour";
    auto ui = std::make_shared<FailingPostUi>(c.failures, c.fault);
    std::promise<void> finished;
    auto fut = finished.get_future();
    input::start_build_worker(std::move(p), ui, [&] { finished.set_value(); });
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::lock_guard<std::mutex> lock(ui->mu);
    EXPECT_EQ(ui->posts, c.posts);
  }
}

TEST(Step2Launch, StartsTheWorkerOnItsOwnThreadWithTheBusyCursor) {
  ScratchDir dir;
  auto ui = std::make_shared<RecordingUi>();
  std::vector<bool> cursor;
  std::promise<std::thread::id> finished;
  auto fut = finished.get_future();
  std::optional<pipeline::BuildParams> seen;
  LogRecorder log;
  const auto r = input::launch_build(
      request(dir / "farm.kml", features_named({"A"}), {0}, "generate_straight_rows"), log.sink(), ui,
      [&](bool busy) { cursor.push_back(busy); }, [&](const pipeline::BuildParams& p) { seen = p; },
      [&] { finished.set_value(std::this_thread::get_id()); });
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.alert);
  EXPECT_EQ(cursor, std::vector<bool>{true});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->namemask, "farm_A_2024-05-06-070809");
  ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(fut.get() != std::this_thread::get_id());  // the worker ran on its own thread
  std::lock_guard<std::mutex> lock(ui->mu);
  ASSERT_FALSE(ui->posts.empty());
  const std::string last = ui->posts.back().first;
  EXPECT_TRUE(last == "done" || last == "error") << last;
}

// A build that ends without writing a file (its coordinate prompt
// cancelled) takes its empty project folder with it, before on_finished
// runs; a file that appeared in the folder meanwhile (the user's own) keeps
// the folder and the file.
TEST(Step2Launch, TheFolderOfABuildThatWroteNothingIsRemovedButNeverAFile) {
  // A user interface that drops a file of the user's into the project
  // folder when the build asks its first question.
  class DroppingUi : public RecordingUi {
   public:
    std::optional<std::string> ask_text(const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
      if (!drop_into.empty()) write_text(drop_into / "ghi chú.txt", "của tôi");
      return std::nullopt;
    }
    fs::path drop_into;
  };
  for (const bool user_file : {false, true}) {
    SCOPED_TRACE(user_file ? "a file of the user's in the folder" : "an empty folder");
    ScratchDir dir;
    const fs::path folder = dir / "farm_A_2024-05-06-070809";
    auto ui = std::make_shared<DroppingUi>();
    if (user_file) ui->drop_into = folder;
    std::promise<bool> finished;
    auto fut = finished.get_future();
    LogRecorder log;
    const auto r = input::launch_build(request(dir / "farm.kml", features_named({"A"}), {0}, "contour"), log.sink(),
                                       ui, {}, {}, [&] { finished.set_value(fs::exists(folder)); });
    ASSERT_TRUE(r.started);
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(fut.get(), user_file) << "the folder as on_finished saw it";
    if (user_file) {
      EXPECT_EQ(read_text(folder / "ghi chú.txt"), "của tôi");
    } else {
      EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
    }
  }
}

TEST(Step2Launch, AnErrorIsLoggedShownAndTheCursorRestored) {
  ScratchDir dir;
  // The KML's folder is a file: the project folder cannot be made.
  write_text(dir / "not-a-folder", "x");
  LogRecorder log;
  std::vector<bool> cursor;
  auto r = input::launch_build(request(dir / "not-a-folder" / "farm.kml", features_named({"A"}), {0}, "contour"),
                               log.sink(), std::make_shared<RecordingUi>(), [&](bool b) { cursor.push_back(b); });
  EXPECT_FALSE(r.started);
  ASSERT_EQ(log.lines.size(), 1u);
  // One Vietnamese sentence that names the folder and the cause, the
  // system's words in parentheses.
  EXPECT_EQ(log.lines[0], "LỖI khởi động dựng 3D: Không tạo được thư mục '" + u8(dir / "not-a-folder") +
                              "': một phần của đường dẫn không phải thư mục (Not a directory)");
  ASSERT_TRUE(r.alert);
  EXPECT_EQ(r.alert->kind, input::Alert::Kind::Error);
  EXPECT_EQ(r.alert->title, "Lỗi");
  EXPECT_TRUE(cursor.empty());  // failed before the cursor was set

  // Failing after the cursor was set puts it back.
  LogRecorder log2;
  cursor.clear();
  r = input::launch_build(request(dir / "farm.kml", features_named({"A"}), {0}, "contour"), log2.sink(), nullptr,
                          [&](bool b) { cursor.push_back(b); });
  EXPECT_FALSE(r.started);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
  ASSERT_FALSE(log2.lines.empty());
  EXPECT_EQ(log2.lines.back().rfind("LỖI khởi động dựng 3D: ", 0), 0u);
  // The folder made before the failure is not left behind.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"not-a-folder"});
}

}  // namespace
}  // namespace rc::test
