// The headless driver end to end: it prints what the window would show and
// leaves the same files behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/strings.h"
#include "input_test_util.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

CommandResult cli(std::vector<std::string> args) {
  args.insert(args.begin(), RC_CLI_PATH);
  return run_command(args);
}

// Output lines without the final line break (lines keep their trailing blanks).
std::vector<std::string> lines_of(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return base::split(s, "\n");
}

// A copy of a fixture in a scratch folder (the steps write next to the KML).
fs::path copy_fixture(const ScratchDir& dir, const std::string& name) {
  fs::copy_file(data_path("input/" + name), dir / name);
  return dir / name;
}

TEST(Cli, KmlListsTheFeatures) {
  const auto r = cli({"kml", u8(data_path("input/farm.kml"))});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"> Đã tải thành công 3 đối tượng từ KML.",
                                                        "1\tLô A\tPolygon\t5", "2\tĐường 1\tLineString\t2",
                                                        "3\tMOC_00\tPoint\t1"}));
  ScratchDir dir;
  write_text(dir / "bad.kml", "<kml>");
  const auto bad = cli({"kml", u8(dir / "bad.kml")});
  EXPECT_EQ(bad.exit_code, 1);
  const auto l = lines_of(bad.out);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].rfind("> LỖI đọc file KML: ", 0), 0u);
  EXPECT_EQ(l[1].rfind("[error] Lỗi: Không đọc được KML: ", 0), 0u);
}

TEST(Cli, Step1BatchWritesTheFilesAndPrintsTheLog) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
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
  EXPECT_TRUE(std::regex_match(files[0], std::regex("Lô_A_STEP20\\.0_LINE_[0-9]{6}\\.kml"))) << files[0];
  EXPECT_TRUE(std::regex_match(files[1], std::regex("Đường_1_STEP20\\.0_LINE_[0-9]{6}\\.kml"))) << files[1];
}

TEST(Cli, Step1RefusalsStopAsTheWindowWould) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  struct Case {
    std::vector<std::string> args;
    std::string last;
  };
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
  EXPECT_FALSE(fs::exists(dir.path() / base::path_from_utf8("Rải điểm")));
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
  for (const char* rows : {"4", "2-4", "1,4", "0"}) {
    SCOPED_TRACE(rows);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"step1", u8(kml), "--rows", rows, "--mode", "line", "--spacing", "50"},
          std::vector<std::string>{"launch", u8(kml), "--rows", rows, "--mode", "generate_straight_rows"}}) {
      const auto r = cli(args);
      EXPECT_EQ(r.exit_code, 2) << r.out;
      EXPECT_EQ(r.err.rfind(std::string(rows) == "0" ? "ridgecraft-cli: bad row list '0'"
                                                     : "ridgecraft-cli: row 4 does not exist (the KML has 3 features)",
                            0),
                0u)
          << r.err;
    }
  }
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"farm.kml"});
  const auto last = cli({"launch", u8(kml), "--rows", "3", "--mode", "generate_straight_rows", "--answer", "<cancel>",
                         "--timemask", "2024-01-02-030405"});
  EXPECT_EQ(last.exit_code, 0) << last.out << last.err;
  EXPECT_NE(last.out.find("  selected_indices: 2\n"), std::string::npos) << last.out;
}

TEST(Cli, ElevationPrintsTheLogAndTheSamples) {
  const auto r = cli({"elevation", u8(data_path("input/farm.kml")), u8(data_path("input/heights.txt")), "--dump"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{"> Đã tải thành công 3 đối tượng từ KML.",
                                                        "> Đã nạp 3 điểm từ file TXT.",
                                                        "> Đã nạp dữ liệu cao độ: heights.txt", "samples: 3",
                                                        "elevation_type: .txt", "105.8\t21.0\t12.5",
                                                        "105.801\t21.001\t14.0", "105.8005\t21.0005\t13.75"}));
}

TEST(Cli, LaunchMakesTheFolderPrintsTheRecordAndRunsTheWorker) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  const auto r = cli({"launch", u8(kml), "--rows", "1", "--mode", "contour", "--elevation",
                      u8(data_path("input/heights.txt")), "--timemask", "2024-01-02-030405", "--answer", "<cancel>"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string namemask = "farm_Lô_A_2024-01-02-030405";
  EXPECT_TRUE(fs::is_directory(dir.path() / base::path_from_utf8(namemask)));
  const auto l = lines_of(r.out);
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
  for (const char* name : {"2D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf",
                           "3D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf",
                           "THONG_KE_SO_DO_BAN_1_2024-01-02-030405.csv"}) {
    EXPECT_TRUE(fs::exists(folder / base::path_from_utf8(name))) << name;
  }
  const auto l = lines_of(r.out);
  auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
  EXPECT_TRUE(has(R"({"type":"log","text":"--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_00 ---"})"));
  EXPECT_TRUE(has(R"({"type":"table_row","text":"","values":["1","","Lô A","1.15 ha","Đồi chè"]})"))
      << r.out;
  EXPECT_TRUE(has(R"({"type":"info_box","title":"Thành công","text":"Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_line_farm_Lô_A_2024-01-02-030405_.dxf"})"));
  EXPECT_EQ(l.back(), R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
}

TEST(Cli, LaunchStopsWhenTheElevationDialogIsCancelled) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  const auto r = cli({"launch", u8(kml), "--rows", "1,2", "--mode", "3dRoad"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(lines_of(r.out).back(), "> Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : Lô A-Đường 1 , KIỂU DỰNG 3D :3dRoad ");
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"farm.kml"});

  const auto none = cli({"launch", u8(kml), "--mode", "contour"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(lines_of(none.out).back(), "> Vui lòng chọn 1 ranh giới tuyến gốc");
}

TEST(Cli, LaunchInThePlantingModeAsksForNoHeights) {
  ScratchDir dir;
  const auto kml = copy_fixture(dir, "farm.kml");
  const auto r = cli({"launch", u8(kml), "--rows", "1", "--mode", "generate_straight_rows", "--answer", "<cancel>",
                      "--timemask", "2024-01-02-030405"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("  elevation_type: \n"), std::string::npos);
  EXPECT_NE(r.out.find("  lons: 0 values\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Đã nạp dữ liệu cao độ"), std::string::npos);
}

}  // namespace
}  // namespace rc::test
