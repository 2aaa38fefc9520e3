// The headless driver end to end: it prints what the window would show and
// leaves the same files behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <regex>
#include <set>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/numtext.h"
#include "base/strings.h"
#include "cad/dxf_readers.h"
#include "design/local_frame.h"
#include "geo/geos.h"
#include "input/kml_reader.h"
#include "input_test_util.h"
#include "support/json.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// Output lines without the final line break (lines keep their trailing blanks).
std::vector<std::string> lines_of(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  // s is the function's own copy, so the trimming above leaves the caller's output alone. All
  // closing line breaks are gone by now, so blank lines at the very end are not counted and the
  // tests can take back() as the last line printed.
  return base::split(s, "\n");
}

// A copy of a fixture in a scratch folder (the steps write next to the KML).
fs::path copy_fixture(const ScratchDir& dir, const std::string& name) {
  // copy_file throws when the target exists, so a fixture can be copied only once into the same
  // scratch folder.
  fs::copy_file(data_path("input/" + name), dir / name);
  return dir / name;
}

// The driver's arguments for a whole planting build of the planting fixture
// (copied into dir once) on rows, answering the code 3405, the prefix V1 and
// the planting dialog's answer.
std::vector<std::string> planting_launch(const ScratchDir& dir, const std::string& rows, const std::string& answer) {
  // The check lets several launches share one folder, as the test of two launches in the same
  // second does: the second call finds the file and does not copy it again, which would throw.
  if (!fs::exists(dir / "planting.kml")) fs::copy_file(data_path("pipeline/planting.kml"), dir / "planting.kml");
  // The time stamp is fixed so that folder and file names can be written out in the tests. The
  // answers are in the order of the prompts.
  return {"launch", u8(dir / "planting.kml"), "--rows", rows, "--mode", "generate_straight_rows", "--timemask",
          "2024-01-02-030405", "--answer", "3405", "--answer", "V1", "--answer", answer};
}

TEST(Cli, KmlListsTheFeatures) {
  const auto r = cli({"kml", u8(data_path("input/farm.kml"))});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The columns are the row number, name, geometry type and number of points. The polygon's 5
  // includes the closing point.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"> Đã tải thành công 3 đối tượng từ KML.",
                                                        "1\tLô A\tPolygon\t5", "2\tĐường 1\tLineString\t2",
                                                        "3\tMOC_00\tPoint\t1"}));
  ScratchDir dir;
  write_text(dir / "bad.kml", "<kml>");
  const auto bad = cli({"kml", u8(dir / "bad.kml")});
  // A KML that cannot be read is a failure of the work, status 1, not of the arguments, status 2.
  // Only the starts of the two lines are compared, so the detail after the colon may change.
  EXPECT_EQ(bad.exit_code, 1);
  const auto l = lines_of(bad.out);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].rfind("> LỖI đọc file KML: ", 0), 0u);
  EXPECT_EQ(l[1].rfind("[error] Lỗi: Không đọc được KML: ", 0), 0u);
}

TEST(Cli, Step1BatchWritesTheFilesAndPrintsTheLog) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // The rows are asked for as 2,1 but the expected log handles Lô A, row 1, first: the order of
  // the table counts, not that of the option. The blanks around 20 are there to be ignored.
  const auto r = cli({"step1", u8(kml), "--rows", "2,1", "--mode", "line", "--spacing", " 20 "});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{"> Đã tải thành công 3 đối tượng từ KML.",
                                      "> --- BẮT ĐẦU XỬ LÝ BATCH RẢI ĐIỂM (2 ĐỐI TƯỢNG) ---",
                                      "> [1/2] Đang rải điểm cho: Lô A...", ">    > THÀNH CÔNG",
                                      "> [2/2] Đang rải điểm cho: Đường 1...", ">    > THÀNH CÔNG",
                                      "> --- HOÀN THÀNH: 2/2 file đã xuất ---", "[info] Xong: Đã rải xong 2 đối tượng."}));
  const auto files = list_dir(dir.path() / base::path_from_utf8("Rải điểm"));
  ASSERT_EQ(files.size(), 2u);
  // The six digits before .kml vary from run to run, so the name is matched by a pattern. Lô comes
  // first in byte order: L is 0x4C, while the first byte of Đ in UTF-8 is 0xC4.
  EXPECT_TRUE(std::regex_match(files[0], std::regex("Lô_A_STEP20\\.0_LINE_[0-9]{6}\\.kml"))) << files[0];
  EXPECT_TRUE(std::regex_match(files[1], std::regex("Đường_1_STEP20\\.0_LINE_[0-9]{6}\\.kml"))) << files[1];
}

TEST(Cli, Step1RefusalsStopAsTheWindowWould) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // args are added after "step1" and the KML; last is the final line the driver must print before
  // it stops.
  struct Case {
    std::vector<std::string> args;
    std::string last;
  };
  // A decimal comma is no number here and a negative spacing is refused with the same message.
  // With no rows the warning is printed. With no spacing the dialog counts as cancelled, so
  // nothing follows the line about the loaded KML.
  const Case cases[] = {
      {{"--rows", "1", "--spacing", "0,5"}, "[error] Lỗi: Vui lòng nhập con số hợp lệ."},
      {{"--rows", "1", "--spacing", "-2"}, "[error] Lỗi: Vui lòng nhập con số hợp lệ."},
      {{"--spacing", "10"}, "[warning] Chú ý: Vui lòng chọn ít nhất một đối tượng trên bảng."},
      {{"--rows", "1"}, "> Đã tải thành công 3 đối tượng từ KML."},  // spacing dialog cancelled
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"step1", u8(kml)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = cli(args);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(lines_of(r.out).back(), c.last);
  }
  // Checked after all four cases, so none of the refusals may have made the output folder.
  EXPECT_FALSE(fs::exists(dir.path() / base::path_from_utf8("Rải điểm")));
  // Status 2 stands for arguments the driver cannot use: a row that does not exist, an unknown
  // option, an unknown command. The refusals above, which the window would also make, give 1.
  EXPECT_EQ(cli({"step1", u8(kml), "--rows", "9", "--spacing", "10"}).exit_code, 2);
  EXPECT_EQ(cli({"step1", u8(kml), "--bogus"}).exit_code, 2);
  EXPECT_EQ(cli({"nothing"}).exit_code, 2);
  const auto help = cli({"help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("ridgecraft-cli launch"), std::string::npos);
}

// farm.kml has three features: row 3 is the last one; 4 is one past the end
// and is refused as a bad argument before anything is written.
TEST(Cli, RowOnePastTheEndIsRefused) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // "2-4" and "1,4" also hold rows that exist, yet the whole list is refused. "0" fails earlier,
  // as a list that cannot be read, and so has a different message.
  for (const char* rows : {"4", "2-4", "1,4", "0"}) {
    SCOPED_TRACE(rows);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"step1", u8(kml), "--rows", rows, "--mode", "line", "--spacing", "50"},
          std::vector<std::string>{"launch", u8(kml), "--rows", rows, "--mode", "generate_straight_rows"}}) {
      const auto r = cli(args);
      EXPECT_EQ(r.exit_code, 2) << r.out;
      // rows is a plain char pointer, so it is made a string before the comparison; == on the
      // pointer would compare addresses. The first three lists share one message because row 4 is
      // what each of them gets wrong.
      EXPECT_EQ(r.err.rfind(std::string(rows) == "0" ? "ridgecraft-cli: bad row list '0'"
                                                     : "ridgecraft-cli: row 4 does not exist (the KML has 3 features)",
                            0),
                0u)
          << r.err;
    }
  }
  // Eight refused commands have run in this folder by now, and the KML is still the only file in
  // it.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"farm.kml"});
  // The counterpart to the refusals: the last row that exists is taken. The scripted cancel then
  // ends the build early.
  const auto last = cli({"launch", u8(kml), "--rows", "3", "--mode", "generate_straight_rows", "--answer", "<cancel>",
                         "--timemask", "2024-01-02-030405"});
  EXPECT_EQ(last.exit_code, 1) << last.out << last.err;  // the build was cancelled: no drawing
  // Rows count from 1 on the command line and from 0 in the record, so row 3 is printed as 2.
  EXPECT_NE(last.out.find("  selected_indices: 2\n"), std::string::npos) << last.out;
}

TEST(Cli, ElevationPrintsTheLogAndTheSamples) {
  const auto r = cli({"elevation", u8(data_path("input/farm.kml")), u8(data_path("input/heights.txt")), "--dump"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The dump gives longitude, latitude and height in the order in which the samples are listed,
  // and a whole number keeps one decimal, as in 21.0 and 14.0.
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"> Đã tải thành công 3 đối tượng từ KML.",
                                                        "> Đã nạp 3 điểm từ file TXT.",
                                                        "> Đã nạp dữ liệu cao độ: heights.txt", "samples: 3",
                                                        "elevation_type: .txt", "105.8\t21.0\t12.5",
                                                        "105.801\t21.001\t14.0", "105.8005\t21.0005\t13.75"}));
}

TEST(Cli, LaunchMakesTheFolderPrintsTheRecordAndRunsTheWorker) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // The fixed time stamp makes the folder name, and with it most of the record below, the same on
  // every run. The cancelled first prompt keeps the output short enough to compare in full.
  const auto r = cli({"launch", u8(kml), "--rows", "1", "--mode", "contour", "--elevation",
                      u8(data_path("input/heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "<cancel>"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;  // the build was cancelled: no drawing
  const std::string namemask = "farm_Lô_A_2024-01-02-030405";
  // The folder was made (its line below) and, left empty by the cancelled
  // build, removed again.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"farm.kml"});
  const auto l = lines_of(r.out);
  // Everything printed before the build's own items, compared line by line. Row 1 appears as idx 0
  // and as selected index 0, and the three samples show up as three values in each of lons, lats
  // and alts.
  const std::vector<std::string> head = {
      "> Đã chọn Sơ đồ: farm.kml",
      "> Đã tải thành công 3 đối tượng từ KML.",
      "> Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : Lô A , KIỂU DỰNG 3D :contour ",
      "> Đã nạp 3 điểm từ file TXT.",
      "> Đã nạp dữ liệu cao độ: heights.txt",
      "> Tạo thư mục dự án: " + namemask,
      "BuildParams:",
      "  idx: 0",
      "  mode: contour",
      "  kml_path: " + u8(kml),
      "  output_folder: " + u8(dir.path() / base::path_from_utf8(namemask)),
      "  lons: 3 values",
      "  lats: 3 values",
      "  alts: 3 values",
      "  features: 3",
      "  namemask: " + namemask,
      "  timemask: 2024-01-02-030405",
      "  selected_name: Lô A",
      "  elevation_type: .txt",
      "  selected_indices: 0",
      "[cursor] watch",
  };
  // Guards the iterator sums below: with fewer lines than head, l.begin() plus head.size() would
  // lie past the end.
  ASSERT_GT(l.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(head.size())), head);
  // The build's items follow as JSON lines: the cancelled coordinate prompt
  // and its one "done" item.
  EXPECT_EQ(std::vector<std::string>(l.begin() + static_cast<long>(head.size()), l.end()),
            (std::vector<std::string>{
                R"({"type":"ask_text","title":"Hệ tọa độ","text":"Chọn hoặc nhập mã EPSG:","values":["9210","3405","4326"],"answer":null})",
                R"({"type":"done","text":"Hủy bỏ: Người dùng không nhập mã EPSG."})"}));
}

TEST(Cli, LaunchRunsAWholeBuildWithScriptedAnswers) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  const auto r = cli({"launch", u8(kml), "--rows", "1", "--mode", "line", "--elevation",
                      u8(data_path("input/heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "3405",
                      "--answer", "Bản 1"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const fs::path folder = dir.path() / base::path_from_utf8("farm_Lô_A_2024-01-02-030405");
  // The prefix typed as "Bản 1" appears in the CSV's name as BAN_1: without accents, in capitals
  // and with an underscore for the blank. The drawings do not carry the prefix.
  for (const char* name : {"2D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf",
                           "3D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf",
                           "THONG_KE_SO_DO_BAN_1_2024-01-02-030405.csv"}) {
    EXPECT_TRUE(fs::exists(folder / base::path_from_utf8(name))) << name;
  }
  const auto l = lines_of(r.out);
  // Compares whole lines, so an item with one more field or another value is not found.
  auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
  EXPECT_TRUE(has(R"({"type":"log","text":"--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_00 ---"})"));
  EXPECT_TRUE(has(R"({"type":"table_row","text":"","values":["1","","Lô A","1.15 ha","Đồi chè"]})"))
      << r.out;
  EXPECT_TRUE(has(R"({"type":"info_box","title":"Thành công","text":"Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf"})"));
  EXPECT_EQ(l.back(), R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
}

// Names and answers as users bring them: quotes, backslashes, a tab and a
// line break in a parcel's name, a KML file named in another encoding, an
// answer typed with bytes that are not UTF-8. Every item stays one line of
// valid JSON that gives the text back.
TEST(Cli, LaunchLinesStayJsonWhateverTheNamesHold) {
  ScratchDir dir;
  // The name as it should come back after the XML references in the KML are resolved: &quot; is
  // the quote, &#9; the tab and &#10; the line break. The backslash stands for itself in XML and
  // is doubled only for C++.
  const std::string name = "Lô \"A\" \\ một\thai\nba";
  std::string kml_text = read_text(data_path("input/farm.kml"));
  kml_text = base::replace_all(kml_text, "<name>Lô A</name>", "<name>Lô &quot;A&quot; \\ một&#9;hai&#10;ba</name>");
  const fs::path kml = dir.path() / "farm_\xff\xe1\xbb.kml";  // Latin-1 "ÿ", a cut sequence
  write_text(kml, kml_text);
  // The path goes in as kml.string(), so its raw bytes reach the driver. The answer is written as
  // two literals because a hex escape takes every hex digit after it: \xff1 would be read as one
  // escape.
  const auto r =
      cli({"launch", kml.string(), "--rows", "1", "--mode", "line", "--elevation", u8(data_path("input/heights.txt")),
           "--timemask", "2024-01-02-030405", "--answer", "3405", "--answer",
           "B\xff"
           "1"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<Json> items;
  for (const std::string& l : lines_of(r.out)) {
    // Log lines and the printed record are not JSON; only lines that open with a brace are items
    // of the build.
    if (l.empty() || l[0] != '{') continue;
    // The exception is turned into a failure inside the loop, so every broken line is reported and
    // the rest are still parsed.
    try {
      items.push_back(Json::parse(l));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << e.what() << "\n" << l;
    }
  }
  // Parsed values are compared, not text, so it does not matter how a quote, a tab or an accented
  // letter was escaped in the line.
  auto has = [&](const Json& want) { return std::find(items.begin(), items.end(), want) != items.end(); };
  EXPECT_TRUE(has({{"type", "table_row"}, {"text", ""}, {"values", {"1", "", name, "1.15 ha", "Đồi chè"}}})) << r.out;
  // The byte 0xFF cannot occur in UTF-8. It is expected back as EF BF BD, the replacement
  // character U+FFFD, between the B and the 1, which are kept.
  EXPECT_TRUE(has({{"type", "log"},
                   {"text",
                    "Tiền tố phiên bản: B\xef\xbf\xbd"
                    "1"}}))
      << r.out;
  // back() on an empty vector is undefined, so the test stops here if no item was parsed.
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back(), (Json{{"type", "done"}, {"text", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---"}}));
}

TEST(Cli, LaunchStopsWhenTheElevationDialogIsCancelled) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // No --elevation is given, which the driver treats as the file dialog being cancelled. The line
  // with the chosen features is then the last one, with the two names joined by a hyphen, and no
  // project folder is made.
  const auto r = cli({"launch", u8(kml), "--rows", "1,2", "--mode", "3dRoad"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(lines_of(r.out).back(), "> Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : Lô A-Đường 1 , KIỂU DỰNG 3D :3dRoad ");
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"farm.kml"});

  // Without --rows the launch ends even earlier, with the request to choose a boundary.
  const auto none = cli({"launch", u8(kml), "--mode", "contour"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(lines_of(none.out).back(), "> Vui lòng chọn 1 ranh giới tuyến gốc");
}

TEST(Cli, LaunchInThePlantingModeAsksForNoHeights) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  // No --elevation here either, but this mode goes on to its build. The record then shows an empty
  // elevation_type and 0 values, and no line about loaded heights is printed.
  const auto r = cli({"launch", u8(kml), "--rows", "1", "--mode", "generate_straight_rows", "--answer", "<cancel>",
                      "--timemask", "2024-01-02-030405"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;  // the build was cancelled: no drawing
  EXPECT_NE(r.out.find("  elevation_type: \n"), std::string::npos);
  EXPECT_NE(r.out.find("  lons: 0 values\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Đã nạp dữ liệu cao độ"), std::string::npos);
}

// The exit status of a launch follows how its build ended: 0 only when it
// saved its drawings and did not end with an "error" item.
TEST(CliExitStatus, OneWhenTheBuildEndedInErrorOrSavedNoDrawing) {
  // Each case gives the command line in parts, plus the exit status and the last item expected. An
  // empty elevation means that the option is left out.
  struct Case {
    const char* what;
    std::vector<std::string> wrap;  // run the driver under this command
    std::string rows, mode, elevation;
    std::vector<std::string> answers;
    int status;
    std::string last;  // the start of the build's last item
  };
  const std::string final_item = R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})";
  // A file size limit of 512 KB (1,000 blocks of 512 bytes), past which a
  // write fails as on a full disk: above the stroke font's temporary file
  // (330 KB), below the drawing of the rows every 0.5 m.
  const std::vector<std::string> full_disk = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1000; exec \"$@\"", "sh"};
  // The last item alone does not decide the status: a cancelled EPSG prompt also ends with "done",
  // yet gives 1 because no drawing was saved. The skipped parcel and the full disk use the same
  // mode and differ in the row spacing, 0.0001 against 0.5.
  const Case cases[] = {
      {"a whole build", {}, "2", "line", "input/heights.txt", {"3405", "V1"}, 0, final_item},
      {"its only parcel skipped, nothing built", {}, "1", "generate_straight_rows", "", {"3405", "V1", "bed_width=0;row_spacing=0.0001"}, 1,
       R"({"type":"error","text":"Không dựng được đối tượng nào trong các đối tượng đã chọn, nên không có bản vẽ nào được lưu. Lỗi đầu tiên: Lỗi phân luống cho Lô A: )"},
      {"an unknown EPSG code", {}, "2", "line", "input/heights.txt", {"99999"}, 1,
       R"j({"type":"error","text":"Lỗi luồng phụ: Mã EPSG \"99999\" không có trong danh mục hệ tọa độ: hãy nhập đúng con số của một mã EPSG, ví dụ 3405 (proj_create: crs not found)"})j"},
      {"the EPSG prompt cancelled", {}, "2", "line", "input/heights.txt", {"<cancel>"}, 1,
       R"({"type":"done","text":"Hủy bỏ: Người dùng không nhập mã EPSG."})"},
      {"heights that cannot be read", {}, "1", "contour", "input/farm.kml", {"3405", "V1", "no", "1"}, 1,
       R"({"type":"error","text":")"},
      {"a full disk", full_disk, "1", "generate_straight_rows", "", {"3405", "V1", "bed_width=0;row_spacing=0.5"}, 1,
       R"({"type":"error","text":"Lỗi luồng phụ: Không ghi được bản vẽ DXF )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto kml = copy_fixture(dir, "farm.kml");
    // The wrapper's words come first, then the driver and its arguments. For the full disk the
    // shell takes the closing "sh" as $0 and all that follows as "$@", which it runs with exec. An
    // ignored signal stays ignored across exec, so a write past the limit returns an error instead
    // of ending the driver by SIGXFSZ.
    std::vector<std::string> args = c.wrap;
    args.push_back(RC_CLI_PATH);
    for (const std::string& a : {std::string("launch"), u8(kml), std::string("--rows"), c.rows, std::string("--mode"),
                                 c.mode, std::string("--timemask"), std::string("2024-01-02-030405")}) {
      args.push_back(a);
    }
    if (!c.elevation.empty()) {
      args.push_back("--elevation");
      args.push_back(u8(data_path(c.elevation)));
    }
    // Each answer gets its own --answer, in the order in which the build asks.
    for (const std::string& a : c.answers) {
      args.push_back("--answer");
      args.push_back(a);
    }
    const auto r = run_command(args);
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    const auto l = lines_of(r.out);
    ASSERT_FALSE(l.empty());
    // Only the start is compared, since some of the expected texts stop before a part that is left
    // open, such as the reason after the colon.
    EXPECT_EQ(l.back().rfind(c.last, 0), 0u) << l.back();
  }
}

// RIDGECRAFT_THREADS that the pool cannot take as given gets one line of the
// build's log naming the value, right after the coordinate system's line; a
// value it takes says nothing. The build runs either way.
TEST(CliThreads, AValueNotTakenAsGivenIsNamedOnceInTheLog) {
  struct Case {
    std::string value;
    // In a raw string the backslash is a plain character, so \"abc\" here is exactly how the
    // quotes look inside the JSON line.
    const char* line_holds;  // as the JSON line holds it; nullptr: no line
  };
  // "4x" shows that a number followed by other characters is refused as a whole and not read as 4.
  // "100000" is a proper number and gets a different sentence, about the machine's cores. "1" is
  // taken without a word.
  const Case cases[] = {
      {"abc", R"(Cảnh báo: bỏ qua RIDGECRAFT_THREADS=\"abc\": cần một số nguyên từ 1 trở lên)"},
      {"4x", R"(Cảnh báo: bỏ qua RIDGECRAFT_THREADS=\"4x\")"},
      {"0", R"(Cảnh báo: bỏ qua RIDGECRAFT_THREADS=\"0\")"},
      {"100000", R"(Cảnh báo: RIDGECRAFT_THREADS=\"100000\" vượt quá số lõi của máy)"},
      {"1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScratchDir dir;
    const auto kml = copy_fixture(dir, "farm.kml");
    // env sets the variable for this one child process, so the environment of the test program and
    // of later cases stays as it was.
    const auto r = run_command({"/usr/bin/env", "RIDGECRAFT_THREADS=" + c.value, RC_CLI_PATH, "launch", u8(kml), "--rows",
                                "2", "--mode", "line", "--elevation", u8(data_path("input/heights.txt")), "--answer",
                                "3405", "--answer", "V1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto l = lines_of(r.out);
    // This line is the fixed point the warning is placed against, so the test cannot go on without
    // it.
    const auto epsg = std::find(l.begin(), l.end(), R"({"type":"log","text":"Sử dụng mã EPSG: 3405"})");
    ASSERT_NE(epsg, l.end()) << r.out;
    // Counts every line that holds the variable's name, wherever it stands, so a second warning
    // further down would be noticed.
    const auto named = std::count_if(l.begin(), l.end(), [](const std::string& x) {
      return x.find("RIDGECRAFT_THREADS") != std::string::npos;
    });
    if (!c.line_holds) {
      EXPECT_EQ(named, 0) << r.out;
      continue;
    }
    EXPECT_EQ(named, 1) << r.out;
    // epsg + 1 may be the end when the log stops at that line, and it is dereferenced just below.
    ASSERT_NE(epsg + 1, l.end());
    EXPECT_NE((epsg + 1)->find(std::string(R"({"type":"log","text":")") + c.line_holds), std::string::npos)
        << *(epsg + 1);
  }
}

#ifdef RC_MAKE_HILL_SITE_PATH
// The driver stopped by SIGTERM (or Ctrl+C) while its build runs, before the
// build has written a file: the signal still ends it, and the project folder
// it made is gone with it.
TEST(CliProjectFolder, ADriverStoppedBeforeItsFirstFileLeavesNoFolder) {
  // One generated site serves both signals. The listing at the end of each round therefore also
  // shows that the first round left nothing behind for the second.
  ScratchDir dir;
  const auto site = run_command({RC_MAKE_HILL_SITE_PATH, u8(dir / "hill"), "--ha", "400", "--seed", "3"});
  ASSERT_EQ(site.exit_code, 0) << site.err;
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // Built before the fork, so that the child has the strings ready and only needs an array of
    // pointers to them. The answers cover the prompts up to the terrace settings, "2,0.7".
    const std::vector<std::string> args = {RC_CLI_PATH, "launch", u8(dir / "hill/site.kml"), "--rows", "1", "--mode",
                                           "contour", "--elevation", u8(dir / "hill/heights.txt"), "--answer", "3405",
                                           "--answer", "V1", "--answer", "yes", "--answer", "1", "--answer", "yes",
                                           "--answer", "2,0.7"};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child sends its standard output into the pipe and becomes the driver. execv returns only
    // if it failed; _exit then ends the copy of the test program with 127, without running its
    // destructors or exit handlers.
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      // execv wants an array of char pointers closed by a null pointer. The pointers lead into
      // args, which stays alive and unchanged until the program is replaced.
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Read until the build has started (its busy cursor), a minute at most.
    std::string text;
    std::string folder;
    char buf[4096];
    // The marker is searched in all the text read so far, as it may be split between two reads.
    // Seeing it means that the folder's line, printed earlier with the record, has arrived too.
    while (text.find("[cursor] watch\n") == std::string::npos) {
      pollfd p{out[0], POLLIN, 0};
      // poll gives 0 when 60,000 ms pass without output and -1 on an error. Both end the loop, and
      // the checks after the kill tell whether enough was read.
      if (::poll(&p, 1, 60'000) <= 0) break;
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      // 0 is the end of the output. It can be reached because the parent has closed its own
      // writing end, which leaves the driver's side as the one that keeps the pipe open.
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    const size_t at = text.find("  output_folder: ");
    // 17 is the length of the label, from its two leading blanks to the blank after the colon. The
    // path runs from there to the line break.
    if (at != std::string::npos) folder = text.substr(at + 17, text.find('\n', at) - at - 17);
    ::kill(pid, sig);
    // waitpid fills this in and returns only when the driver has ended, so the folder is looked
    // for after any clearing up the driver does.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    // Placed after the kill and the wait: an ASSERT leaves the test at once, and earlier it would
    // have left the driver running and not waited for.
    ASSERT_FALSE(folder.empty()) << text;
    // The driver must die of the signal itself. Catching it and leaving through exit, with
    // whatever status, would make WIFSIGNALED false.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    EXPECT_FALSE(fs::exists(base::path_from_utf8(folder))) << folder;
    EXPECT_EQ(list_dir(dir / "hill"), (std::vector<std::string>{"heights.txt", "site.kml"}));
  }
}
#endif

// Heights of the service along one straight line, in a frame of degrees
// whose origin (MOC_00) lies 5 degrees west: Qhull cannot make a triangle of
// them and its eleven-line report reached the error box. Now the surface
// build skips its mesh and the profile stops, each with one Vietnamese
// sentence that says the samples lie on one line.
TEST(CliHeights, SamplesOnOneLineAreNamedAsSuchNotByQhullsReport) {
  ScratchDir dir;
  // Only the longitude of the anchor point changes, from 105.8005 to 100.8005. The parcel and the
  // line stay where the samples are.
  write_text(dir / "farm.kml", base::replace_all(read_text(data_path("input/farm.kml")), "105.8005,21.0005,0",
                                                 "100.8005,21.0005,0"));
  std::string heights = "id\tlatitude\tlongitude\televation\n";
  // Makes 51 samples from (105.795, 20.995) to (105.805, 21.005). Both coordinates grow by 0.0002
  // at each step, so longitude less latitude stays 84.8 and the points lie on one line, while the
  // height climbs from 10 to 35 m.
  for (int i = 0; i <= 50; ++i) {
    heights += std::to_string(i) + "\t" + base::format_real(20.995 + i * 0.0002) + "\t" +
               base::format_real(105.795 + i * 0.0002) + "\t" + base::format_real(10 + i * 0.5) + "\n";
  }
  write_text(dir / "heights.txt", heights);
  struct Case {
    const char* mode;
    const char* rows;
    int status;
    std::string error;  // the build's one error item
  };
  // The same samples end differently. The contour build reports the skipped mesh and still
  // succeeds, status 0; the profile cannot do without the triangles and ends with 1. The 51 in its
  // message is the full number of samples written above.
  const Case cases[] = {
      {"contour", "1", 0,
       "Bỏ qua lưới 3D cho Lô A: cần ít nhất ba điểm cao độ không nằm trên một đường thẳng để tạo tam giác."},
      {"line", "2", 1,
       "Lỗi nội suy cao độ: không dựng được lưới tam giác từ các điểm cao độ: cần ít nhất ba điểm không thẳng hàng "
       "(có 51 điểm dùng được)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Code 4326 keeps the coordinates in degrees. The answers are listed for the contour build;
    // the profile asks only for the first two. The mode is part of the time stamp, so the two
    // builds get separate folders.
    const auto r = cli({"launch", u8(dir / "farm.kml"), "--rows", c.rows, "--mode", c.mode, "--elevation",
                        u8(dir / "heights.txt"), "--timemask", std::string("T_") + c.mode, "--answer", "4326", "--answer",
                        "V1", "--answer", "yes", "--answer", "1", "--answer", "no", "--answer", "no"});
    EXPECT_EQ(r.exit_code, c.status) << r.out;
    std::vector<std::string> errors;
    for (const std::string& l : lines_of(r.out)) {
      if (l.rfind(R"({"type":"error","text":")", 0) == 0) errors.push_back(l);
    }
    // Comparing the whole list checks the number too: exactly one error item, with exactly this
    // sentence.
    EXPECT_EQ(errors, std::vector<std::string>{R"({"type":"error","text":")" + c.error + "\"}"}) << r.out;
    // Qhull's error codes begin with QH6, so this would find its report anywhere in the output.
    EXPECT_EQ(r.out.find("QH6"), std::string::npos);
  }
}

// Two builds of one KML and selection launched in the same second (the same
// time stamp), at the same time: the first keeps the plain folder, the other
// takes "_2", and each folder holds that build's own drawings, reports and
// overlays under its own name.
TEST(CliProjectFolder, TwoLaunchesInTheSameSecondKeepTheirOutputsApart) {
  ScratchDir dir;
  // The captured args are worked out on the calling thread, so the KML has been copied before the
  // first build starts and the second call finds it there. The async policy gives each build its
  // own thread; a deferred one would run them one after the other at get().
  auto launch = [&](const std::string& answer) {
    return std::async(std::launch::async, [args = planting_launch(dir, "2", answer)] { return cli(args); });
  };
  auto first = launch("row_spacing=0.5");
  auto second = launch("row_spacing=0.25");
  // get() waits for each build, so both have ended before any folder is looked at.
  const CommandResult results[] = {first.get(), second.get()};
  const std::string name = "planting_Lô_Chè_1_2024-01-02-030405";
  // Which launch gets the plain folder is left open. The loop therefore reads the spacing from
  // each folder's report and collects it here; two different values mean that neither build wrote
  // over the other.
  std::set<std::string> spacings;
  for (const std::string& namemask : {name, name + "_2"}) {
    SCOPED_TRACE(namemask);
    const fs::path folder = dir.path() / base::path_from_utf8(namemask);
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(list_dir(folder), (std::vector<std::string>{"2D_Result_generate_straight_rows_" + namemask + "_.dxf",
                                                          "3D_Result_generate_straight_rows_" + namemask + "_.dxf",
                                                          "BAO_CAO_PHAN_LUONG_Lô_Chè_1.txt",
                                                          "HYBRID_ORIGINAL_PLUS_" + namemask + ".kml",
                                                          "THONG_KE_SO_DO_V1_2024-01-02-030405.csv",
                                                          "ZELK_3D_KML_" + namemask + ".kml", "csv"}));
    // The build that wrote the report is the build whose record names the folder.
    const std::string report = read_text(folder / base::path_from_utf8("BAO_CAO_PHAN_LUONG_Lô_Chè_1.txt"));
    const std::string label = " - Khoảng cách Hàng-Hàng: ";
    const size_t at = report.find(label);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + label.size();
    // Takes the text between the label and the " m" that ends the line. It is kept as text because
    // it is put back into the answer's wording below.
    const std::string spacing = report.substr(from, report.find(" m\r", from) - from);  // "0.5", "0.25"
    spacings.insert(spacing);
    const CommandResult* owner = nullptr;
    for (const CommandResult& r : results) {
      // The line break belongs to the search: without it the plain name would also match the
      // record of the build whose name goes on with "_2".
      if (r.out.find("  namemask: " + namemask + "\n") != std::string::npos) owner = &r;
    }
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->exit_code, 0) << owner->out;
    // Ties the folder to its build: the spacing in the report must be the one this very launch was
    // given as its answer.
    EXPECT_NE(owner->out.find(R"("answer":"row_spacing=)" + spacing + "\"}"), std::string::npos) << spacing;
    EXPECT_NE(owner->out.find("File: 3D_Result_generate_straight_rows_" + namemask + "_.dxf"), std::string::npos);
  }
  EXPECT_EQ(spacings.size(), 2u);
  EXPECT_EQ(list_dir(dir.path()).size(), 3u);  // the KML and the two folders
}

// A folder that may not be written (for root, who may write anywhere, the
// driver runs as the user nobody, who may not write into a folder of root's):
// the launch stops with one Vietnamese sentence that names the folder and
// the cause.
TEST(CliProjectFolder, AFolderThatMayNotBeWrittenIsNamedWithTheCause) {
  ScratchDir dir;
  // A folder inside the scratch folder, so that write permission can be taken from it alone.
  const fs::path site = dir / "chi_doc";
  fs::create_directory(site);
  fs::copy_file(data_path("input/farm.kml"), site / "farm.kml");
  std::vector<std::string> args = {RC_CLI_PATH, "launch", u8(site / "farm.kml"), "--rows", "1", "--mode",
                                   "generate_straight_rows", "--timemask", "2024-01-02-030405"};
  // Permission bits do not stop root from writing, so taking them away would not make the launch
  // fail.
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run as another user";
    // The other user must be able to pass through the scratch folder to reach the site. The bits
    // are added, so the owner's own rights stay as they are.
    fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // Others may list and enter the folder but not write into it. Listing and reading must work,
    // or the launch would fail at the KML and not at the project folder.
    fs::permissions(site, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Put in front of the driver's path, so setpriv runs the driver under the new ids. Dropping
    // the supplementary groups matters as well, since rights could otherwise still come through
    // one of root's groups.
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  } else {
    // The owner keeps reading and entering and loses only writing, which is enough to make the new
    // folder fail.
    fs::permissions(site, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto r = run_command(args);
  // Given back before the first check, so that the folder can be listed and removed whatever the
  // checks find.
  fs::permissions(site, fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  const std::string folder = u8(site / base::path_from_utf8("farm_Lô_A_2024-01-02-030405"));
  // The same sentence is expected twice, in the log line and in the error box, each with its own
  // words in front.
  const std::string sentence =
      "Không tạo được thư mục '" + folder + "': không có quyền ghi vào thư mục chứa nó (Permission denied)";
  const auto l = lines_of(r.out);
  // The next lines read the last line but one, which needs at least two.
  ASSERT_GE(l.size(), 2u) << r.out;
  EXPECT_EQ(l[l.size() - 2], "> LỖI khởi động dựng 3D: " + sentence);
  EXPECT_EQ(l.back(), "[error] Lỗi: Không khởi động được dựng 3D: " + sentence);
  EXPECT_EQ(list_dir(site), std::vector<std::string>{"farm.kml"});
}

// Whether `wanted` appear in `lines` in this order (other lines between them).
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted, std::string* missing) {
  // it only moves forward, so each wanted line is looked for after the one found before it. With
  // the lines a, x, b, the wanted a, b is found; b, a is not, and *missing becomes a. On success
  // *missing is left as it was.
  auto it = lines.begin();
  for (const std::string& w : wanted) {
    it = std::find(it, lines.end(), w);
    if (it == lines.end()) {
      *missing = w;
      return false;
    }
    // Steps past the match, so that a line wanted twice has to appear twice.
    ++it;
  }
  return true;
}

// The service's answer with "nan", "inf" and "1e17" heights among good ones:
// the three samples are dropped with one line counting them, and the
// surface build, which refused every contour interval before, runs to its
// end, as the profile did.
TEST(CliHeights, SamplesThatAreNoHeightsAreDroppedAndTheBuildRuns) {
  ScratchDir dir;
  fs::copy_file(data_path("app/parcels.kml"), dir / "parcels.kml");
  // The three rows are added directly behind the fixture's text, with the next numbers, 82 to 84.
  // That text must end with a line break, or the first of them would run into the last good
  // sample.
  write_text(dir / "heights.txt", read_text(data_path("app/heights.txt")) +
                                      "82\t21.0001\t105.8001\tnan\n83\t21.0002\t105.8002\tinf\n"
                                      "84\t21.0003\t105.8003\t1e17\n");
  struct Case {
    const char* mode;
    std::vector<std::string> answers;
  };
  // Both builds ask for the code and the prefix; the contour build has further prompts, so it
  // needs its own list of answers.
  const Case cases[] = {{"contour", {"3405", "V1", "no", "5", "no", "no"}}, {"line", {"3405", "V1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> args = {"launch", u8(dir / "parcels.kml"), "--rows", "1", "--mode", c.mode,
                                     "--elevation", u8(dir / "heights.txt"), "--timemask", std::string("T_") + c.mode};
    for (const std::string& a : c.answers) {
      args.push_back("--answer");
      args.push_back(a);
    }
    const auto r = cli(args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string missing;
    // 84 rows go in and 3 are dropped, so 81 must appear both in the loading line and in the
    // record's alts. The warning comes between the two loading lines, and the final item shows
    // that the build ran through.
    EXPECT_TRUE(in_order(lines_of(r.out),
                         {"> Đã nạp 81 điểm từ file TXT.",
                          "> Cảnh báo: bỏ qua 3 điểm cao độ có tọa độ hoặc cao độ không phải số (nan, inf) hoặc cao "
                          "độ ngoài khoảng -1000 đến 10000 m.",
                          "> Đã nạp dữ liệu cao độ: heights.txt", "  alts: 81 values",
                          R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})"},
                         &missing))
        << missing << "\n"
        << r.out;
    EXPECT_EQ(r.out.find(R"("type":"error")"), std::string::npos) << r.out;
  }
}

TEST(Cli, LaunchRunsAContourBuildWithMeshContoursAndFixedTerraces) {
  ScratchDir dir;
  fs::copy_file(data_path("app/parcels.kml"), dir / "parcels.kml");
  // The answers follow the prompts checked below: the code, the prefix, yes to the mesh, a contour
  // interval of 5 m, yes to the terraces, then a terrace spacing of 2 m with a flat share of 0.7.
  const auto r = cli({"launch", u8(dir / "parcels.kml"), "--rows", "1,3", "--mode", "contour", "--elevation",
                      u8(data_path("app/heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "3405",
                      "--answer", "V1", "--answer", "yes", "--answer", "5", "--answer", "yes", "--answer", "2,0.7"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const fs::path folder = dir.path() / base::path_from_utf8("parcels_Lô_A-Lô_B_2024-01-02-030405");
  // The text reports are made for each parcel on its own, while the drawings, the KML files and
  // the CSV cover both and carry the joined name.
  EXPECT_EQ(list_dir(folder), (std::vector<std::string>{"2D_Result_contour_parcels_Lô_A-Lô_B_2024-01-02-030405_.dxf",
                                                        "3D_Result_contour_parcels_Lô_A-Lô_B_2024-01-02-030405_.dxf",
                                                        "HYBRID_ORIGINAL_PLUS_parcels_Lô_A-Lô_B_2024-01-02-030405.kml",
                                                        "REPORT_contour_Lô_A.txt", "REPORT_contour_Lô_B.txt",
                                                        "THONG_KE_SO_DO_V1_2024-01-02-030405.csv",
                                                        "ZELK_3D_KML_parcels_Lô_A-Lô_B_2024-01-02-030405.kml"}));
  const Json drawing = ezdxf_summary(folder / base::path_from_utf8("3D_Result_contour_parcels_Lô_A-Lô_B_2024-01-02-030405_.dxf"));
  // Both counts are at least 0, so a sum of 0 means that ezdxf found no error and had nothing to
  // repair.
  EXPECT_EQ(drawing.at("errors").size() + drawing.at("fixes").size(), 0u) << audit_text(drawing);
  std::vector<std::pair<std::string, int>> layers;
  for (const auto& l : drawing.at("layers"))
    layers.emplace_back(l.at("name").get<std::string>(), l.at("color").get<int>());
  // The order is compared along with names and colours: layer 0, then mesh, contours and terraces
  // of Lô A, then the same three for Lô B.
  EXPECT_EQ(layers, (std::vector<std::pair<std::string, int>>{{"0", 7},
                                                              {"3D-MESH_3D_Lô_A", 8},
                                                              {"3D-CONTOUR_3D_Lô_A", 3},
                                                              {"3D-TERRACE_LINES_Lô_A", 2},
                                                              {"3D-MESH_3D_Lô_B", 8},
                                                              {"3D-CONTOUR_3D_Lô_B", 3},
                                                              {"3D-TERRACE_LINES_Lô_B", 2}}));

  std::string missing;
  // The strings use the delimiter j because several of the texts hold a bracket directly before a
  // quote, as in (Z=86.0)", which would end a plain raw string there. Other lines may stand
  // between the wanted ones.
  EXPECT_TRUE(in_order(
      lines_of(r.out),
      {R"j({"type":"ask_yes_no","title":"Tùy chọn","text":"Bạn có cần vẽ lớp mặt nạ 3d địa hình cho khu vừa chọn không (3D-MESH_3D_) ? ","answer":"yes"})j",
       R"j({"type":"ask_text","title":"Bước nhảy đồng mức","text":"Chọn hoặc nhập bước cho coutour ( tính bằng mét):","values":["1","3","5"],"answer":"5"})j",
       R"j({"type":"log","text":"Đã thiết lập bước nhảy đồng mức: 5.0m"})j",
       R"j({"type":"ask_yes_no","title":"Tùy chọn","text":"Bạn có muốn tạo TUYẾN mép mặt bằng ( TÁCH MẶT BẰNG THEO LỚP CAO ĐỘ) và XUẤT BÁO CÁO không?","answer":"yes"})j",
       R"j({"type":"log","text":"Đang khởi tạo thuật toán cắt băng..."})j",
       R"j({"type":"ask_contour_params","title":"Cài đặt thông số cắt tầng cố định","text":"Khoảng cách tầng (m):\nTỷ lệ băng phẳng (0-1):","values":["5.0","0.7"],"answer":"2,0.7"})j",
       R"j({"type":"log","text":"--- Đang khởi tạo thông số và xử lý 3D cho Lô A ---"})j",
       R"j({"type":"log","text":"--- Lô A : Đang tính toán cao độ ranh giới cho 43 điểm..."})j",
       R"j({"type":"log","text":"--- Hoàn thành tính toán cao độ ranh giới Lô A ---"})j",
       R"j({"type":"log","text":"--- Đang tạo bề mặt lưới 3D bám ranh Lô A ---"})j",
       R"j({"type":"log","text":"Lô A :Đang Vẽ đồng mức"})j",
       R"j({"type":"status","text":"Đang vẽ đường đồng mức tại cao độ: 87.5m"})j",
       R"j({"type":"log","text":"Vẽ xong đồng mức Lô A . Đang vẽ đường bao ranh..."})j",
       R"j({"type":"log","text":"Lô A :Đã vẽ xong Layer Bao ranh (Z thực)"})j",
       R"j({"type":"log","text":"Lô A : Đang khởi tạo thuật toán cắt mặt bằng theo đồng mức"})j",
       R"j({"type":"log","text":"Lô A : Thông số cắt tầng: Khoảng cách=2.0m, Tỷ lệ phẳng=0.7"})j",
       R"j({"type":"status","text":"Lô A : Đang vẽ mép trong băng Tầng 1 (Z=86.0)"})j",
       R"j({"type":"status","text":"Lô A : Đang vẽ mép ngoài băng Tầng 1 (Z=86.0)"})j",
       R"j({"type":"log","text":"Lô A : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)"})j",
       R"j({"type":"log","text":"--- Đang khởi tạo thông số và xử lý 3D cho Lô B ---"})j",
       R"j({"type":"log","text":"Lô B : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)"})j",
       R"j({"type":"log","text":"--- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: THONG_KE_SO_DO_V1_2024-01-02-030405.csv ---"})j",
       R"j({"type":"info_box","title":"Thành công","text":"Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_contour_parcels_Lô_A-Lô_B_2024-01-02-030405_.dxf"})j",
       R"j({"type":"log","text":"Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng..."})j",
       R"j({"type":"log","text":"Đang sao chép và trộn dữ liệu vào nền KML gốc..."})j",
       R"j({"type":"log","text":"--- XUẤT KML HYBRID THÀNH CÔNG: HYBRID_ORIGINAL_PLUS_parcels_Lô_A-Lô_B_2024-01-02-030405.kml ---"})j",
       R"j({"type":"log","text":"--- XUẤT KML THÀNH CÔNG: ZELK_3D_KML_parcels_Lô_A-Lô_B_2024-01-02-030405.kml ---"})j",
       R"j({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})j"},
      &missing))
      << missing << "\n"
      << r.out;
  // Stops before the length of the terraces, so only the height difference of 80.0 m is fixed by
  // this check.
  EXPECT_NE(r.out.find(R"j({"type":"info_box","title":"Báo cáo","text":"Đã tính toán xong!\n- Chênh cao: 80.0m\n- Tổng chiều dài băng: )j"),
            std::string::npos);
}

// The automatic route from the command line: scripted clicks in local metres,
// the route drawn on its layer, read back by ezdxf, inside its corridor.
TEST(Cli, LaunchAutoRouteDrawsTheRouteOfTheScriptedClicks) {
  ScratchDir dir;
  fs::copy_file(data_path("routing/hill.kml"), dir / "hill.kml");
  // The last answer stands for the clicks on the map: points parted by semicolons, each as x,y in
  // metres.
  const auto r = cli({"launch", u8(dir / "hill.kml"), "--rows", "1", "--mode", "auto_route", "--elevation",
                      u8(data_path("routing/hill_heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "3405",
                      "--answer", "V1", "--answer", "no", "--answer", "5", "--answer", "30,30;110,120;190,40"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const auto l = lines_of(r.out);
  auto has_prefix = [&](const std::string& p) {
    return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.rfind(p, 0) == 0; });
  };
  // Searched by its start, because the values that follow are not compared here. The end of the
  // same line is checked below.
  const auto picker = std::find_if(l.begin(), l.end(), [](const std::string& x) {
    return x.rfind(R"({"type":"pick_route_points","title":"PHÓNG TUYẾN TỰ ĐỘNG","text":"Cuộn chuột để Zoom | Click A -> Click B","values":[)", 0) == 0;
  });
  ASSERT_NE(picker, l.end()) << r.out;
  // The clicks come back as real numbers, so 30,30 is written 30.0,30.0. The closing brace in the
  // text shows that the answer is the item's last field.
  EXPECT_NE(picker->find(R"(,"answer":"30.0,30.0;110.0,120.0;190.0,40.0"})"), std::string::npos) << *picker;
  EXPECT_TRUE(has_prefix(R"({"type":"status","text":"Đang xử lý 0/)"));
  EXPECT_NE(std::find(l.begin(), l.end(), R"({"type":"log","text":"Đã vẽ kịch bản: Master_Route"})"), l.end()) << r.out;
  EXPECT_EQ(l.back(), R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");

  const fs::path model = dir / base::path_from_utf8("hill_Lô_Đồi_2024-01-02-030405") /
                         base::path_from_utf8("3D_Result_auto_route_hill_Lô_Đồi_2024-01-02-030405_.dxf");
  const Json s = ezdxf_summary(model);
  ASSERT_TRUE(s.contains("errors")) << model;
  EXPECT_EQ(s.at("errors").size(), 0u) << audit_text(s);
  EXPECT_EQ(s.at("fixes").size(), 0u) << audit_text(s);
  // Stays null if no layer has the name, which the ASSERT below catches before the colour is read.
  // The pointer leads into s, which lives to the end of the test.
  const Json* layer = nullptr;
  for (const auto& ly : s.at("layers")) {
    if (ly.at("name").get<std::string>() == "3D-ROAD-SCENARIO-Master_Route") layer = &ly;
  }
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 1);
  std::vector<const Json*> routes;
  for (const auto& e : s.at("modelspace")) {
    if (e.at("layer").get<std::string>() == "3D-ROAD-SCENARIO-Master_Route") routes.push_back(&e);
  }
  // Exactly one entity may lie on the layer: a route drawn twice or in pieces would fail here.
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_TRUE(routes[0]->at("is_3d").get<bool>());
  const geo::Geos g;
  // The same three points as in the scripted answer; the two have to be changed together.
  const std::vector<geo::XY> clicks{{30, 30}, {110, 120}, {190, 40}};
  // The parcel as a rectangle of 207.9 by 166.4 m with one corner at the origin, in the same local
  // metres as the clicks.
  const geo::Geom parcel = g.polygon_closed(std::vector<geo::XY>{{0, 0}, {207.9, 0}, {207.9, 166.4}, {0, 166.4}});
  // All points within 20 m of the line through the clicks, cut off at the parcel's boundary.
  const geo::Geom corridor = g.line_string(clicks).buffer(20.0).intersection(parcel);
  const auto& pts = routes[0]->at("points");
  // Far more than the three clicks, so a drawing that merely joined them with straight pieces
  // would not pass.
  ASSERT_GE(pts.size(), 20u);
  for (const auto& p : pts) {
    // The distance is 0 for a point inside the corridor, so the limit lets a point lie at most
    // about 3.16 m outside it.
    EXPECT_LE(corridor.distance(g.point({p.at(0).get<double>(), p.at(1).get<double>()})), std::sqrt(10.0))
        << p.at(0).get<double>() << "," << p.at(1).get<double>();
  }
}


// The set-back areas (1.5 m inside) of the planting fixture's parcels in the
// local frame a build with the code 3405 makes (MOC_00 as origin).
struct FixtureSetBacks {
  // Declared before the areas and so destroyed after them, since the areas are geometries made
  // through it.
  geo::Geos geos;
  std::vector<geo::Geom> areas;
  // Works out the expected areas from the KML itself, without the build's drawing. Feature 0 is
  // the anchor and has to be set before the first tr() call, as the parcels' points must be
  // measured from it.
  FixtureSetBacks() {
    const auto kml = input::load_kml_features(u8(data_path("pipeline/planting.kml")), [](const std::string&) {});
    geo::ProjContext proj;
    design::LocalFrame frame(proj, "3405");
    frame.set_anchor(kml.features.at(0).geometry.coords.at(0).x, kml.features.at(0).geometry.coords.at(0).y);
    // Starts at 1 because feature 0 is the anchor point, not a parcel.
    for (size_t i = 1; i < kml.features.size(); ++i) {
      std::vector<geo::XY> ring;
      for (const geo::XY& v : kml.features[i].geometry.coords) ring.push_back(frame.tr(v.x, v.y));
      // The negative distance moves the boundary 1.5 m inwards.
      areas.push_back(geos.polygon(ring).buffer(-1.5, 16));
    }
  }
  // The distance to the nearest area, 0 for a point inside one of them. If no area had been made
  // the result would be 1e300, so the test would fail and not pass by default.
  double distance(double x, double y) const {
    const geo::Geom p = geos.point({x, y});
    double best = 1e300;
    for (const geo::Geom& a : areas) best = std::min(best, p.distance(a));
    return best;
  }
};

struct PlantingLaunch {
  const char* name;
  const char* answer;  // the planting dialog's answer
  const char* state;   // the text reports' state line
};

// gtest finds this function by the argument's type and uses it in its messages. Without it a
// struct like this is printed as raw bytes.
void PrintTo(const PlantingLaunch& c, std::ostream* os) { *os << c.name; }

class CliPlanting : public ::testing::TestWithParam<PlantingLaunch> {};

TEST_P(CliPlanting, LaunchLaysOutRowsInsideTheSetBackAreas) {
  const FixtureSetBacks setbacks;
  const PlantingLaunch& c = GetParam();
  {
    ScratchDir dir;
    // Rows 2 and 3 are the two parcels whose names appear in the folder's name below.
    const auto r = cli(planting_launch(dir, "2,3", c.answer));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto l = lines_of(r.out);
    EXPECT_EQ(l.back(), R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
    EXPECT_NE(r.out.find(R"({"type":"ask_row_planting_params","title":"Cấu hình Phân luống & Hàng trồng","text":"Giống cây trồng\n)"),
              std::string::npos);
    EXPECT_NE(r.out.find(R"(Màu hàng trồng (KML):","values":["plant=)"), std::string::npos);
    // The answer must be echoed exactly as given, so a setting that is not in it is not added to
    // the echo.
    EXPECT_NE(r.out.find(std::string(R"("answer":")") + c.answer + R"("})"), std::string::npos);

    const std::string namemask = "planting_Lô_Chè_1-Lô_chữ_U_2024-01-02-030405";
    const fs::path folder = dir.path() / base::path_from_utf8(namemask);
    // The combined report and the combined CSV are expected here because two parcels are built;
    // the launch with a single parcel lists no combined report.
    EXPECT_EQ(list_dir(folder),
              (std::vector<std::string>{"2D_Result_generate_straight_rows_" + namemask + "_.dxf",
                                        "3D_Result_generate_straight_rows_" + namemask + "_.dxf",
                                        "BAO_CAO_PHAN_LUONG_Lô_Chè_1.txt", "BAO_CAO_PHAN_LUONG_Lô_chữ_U.txt",
                                        "BAO_CAO_TONG_HOP_PHAN_LUONG_" + namemask + "_2024-01-02-030405.txt",
                                        "HYBRID_ORIGINAL_PLUS_" + namemask + ".kml",
                                        "THONG_KE_SO_DO_V1_2024-01-02-030405.csv", "ZELK_3D_KML_" + namemask + ".kml",
                                        "csv"}));
    EXPECT_EQ(list_dir(folder / "csv"),
              (std::vector<std::string>{"CHI_TIET_Lô_Chè_1.csv", "CHI_TIET_Lô_chữ_U.csv",
                                        "TONG_HOP_PHAN_LUONG_" + namemask + ".csv"}));
    const std::string u_report = read_text(folder / base::path_from_utf8("BAO_CAO_PHAN_LUONG_Lô_chữ_U.txt"));
    EXPECT_NE(u_report.find(std::string(c.state) + "\r\n"), std::string::npos);
    // Two consecutive list lines with the same label: one row in two pieces.
    std::string previous;
    bool repeated = false;
    for (const std::string& line : base::split(u_report, "\r\n")) {
      const auto cells = base::split(line, " | ");
      // Only the lines of the row list split into exactly three cells; headings and other text are
      // passed over and do not reset previous.
      if (cells.size() != 3) continue;
      const std::string label(base::strip(cells[1]));
      // A row cut in two by the opening of the U is listed as two lines with one label. The flag
      // stays set once such a pair has been seen.
      repeated = repeated || label == previous;
      previous = label;
    }
    EXPECT_TRUE(repeated);

    // Every row of the drawing lies inside its parcel's set-back area.
    const Json model = ezdxf_summary(folder / base::path_from_utf8("3D_Result_generate_straight_rows_" + namemask + "_.dxf"));
    EXPECT_EQ(model.at("errors").size(), 0u) << audit_text(model);
    EXPECT_EQ(model.at("fixes").size(), 0u) << audit_text(model);
    size_t rows = 0;
    for (const auto& e : model.at("modelspace")) {
      // Labels, boundaries and other entities on other layers are passed over, as only the rows
      // have to keep the set-back.
      if (e.at("layer").get<std::string>().rfind("2D_PLANT_ROWS_", 0) != 0) continue;
      ++rows;
      for (const auto& pt : e.at("points")) {
        // A point inside a set-back area is at distance 0; the limit of 1e-6 m leaves room only
        // for rounding.
        EXPECT_LE(setbacks.distance(pt.at(0).get<double>(), pt.at(1).get<double>()), 1e-6)
            << pt.at(0).get<double>() << "," << pt.at(1).get<double>();
      }
    }
    // Without a lower bound, a drawing with no rows would pass, as the loop would have had nothing
    // to check.
    EXPECT_GT(rows, 40u);
  }
}

// The last argument makes each case's name part of the test's name, so the names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, CliPlanting,
                         ::testing::Values(PlantingLaunch{"beds_at_30_degrees", "angle=30;plant=Chè Shan",
                                                          "Trạng thái: Có chia luống"},
                                           PlantingLaunch{"rows_without_beds", "bed_width=0;row_spacing=2",
                                                          "Trạng thái: Không chia luống"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spacings far too fine for the parcel (the planting fixture's "Lô chữ U",
// 100 x 89 m): the parcel gets its error item at once, naming it and the
// spacing, and the build goes on to its end without it.
TEST(CliPlantingBound, TinySpacingsEndTheParcelWithItsError) {
  struct Case {
    const char* answer;
    const char* spacing;  // as the error item names it
  };
  // The spacing named depends on the layout: without beds it is that of the rows, with beds that
  // of the bed centres. In the third case the beds are 3.0 m apart and the rows are the trouble:
  // 2001 rows at 0.001 m have 2000 gaps and span 2 m.
  const Case cases[] = {
      {"bed_width=0;row_spacing=0.0001", "khoảng cách hàng 0.0001 m"},
      {"bed_width=0.0001;center_dist=0.0002", "khoảng cách tim luống 0.0002 m"},
      {"row_spacing=0.001", "khoảng cách tim luống 3.0 m và hàng cách hàng 0.001 m (2001 hàng mỗi luống)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScratchDir dir;
    const auto r = cli(planting_launch(dir, "3", c.answer));
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;  // its only parcel: nothing built
    const auto l = lines_of(r.out);
    // Head and tail leave out the number between them, the estimate of how many pieces the spacing
    // would need, which differs from case to case.
    const std::string head = std::string(R"({"type":"error","text":"Lỗi phân luống cho Lô chữ U: )") + c.spacing +
                             " quá nhỏ so với lô, cần khoảng ";
    const std::string tail = R"( (tối đa 100000 đoạn hàng cho một lô, mỗi nhãn tính 4.5 đoạn). Bỏ qua lô này."})";
    // Takes the first error item, the parcel's own. The build's closing error, checked below, is
    // the last line.
    const auto error = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.find(R"("type":"error")") != std::string::npos; });
    // The iterator is dereferenced in the lines below, so the test stops here if there was no
    // error.
    ASSERT_NE(error, l.end()) << r.out;
    EXPECT_EQ(error->rfind(head, 0), 0u) << *error;
    EXPECT_TRUE(error->ends_with(tail)) << *error;
    // The build ends on the parcel's error, repeated as the reason nothing
    // was built; no drawing is saved, so the empty project folder goes.
    EXPECT_EQ(l.back(), R"({"type":"error","text":"Không dựng được đối tượng nào trong các đối tượng đã chọn, nên không có bản vẽ nào được lưu. Lỗi đầu tiên: )" +
                            error->substr(std::string(R"({"type":"error","text":")").size()));
    EXPECT_EQ(r.out.find("Thành công"), std::string::npos) << r.out;
    // The project folder must be gone again, which leaves only the KML copied in by
    // planting_launch.
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"planting.kml"});
  }
}

// A build that builds none of its selected features ends without its success
// box: an error item says nothing was built and gives the first error, the
// exit status is 1 and the empty project folder is removed. One feature
// built among those left out keeps the success box and its outputs.
TEST(CliNothingBuilt, ASuccessBoxOnlyWhenAFeatureWasBuilt) {
  struct Case {
    const char* what;
    std::string rows;
    int status;
    bool saved;
  };
  // Row 4, the point, is part of both selections, so this sentence is expected in both cases, also
  // in the one that succeeds.
  const std::string left_out = "Bỏ qua MOC_00: không tạo được vùng ranh giới từ đối tượng này.";
  const Case cases[] = {
      {"a point alone: no boundary, nothing built", "4", 1, false},
      {"a point and a parcel: the parcel built", "1,4", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    fs::copy_file(data_path("app/parcels.kml"), dir / "parcels.kml");
    // Both cases get the same answers, so the difference in the outcome comes from the selection
    // alone.
    const auto r = cli({"launch", u8(dir / "parcels.kml"), "--rows", c.rows, "--mode", "contour", "--elevation",
                        u8(data_path("app/heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "3405",
                        "--answer", "V1", "--answer", "no", "--answer", "5", "--answer", "no", "--answer", "no"});
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    const auto l = lines_of(r.out);
    ASSERT_FALSE(l.empty());
    EXPECT_NE(r.out.find(R"({"type":"error","text":")" + left_out + R"("})"), std::string::npos) << r.out;
    const bool success_box = r.out.find(R"({"type":"info_box","title":"Thành công")") != std::string::npos;
    // Checks both directions: the box must be there when a drawing was saved and must be missing
    // when none was.
    EXPECT_EQ(success_box, c.saved) << r.out;
    const std::vector<std::string> files = list_dir(dir.path());
    if (c.saved) {
      EXPECT_EQ(l.back(), R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
      EXPECT_EQ(files.size(), 2u) << "the KML and the project folder";
    } else {
      // The closing error repeats the sentence about the point as the first error, so whoever
      // reads only the last line still learns the reason.
      EXPECT_EQ(l.back(), R"({"type":"error","text":"Không dựng được đối tượng nào trong các đối tượng đã chọn, nên không có bản vẽ nào được lưu. Lỗi đầu tiên: )" +
                              left_out + R"("})");
      EXPECT_EQ(files, std::vector<std::string>{"parcels.kml"});
    }
  }
}

}  // namespace
}  // namespace rc::test
