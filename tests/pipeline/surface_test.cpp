// The terrain-surface mode: its set-up questions, its steps per feature, and
// whole builds read back by independent readers (ezdxf, matplotlib, SciPy,
// GDAL/OGR through tests/tools/surface_oracle.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "pipeline/build_context.h"
#include "pipeline/fixed_terrace_report.h"
#include "pipeline/fixed_terraces.h"
#include "pipeline/surface.h"
#include "pipeline/surface_site.h"
#include "support/drawing_compare.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using Item = std::pair<std::string, std::string>;

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";
const char* const kDrawing3d = "3D_Result_contour_Khu_đồi_Site_2024-05-01-101500_.dxf";

std::vector<std::string> lines_of(const std::string& text) { return base::split(text, "\r\n"); }

// Line n (from 0) of a report; a report that is shorter (its lines not
// ended by CR LF, say) gives a note no expected line equals.
std::string report_line(const fs::path& file, size_t n) {
  const std::vector<std::string> lines = lines_of(base::read_file(file));
  if (n < lines.size()) return lines[n];
  return "(" + file.filename().string() + " has " + std::to_string(lines.size()) + " lines, no line " +
         std::to_string(n + 1) + ")";
}

// Items of the build from the first one with this text on.
std::vector<Item> items_from(const BuildRun& run, const std::string& first) {
  auto it = std::find_if(run.items.begin(), run.items.end(), [&](const Item& i) { return i.second == first; });
  return {it, run.items.end()};
}

// ---------------------------------------------------------------- set-up

struct IntervalCase {
  const char* name;
  std::string typed;
  Item last;  // the last item of the build
  bool ends = true;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class IntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalTest, IntervalPromptEndsOrSetsUpTheBuild) {
  const IntervalCase& c = GetParam();
  ScratchDir dir;
  BuildRun run({"3405", "V1", "no", c.typed, "no", "no"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, surface_site(5), dir.path(), {0}));
  ASSERT_FALSE(run.items.empty());
  EXPECT_EQ(run.items.back(), c.last);
  if (c.ends) {
    // The build stopped at the prompt: no final item, no box, nothing written.
    EXPECT_EQ(run.texts("done").size() + run.texts("error").size(), 1u);
    for (const auto& e : run.events) EXPECT_NE(e.type, "error_box");
    EXPECT_TRUE(folder_files(dir.path()).empty());
  } else {
    EXPECT_EQ(run.texts("error").size(), 0u) << run.texts("error").front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, IntervalTest,
    ::testing::Values(
        IntervalCase{"cancelled", "<cancel>", {"done", "Hủy bỏ: Chưa chọn bước nhảy đồng mức."}},
        IntervalCase{"zero", "0", {"error", "Bước nhảy phải lớn hơn 0."}},
        IntervalCase{"negative", "-2", {"error", "Bước nhảy phải lớn hơn 0."}},
        IntervalCase{"negative_zero", "-0.0", {"error", "Bước nhảy phải lớn hơn 0."}},
        IntervalCase{"letters", "abc", {"error", "Vui lòng nhập một con số hợp lệ (ví dụ: 1 hoặc 0.5)"}},
        IntervalCase{"decimal_comma", "0,5", {"error", "Vui lòng nhập một con số hợp lệ (ví dụ: 1 hoặc 0.5)"}},
        IntervalCase{"infinite", "inf", {"error", "Vui lòng nhập một con số hợp lệ (ví dụ: 1 hoặc 0.5)"}},
        IntervalCase{"not_a_number", "nan", {"error", "Vui lòng nhập một con số hợp lệ (ví dụ: 1 hoặc 0.5)"}},
        // Some 1e10 levels over the site's heights: refused before any memory
        // is taken, with words that name the range and the interval.
        IntervalCase{"too_many_levels", "1e-9",
                     {"error", "Với bước 1e-09 m, khoảng cao độ từ 100.01 m đến 110.85 m cần hơn 100000 đường đồng "
                               "mức: vui lòng nhập bước lớn hơn, hoặc kiểm tra lại file cao độ nếu khoảng cao độ này "
                               "không đúng."}},
        IntervalCase{"blanks_around", " 2.5 ", {"done", kFinal}, false},
        IntervalCase{"whole", "1", {"done", kFinal}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SurfaceSetUp, IntervalIsLoggedInItsShortestForm) {
  for (const auto& [typed, line] : std::vector<std::pair<std::string, std::string>>{
           {" 2.5 ", "Đã thiết lập bước nhảy đồng mức: 2.5m"},
           {"1", "Đã thiết lập bước nhảy đồng mức: 1.0m"},
           {"5e-1", "Đã thiết lập bước nhảy đồng mức: 0.5m"}}) {
    ScratchDir dir;
    BuildRun run({"3405", "V1", "no", typed, "no", "no"});
    run_build(run, site_params({polygon("Đồi A", u_parcel())}, surface_site(5), dir.path(), {0}));
    EXPECT_TRUE(run.logged(line)) << typed;
  }
}

TEST(SurfaceSetUp, WithoutAnyHeightNoLevelsCanBeFormed) {
  ScratchDir dir;
  SurfaceSite none;
  BuildRun run({"3405", "V1", "no", "1"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, none, dir.path(), {0}));
  EXPECT_EQ(run.items.back(),
            (Item{"error", "Không có điểm cao độ nào dùng được để vẽ đồng mức: vui lòng kiểm tra lại file cao độ đã chọn."}));
}

// Heights that reach the build without the loaders' check (an infinite or
// absurd one): the infinite ones are left out of the levels as everywhere
// else; an absurd but finite one stretches the range, and the refusal of a
// usable interval names that range, not the entry.
TEST(SurfaceSetUp, AnAbsurdHeightIsNamedWhenItLeavesNoUsableInterval) {
  struct Case {
    const char* what;
    double bad;
    Item last;
  };
  const Case cases[] = {
      {"infinite", INFINITY, {"done", kFinal}},
      {"minus infinite", -INFINITY, {"done", kFinal}},
      {"1e17", 1e17,
       {"error", "Với bước 1.0 m, khoảng cao độ từ 100.01 m đến 1e+17 m cần hơn 100000 đường đồng mức: vui lòng nhập "
                 "bước lớn hơn, hoặc kiểm tra lại file cao độ nếu khoảng cao độ này không đúng."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    SurfaceSite site = surface_site(5);
    site.alts[3] = c.bad;
    BuildRun run({"3405", "V1", "no", "1", "no", "no"});
    run_build(run, site_params({polygon("Đồi A", u_parcel())}, site, dir.path(), {0}));
    EXPECT_EQ(run.items.back(), c.last);
  }
}

TEST(SurfaceSetUp, QuestionsComeInOrderAndAutoRouteAsksNoTerraceQuestion) {
  ScratchDir dir;
  BuildRun contour({"3405", "V1", "no", "5", "no", "no"});
  run_build(contour, site_params({polygon("Đồi A", u_parcel())}, surface_site(5), dir.path(), {0}));
  std::vector<std::string> asked;
  for (const auto& e : contour.events) {
    if (e.type.rfind("ask_", 0) == 0) asked.push_back(e.text);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "Chọn hoặc nhập mã EPSG:", "Chọn hoặc nhập tiền tố dự án:",
                       "Bạn có cần vẽ lớp mặt nạ 3d địa hình cho khu vừa chọn không (3D-MESH_3D_) ? ",
                       "Chọn hoặc nhập bước cho coutour ( tính bằng mét):",
                       "Bạn có muốn tạo TUYẾN mép mặt bằng ( TÁCH MẶT BẰNG THEO LỚP CAO ĐỘ) và XUẤT BÁO CÁO không?",
                       "Bạn có chọn cắt băng thích ứng theo độ dốc không (Tạo taluy-băng trồng cây)?"}));

  ScratchDir dir2;
  BuildRun route({"3405", "V1", "no", "5"});
  run_build(route, site_params({polygon("Đồi A", u_parcel())}, surface_site(5), dir2.path(), {0}, "auto_route"));
  for (const auto& e : route.events) {
    EXPECT_TRUE(e.type != "ask_yes_no" || e.text.find("TUYẾN mép") == std::string::npos);
  }
  EXPECT_EQ(route.items.back(), (Item{"done", kFinal}));
  EXPECT_TRUE(fs::exists(dir2 / "3D_Result_auto_route_Khu_đồi_Site_2024-05-01-101500_.dxf"));
}

TEST(SurfaceSetUp, CancelledAdaptiveDialogIsReportedAndTheBuildGoesOn) {
  ScratchDir dir;
  BuildRun run({"3405", "V1", "no", "5", "no", "yes", "<cancel>"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, surface_site(5), dir.path(), {0}));
  const auto tail = items_from(run, "--- Đang khởi tạo hệ thống giật băng trồng cây thích ứng theo độ dốc ---");
  ASSERT_GE(tail.size(), 2u);
  // A log line, not a "done" item: a "done" would tell the window that the
  // build had ended while it still runs.
  EXPECT_EQ(tail[1], (Item{"log", "Hủy bỏ lệnh cắt băng tầng theo thích ứng."}));
  EXPECT_TRUE(run.logged("Lô A :Đang Vẽ đồng mức") || run.logged("Đồi A :Đang Vẽ đồng mức"));
  EXPECT_EQ(run.texts("done"), std::vector<std::string>{kFinal});
  EXPECT_EQ(run.items.back(), (Item{"done", kFinal}));
}

// ---------------------------------------------------------------- levels and boundary

TEST(ContourLevels, StartAtTheLowestSampleAndReachPastTheHighest) {
  EXPECT_EQ(pipeline::contour_levels({100.3, 112.7, 104.0}, 5),
            (std::vector<double>{100.3, 100.3 + 5, 100.3 + 10, 100.3 + 15}));
  EXPECT_EQ(pipeline::contour_levels({7.0, NAN, 7.0}, 2), (std::vector<double>{7.0}));
  EXPECT_EQ(pipeline::contour_levels({0.0, 10.0}, 2.5), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
  EXPECT_EQ(pipeline::contour_levels({NAN}, 1), std::nullopt);
  EXPECT_EQ(pipeline::contour_levels({7.0, INFINITY, -INFINITY, 7.0}, 2), (std::vector<double>{7.0}));
  EXPECT_EQ(pipeline::contour_levels({INFINITY}, 1), std::nullopt);
  EXPECT_EQ(pipeline::contour_levels({1.0}, 0), std::nullopt);
  EXPECT_EQ(pipeline::contour_levels({1.0}, INFINITY), std::nullopt);
  // At most 100,000 levels: one more height step passes the limit.
  EXPECT_EQ(pipeline::contour_levels({0.0, 99'999.0}, 1)->size(), 100'000u);
  EXPECT_EQ(pipeline::contour_levels({0.0, 100'000.0}, 1), std::nullopt);
}

struct DensifyCase {
  const char* name;
  std::vector<geo::XY> in;
  std::vector<geo::XY> out;
};

TEST(DensifyBoundary, PiecesOfTenToTwentyMetresAndTheLastSegmentClosesTheLine) {
  const DensifyCase cases[] = {
      {"square_35m_ring",
       {{0, 0}, {35, 0}, {35, 35}, {0, 35}, {0, 0}},
       {{0, 0}, {35.0 / 3, 0}, {70.0 / 3, 0}, {35, 0}, {35, 35.0 / 3}, {35, 70.0 / 3}, {35, 35},
        {70.0 / 3, 35}, {35.0 / 3, 35}, {0, 35}, {0, 70.0 / 3}, {0, 35.0 / 3}, {0, 0}}},
      {"segment_25m_gives_two_pieces", {{0, 0}, {25, 0}}, {{0, 0}, {12.5, 0}, {25, 0}, {12.5, 0}}},
      {"segment_under_10m_gives_its_start", {{0, 0}, {9.99, 0}, {9.99, 5}}, {{0, 0}, {9.99, 0}, {9.99, 5}}},
      {"exactly_10m", {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
      {"a_point", {{3, 4}}, {{3, 4}}},
      {"nothing", {}, {}},
  };
  for (const DensifyCase& c : cases) {
    const auto got = pipeline::densify_boundary(c.in);
    ASSERT_EQ(got.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.out[i].x, 1e-12) << c.name << " " << i;
      EXPECT_NEAR(got[i].y, c.out[i].y, 1e-12) << c.name << " " << i;
    }
  }
}

// ---------------------------------------------------------------- whole builds

// The number before `unit` in a report line.
double number_before(const std::string& line, const std::string& unit) {
  const size_t end = line.find(unit);
  const size_t start = line.rfind(' ', end - 1) + 1;
  return *base::parse_real(line.substr(start, end - start));
}


// The oracle's figures for the 3D drawing of the build in dir.
Json run_oracle(const ScratchDir& dir, const std::string& input) {
  {
    std::ofstream f(dir / "oracle_in.json");
    f << input;
  }
  const CommandResult r = run_python_tool(
      "surface_oracle.py", {(dir / "oracle_in.json").string(), (dir / kDrawing3d).string(), (dir / "oracle_out.json").string()});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  return Json::parse(base::read_file(dir / "oracle_out.json"));
}

TEST(SurfaceBuild, ContoursMeshAndTerraceLengthsMatchIndependentReaders) {
  ScratchDir dir;
  const SurfaceSite site = surface_site();
  BuildRun run({"3405", "V1", "yes", "2", "yes", "2,0.7"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, site, dir.path(), {0}));
  ASSERT_EQ(run.items.back(), (Item{"done", kFinal}));
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();

  const SiteFrame frame;
  const std::vector<geo::XY> boundary = pipeline::densify_boundary(frame.local(u_parcel()));
  const std::vector<double> levels = *pipeline::contour_levels(site.alts, 2);
  const auto [lo, hi] = std::minmax_element(site.alts.begin(), site.alts.end());
  const std::vector<double> benches = pipeline::bench_levels(*lo, *hi, 2);
  const Json o = run_oracle(dir, "{\"samples\":" + json_samples(frame, site) + ",\"boundary\":" +
                                     json_points(boundary) + ",\"levels\":" + json_numbers(levels) +
                                     ",\"contour_layer\":\"3D-CONTOUR_3D_Đồi_A\",\"mesh_layer\":\"3D-MESH_3D_Đồi_A\"" +
                                     ",\"benches\":" + json_numbers(benches) + ",\"outer_offset\":" +
                                     json_number(2 * 0.7) + "}");

  // The drawing: nothing for ezdxf to fix, readable by GDAL, each layer in its colour.
  EXPECT_EQ(o.at("audit").at("errors").get<int>(), 0);
  EXPECT_EQ(o.at("audit").at("fixes").get<int>(), 0);
  EXPECT_GT(ogr_feature_count(dir / kDrawing3d), 0);
  for (const auto& [layer, colour] : std::vector<std::pair<std::string, int>>{
           {"3D-MESH_3D_Đồi_A", 8}, {"3D-CONTOUR_3D_Đồi_A", 3}, {"3D-TERRACE_LINES_Đồi_A", 2}}) {
    ASSERT_TRUE(o.at("layers").contains(layer)) << layer;
    EXPECT_EQ(o.at("layers").at(layer).get<int>(), colour) << layer;
  }
  EXPECT_EQ(o.at("own_colours").get<int>(), 0);

  // Contour lines: per level, as many as matplotlib traces, of the same total length.
  const Json& ref = o.at("contours_ref");
  const Json& got = o.at("contours_dxf");
  ASSERT_EQ(got.size(), ref.size());
  size_t traced = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    EXPECT_EQ(got.at(i).at("level").get<double>(), ref.at(i).at("level").get<double>());
    EXPECT_FALSE(got.at(i).contains("unexpected") || got.at(i).contains("mixed_heights"))
        << got.at(i).at("level").get<double>();
    EXPECT_EQ(got.at(i).at("count").get<int>(), ref.at(i).at("count").get<int>())
        << ref.at(i).at("level").get<double>();
    EXPECT_NEAR(got.at(i).at("length").get<double>(), ref.at(i).at("length").get<double>(), 1e-6)
        << ref.at(i).at("level").get<double>();
    traced += static_cast<size_t>(ref.at(i).at("count").get<int>());
  }
  EXPECT_GT(traced, 10u);

  // Mesh: every face inside the boundary, on the plane of its mesh triangle,
  // and all of them together cover the boundary within the samples' hull.
  // Corners are drawn to the micrometre: a face on the boundary may reach
  // past it by a sliver of that width, and a corner off its plane by the
  // slope times that.
  const Json& faces = o.at("faces");
  EXPECT_GT(faces.at("count").get<int>(), 100);
  EXPECT_LE(faces.at("max_outside_area").get<double>(), 1e-4);
  EXPECT_LE(faces.at("max_corner_outside").get<double>(), 1e-6);
  EXPECT_LE(faces.at("max_z_off_plane").get<double>(), 1e-5);
  EXPECT_NEAR(faces.at("area").get<double>() / o.at("mesh_area_ref").get<double>(), 1.0, 1e-6);

  // The parcel's east end lies beyond the samples: the share of its area
  // where heights rest on no near sample, as OGR measures it, is in the
  // build's one warning.
  const double outside = 100 * (1 - o.at("heights_area_ref").get<double>() / o.at("boundary_area").get<double>());
  std::vector<std::string> warned;
  for (const std::string& t : run.texts("log")) {
    if (t.find("nằm ngoài vùng có dữ liệu cao độ") != std::string::npos) warned.push_back(t);
  }
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].rfind("Cảnh báo: ", 0), 0u) << warned[0];
  const std::string rest = "% Đồi A nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất.";
  EXPECT_NEAR(number_before(warned[0], rest), outside, 0.05 + 1e-9) << warned[0];
  EXPECT_GT(outside, 1);

  // Fixed terraces: one report line per bench whose outer edge has pieces.
  const auto report = lines_of(base::read_file(dir / "REPORT_contour_Đồi_A.txt"));
  ASSERT_GE(report.size(), 19u) << "the report has " << report.size() << " lines";
  const auto heading = std::find(report.begin(), report.end(), "CHI TIẾT TỪNG TẦNG:");
  ASSERT_NE(heading, report.end());
  // Beyond the samples the reader's fill may take the other of two edges
  // equally near a sample (it does not know the program's order of samples):
  // lengths agree to a fraction of a per cent there, exactly elsewhere.
  std::vector<std::pair<std::string, double>> expected;
  double total = 0;
  for (const auto& b : o.at("benches_ref")) {
    if (b.at("outer_length").get<double>() <= 0) continue;
    total += b.at("outer_length").get<double>();
    expected.push_back({"Tầng " + base::format_fixed(b.at("lv").get<double>(), 1) + "m: Chiều dài băng ~",
                        b.at("outer_length").get<double>()});
  }
  EXPECT_GT(expected.size(), 5u);
  ASSERT_EQ(static_cast<size_t>(report.end() - heading - 1), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = *(heading + 1 + static_cast<long>(i));
    ASSERT_TRUE(line.starts_with(expected[i].first) && line.ends_with("m")) << line;
    const std::string number = line.substr(expected[i].first.size(), line.size() - expected[i].first.size() - 1);
    EXPECT_NEAR(base::parse_real(number).value_or(NAN), expected[i].second, 0.005 * expected[i].second + 0.01) << line;
  }
  EXPECT_EQ(report[14], "- Tổng số tầng băng: " + std::to_string(expected.size()));
  const std::string total_head = "- TỔNG CHIỀU DÀI BĂNG (Mép ngoài): ";
  ASSERT_TRUE(report[15].starts_with(total_head) && report[15].ends_with(" m")) << report[15];
  EXPECT_NEAR(base::parse_real(report[15].substr(total_head.size(), report[15].size() - total_head.size() - 2)).value_or(NAN),
              total, 0.001 * total);
  const double area = o.at("boundary_area").get<double>();
  EXPECT_EQ(report[6], "- Cao độ cao nhất (Z-max): " + base::format_fixed(o.at("z_max").get<double>(), 2) + " m");
  EXPECT_EQ(report[7], "- Cao độ thấp nhất (Z-min): " + base::format_fixed(o.at("z_min").get<double>(), 2) + " m");
  EXPECT_EQ(report[8], "- Chênh lệch cao độ: " +
                           base::format_fixed(o.at("z_max").get<double>() - o.at("z_min").get<double>(), 2) + " m");
  EXPECT_EQ(report[9], "- Diện tích khu vực (2D): " + base::format_fixed(area, 2) + " m2 (" +
                           base::format_fixed(area / 10000, 4) + " ha)");
}


// The items a build put for one feature, from its first item to the first
// item of the next feature (or the end of the build).
std::vector<Item> feature_items(const BuildRun& run, const std::string& name) {
  std::vector<Item> out = items_from(run, "--- Đang khởi tạo thông số và xử lý 3D cho " + name + " ---");
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i].second.rfind("--- Đang khởi tạo thông số và xử lý 3D cho ", 0) == 0 ||
        out[i].second.rfind("--- ĐÃ XUẤT BÁO CÁO", 0) == 0) {
      out.resize(i);
      break;
    }
  }
  return out;
}

TEST(SurfaceBuild, ItemsOfAFeatureComeInTheOrderOfItsSteps) {
  ScratchDir dir;
  const SurfaceSite site = surface_site(9);  // fewer than 500 triangles: no mesh progress
  BuildRun run({"3405", "V1", "yes", "1", "yes", "3,0.5"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, site, dir.path(), {0}));

  const SiteFrame frame;
  const size_t points = pipeline::densify_boundary(frame.local(u_parcel())).size();
  const std::vector<double> levels = *pipeline::contour_levels(site.alts, 1);
  const auto [lo, hi] = std::minmax_element(site.alts.begin(), site.alts.end());
  std::vector<Item> expected = {
      {"log", "--- Đang khởi tạo thông số và xử lý 3D cho Đồi A ---"},
      {"log", "--- Đồi A : Đang tính toán cao độ ranh giới cho " + std::to_string(points) + " điểm..."},
      {"log", "--- Hoàn thành tính toán cao độ ranh giới Đồi A ---"},
      // 9 x 9 samples cover the parcel's western end only.
      {"log", "Cảnh báo: 83.4% Đồi A nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất."},
      {"log", "--- Đang tạo bề mặt lưới 3D bám ranh Đồi A ---"},
      {"log", "Đồi A :Đang Vẽ đồng mức"},
  };
  for (size_t i = 0; i < levels.size(); i += 10) {
    expected.push_back({"status", "Đang vẽ đường đồng mức tại cao độ: " + base::format_real(levels[i]) + "m"});
  }
  expected.push_back({"log", "Vẽ xong đồng mức Đồi A . Đang vẽ đường bao ranh..."});
  expected.push_back({"log", "Đồi A :Đã vẽ xong Layer Bao ranh (Z thực)"});
  expected.push_back({"log", "Đồi A : Đang khởi tạo thuật toán cắt mặt bằng theo đồng mức"});
  expected.push_back({"log", "Đồi A : Thông số cắt tầng: Khoảng cách=3.0m, Tỷ lệ phẳng=0.5"});
  int count = 0;
  for (double lv : pipeline::bench_levels(*lo, *hi, 3)) {
    ++count;
    const std::string z = " (Z=" + base::format_fixed(lv, 1) + ")";
    expected.push_back({"status", "Đồi A : Đang vẽ mép trong băng Tầng " + std::to_string(count) + z});
    expected.push_back({"status", "Đồi A : Đang vẽ mép ngoài băng Tầng " + std::to_string(count) + z});
  }
  expected.push_back({"log", "Đồi A : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)"});
  EXPECT_EQ(feature_items(run, "Đồi A"), expected);

  // The summary box comes after the benches and before the boundary line.
  const auto box = std::find_if(run.events.begin(), run.events.end(), [](const auto& e) { return e.type == "info_box"; });
  ASSERT_NE(box, run.events.end());
  EXPECT_EQ(box->title, "Báo cáo");
  EXPECT_EQ(box->text.rfind("Đã tính toán xong!\n- Chênh cao: " + base::format_fixed(*hi - *lo, 1) +
                                "m\n- Tổng chiều dài băng: ",
                            0),
            0u)
      << box->text;
  EXPECT_TRUE(box->text.ends_with("m\n- File báo cáo: REPORT_contour_Đồi_A.txt")) << box->text;
  EXPECT_EQ((box + 1)->text, "Đồi A : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)");
  EXPECT_EQ(report_line(dir / "REPORT_contour_Đồi_A.txt", 12), "- Khoảng cách tầng (Interval): 3.0 m");
  EXPECT_EQ(report_line(dir / "REPORT_contour_Đồi_A.txt", 13), "- Tỷ lệ băng phẳng: 50%");
}

TEST(SurfaceBuild, FeaturesWithoutABoundaryPolygonAreSkippedAndTheBuildGoesOn) {
  ScratchDir dir;
  const std::vector<geo::KmlFeature> features = {
      point("Giếng", {105.8010, 21.0010}),
      line("Cọc", {{105.8010, 21.0010}, {105.80107, 21.0010}}),                      // 7 m: two points
      line("Tam giác", {{105.8010, 21.0010}, {105.80107, 21.0010}, {105.8010, 21.00106}}),  // three points
      polygon("Đồi A", u_parcel()),
  };
  BuildRun run({"3405", "V1", "no", "2", "no", "no"});
  run_build(run, site_params(features, surface_site(9), dir.path(), {0, 1, 2, 3}));
  EXPECT_EQ(run.texts("error"), (std::vector<std::string>{
                                    "Bỏ qua Giếng: không tạo được vùng ranh giới từ đối tượng này.",
                                    "Bỏ qua Cọc: không tạo được vùng ranh giới từ đối tượng này."}));
  const auto giếng = feature_items(run, "Giếng");
  EXPECT_EQ(giếng, (std::vector<Item>{{"log", "--- Đang khởi tạo thông số và xử lý 3D cho Giếng ---"},
                                      {"log", "--- Giếng : Đang tính toán cao độ ranh giới cho 1 điểm..."},
                                      {"log", "--- Hoàn thành tính toán cao độ ranh giới Giếng ---"},
                                      {"error", "Bỏ qua Giếng: không tạo được vùng ranh giới từ đối tượng này."}}));
  EXPECT_TRUE(run.logged("Vẽ xong đồng mức Tam giác . Đang vẽ đường bao ranh..."));
  EXPECT_TRUE(run.logged("Vẽ xong đồng mức Đồi A . Đang vẽ đường bao ranh..."));
  EXPECT_EQ(run.items.back(), (Item{"done", kFinal}));
  const Json drawing = read_back(dir / kDrawing3d);
  EXPECT_EQ(find_layer(drawing, "3D-CONTOUR_3D_Giếng"), nullptr);
  EXPECT_NE(find_layer(drawing, "3D-CONTOUR_3D_Tam_giác"), nullptr);
  EXPECT_NE(find_layer(drawing, "3D-CONTOUR_3D_Đồi_A"), nullptr);
}

// A vertex or a sample that PROJ cannot take (not a number, a latitude past
// the pole) no longer ends the build: the feature is left out of the plan
// and of the surface with one error item, the samples are dropped with one
// line counting them, and everything else is built and saved.
TEST(SurfaceBuild, FeaturesAndSamplesThatCannotBeConvertedAreLeftOut) {
  ScratchDir dir;
  const std::vector<geo::KmlFeature> features = {
      polygon("Đồi A", u_parcel()),
      polygon("Lô NaN", {{105.8005, 21.0005}, {std::nan(""), 21.0005}, {105.8010, 21.0010}}),
      line("Ngoài địa cầu", {{105.8005, 21.0005}, {105.8005, 95.0}}),
  };
  SurfaceSite site = surface_site(9);
  site.lons[3] = std::nan("");
  site.lats[7] = 100.0;
  BuildRun run({"3405", "V1", "no", "2", "no", "no"});
  run_build(run, site_params(features, site, dir.path(), {0, 1, 2}));
  EXPECT_EQ(run.texts("error"),
            (std::vector<std::string>{"Bỏ qua Lô NaN: tọa độ không chuyển được sang hệ 3405.",
                                      "Bỏ qua Ngoài địa cầu: tọa độ không chuyển được sang hệ 3405."}));
  EXPECT_TRUE(run.logged("Cảnh báo: bỏ qua 2 điểm cao độ không chuyển được sang hệ 3405."));
  EXPECT_EQ(run.items.back(), (Item{"done", kFinal}));
  // The plan lists the good parcel only; the surface is built for it alone.
  const auto rows = run.table_rows();
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_GE(rows[0].size(), 3u);
  EXPECT_EQ(rows[0][2], "Đồi A");
  EXPECT_TRUE(feature_items(run, "Lô NaN").size() <= 1);
  EXPECT_TRUE(run.logged("Vẽ xong đồng mức Đồi A . Đang vẽ đường bao ranh..."));
  const Json drawing = read_back(dir / kDrawing3d);
  EXPECT_NE(find_layer(drawing, "3D-CONTOUR_3D_Đồi_A"), nullptr);
  EXPECT_EQ(find_layer(drawing, "3D-CONTOUR_3D_Lô_NaN"), nullptr);
}

TEST(SurfaceBuild, MeshWithoutTrianglesIsSkippedAndTheFeatureGoesOn) {
  // Three samples on one parallel, in a frame of degrees (EPSG:4326), lie
  // exactly in a row; two samples are too few anyway; a line of samples far
  // from the origin lies in a row as far as Qhull can tell.
  SurfaceSite on_a_line;
  for (int i = 0; i < 3; ++i) {
    on_a_line.lons.push_back(105.8005 + i * 0.0005);
    on_a_line.lats.push_back(21.0005);
    on_a_line.alts.push_back(100 + i);
  }
  SurfaceSite two = on_a_line;
  two.lons.pop_back(), two.lats.pop_back(), two.alts.pop_back();
  // 51 samples on one diagonal 5 degrees west of the anchor: in the frame
  // they lie on one line but for rounding, which all_collinear's test takes
  // for a bend and Qhull (whose rounding grows with the coordinates) for no
  // triangle at all. Its many-line report reached the window before.
  SurfaceSite far_line;
  for (int i = 0; i <= 50; ++i) {
    far_line.lons.push_back(100.795 + i * 0.0002);
    far_line.lats.push_back(20.995 + i * 0.0002);
    far_line.alts.push_back(100 + 0.5 * i);
  }
  for (const auto& [epsg, site] : {std::pair{"4326", on_a_line}, std::pair{"3405", two}, std::pair{"4326", far_line}}) {
    ScratchDir dir;
    BuildRun run({epsg, "V1", "yes", "1", "yes", "1,0.7"});
    run_build(run, site_params({polygon("Đồi A", u_parcel())}, site, dir.path(), {0}));
    EXPECT_EQ(run.texts("error"), std::vector<std::string>{"Bỏ qua lưới 3D cho Đồi A: cần ít nhất ba điểm cao độ không "
                                                           "nằm trên một đường thẳng để tạo tam giác."})
        << epsg;
    EXPECT_TRUE(run.logged("Đồi A : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)")) << epsg;
    EXPECT_EQ(run.items.back(), (Item{"done", kFinal})) << epsg;
    const Json drawing = read_back(dir / kDrawing3d);
    EXPECT_EQ(find_layer(drawing, "3D-MESH_3D_Đồi_A"), nullptr) << epsg;
    EXPECT_NE(find_layer(drawing, "3D-TERRACE_LINES_Đồi_A"), nullptr) << epsg;
    EXPECT_TRUE(fs::exists(dir / "REPORT_contour_Đồi_A.txt")) << epsg;
  }
}

// A parcel drawn as a bow tie: its ring crosses itself at the middle. The
// plan counts the area of the two triangles it encloses, with a warning.
std::vector<geo::XY> bow_tie() {
  return {{105.8008, 21.0008}, {105.8020, 21.0020}, {105.8020, 21.0008}, {105.8008, 21.0020}, {105.8008, 21.0008}};
}

// The surface works on the two triangles of such a parcel, as the plan
// measures it: the mesh covers both (and does not end the whole build), the
// fixed and adaptive terraces are cut in both, both reports give their area,
// and a route is found in them.
TEST(SurfaceBuild, ABoundaryThatCrossesItselfIsWorkedOnThePolygonsItEncloses) {
  const SiteFrame frame;
  geo::Geos geos;
  const double enclosed = geos.polygon_closed(frame.local(bow_tie())).make_valid().area();
  ASSERT_GT(enclosed, 5000);

  ScratchDir dir;
  BuildRun run({"3405", "V1", "yes", "2", "yes", "2,0.7"});
  run_build(run, site_params({polygon("Nơ", bow_tie())}, surface_site(16), dir.path(), {0}));
  ASSERT_EQ(run.items.back(), (Item{"done", kFinal}));
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();
  const Json drawing = read_back(dir / kDrawing3d);
  double faces = 0;
  for (const Json& e : drawing.at("modelspace")) {
    if (e.at("type").get<std::string>() != "3DFACE") continue;
    const Json& p = e.at("points");
    faces += std::abs((p.at(1).at(0).get<double>() - p.at(0).at(0).get<double>()) *
                          (p.at(2).at(1).get<double>() - p.at(0).at(1).get<double>()) -
                      (p.at(2).at(0).get<double>() - p.at(0).at(0).get<double>()) *
                          (p.at(1).at(1).get<double>() - p.at(0).at(1).get<double>())) /
             2;
  }
  EXPECT_NEAR(faces / enclosed, 1.0, 1e-6);
  const auto fixed = lines_of(base::read_file(dir / "REPORT_contour_Nơ.txt"));
  EXPECT_NEAR(number_before(fixed.at(9), " m2"), enclosed, 0.01) << fixed.at(9);
  EXPECT_GT(fixed.size(), 21u);  // bench lines

  ScratchDir dir2;
  pipeline::ScriptedBuildUi ui({"no", "1", "no", "yes", "<default>"});
  auto ctx = site_context(site_params({polygon("Nơ", bow_tie())}, surface_site(16), dir2.path(), {0}), ui);
  pipeline::run_surface_mode(*ctx);
  const pipeline::FeaturePlots* entry = ctx->fatherof_all_plots_data.find("Nơ");
  ASSERT_TRUE(entry && entry->alldata);
  double sub_plots = 0;
  for (const auto& [idx, plot] : *entry->alldata) sub_plots += plot.area;
  // One triangle alone holds half the area.
  EXPECT_GT(sub_plots, 0.8 * enclosed);
  const auto adaptive =
      lines_of(base::read_file(dir2 / "REPORT_ADAPTIVE_contour_Nơ__wb-3.0-ws-3.0-A-60.0-ZO-3.0.txt"));
  EXPECT_NEAR(number_before(adaptive.at(7), " ha"), enclosed / 10000, 1e-4) << adaptive.at(7);

  // A route between two clicks in the western triangle.
  ScratchDir dir3;
  BuildRun route({"3405", "V1", "no", "2", "100,130;115,170"});
  run_build(route, site_params({polygon("Nơ", bow_tie())}, surface_site(16), dir3.path(), {0}, "auto_route"));
  EXPECT_TRUE(route.logged("Đã vẽ kịch bản: Master_Route"));
  EXPECT_EQ(route.items.back(), (Item{"done", kFinal}));
}

// A context set up as the worker sets it up before the mode: the frame of
// the site and its samples in it.
TEST(SurfaceBuild, FeaturesOfOneSanitisedNameShareLayersButKeepTheirRecordsAndReports) {
  ScratchDir dir;
  const auto square_at = [](double lon, double lat) { return square(lon, lat, 0.0004); };
  pipeline::ScriptedBuildUi ui({"no", "2", "yes", "<default>"});
  auto ctx = site_context(site_params({polygon("Lô 1", square_at(105.8005, 21.0005)),
                                       polygon("Lô 1!", square_at(105.8015, 21.0015)),
                                       polygon("Lô_1_2", square_at(105.8010, 21.0020))},
                                      surface_site(9), dir.path(), {0, 1, 2}),
                          ui);
  pipeline::run_surface_mode(*ctx);

  std::vector<std::string> keys;
  for (const auto& [key, entry] : ctx->fatherof_all_plots_data) {
    keys.push_back(key);
    ASSERT_TRUE(entry.contour_cs.has_value()) << key;
    EXPECT_FALSE(entry.alldata.has_value()) << key;
    EXPECT_EQ(entry.contour_cs->levels, *pipeline::contour_levels(ctx->p.alts, 2)) << key;
  }
  ASSERT_EQ(keys, (std::vector<std::string>{"Lô_1", "Lô_1_2", "Lô_1_2_2"}));
  // Each feature's own lines: the two squares lie on different ground.
  EXPECT_NE(ctx->fatherof_all_plots_data.find("Lô_1")->contour_cs->allsegs,
            ctx->fatherof_all_plots_data.find("Lô_1_2")->contour_cs->allsegs);
  EXPECT_EQ(folder_files(dir.path()), (std::vector<std::string>{"REPORT_contour_Lô_1.txt", "REPORT_contour_Lô_1_2.txt",
                                                                "REPORT_contour_Lô_1_2_2.txt"}));
  EXPECT_EQ(report_line(dir / "REPORT_contour_Lô_1_2.txt", 2), "--- KHU: Lô 1! ---");
  EXPECT_EQ(ctx->doc.layer_names(),
            (std::vector<std::string>{"0", "3D-CONTOUR_3D_Lô_1", "3D-TERRACE_LINES_Lô_1", "3D-CONTOUR_3D_Lô_1_2",
                                      "3D-TERRACE_LINES_Lô_1_2"}));
  // The 2 m grid of the last feature stays in the context, every node with a height.
  ASSERT_FALSE(ctx->grid_s.empty());
  for (double z : ctx->ZI_S().values()) ASSERT_FALSE(std::isnan(z));
}

// Names that only differ past the 255 bytes a file name may hold: the map
// keys differ, the cut report names would not, so the second report is
// numbered instead of replacing the first.
TEST(SurfaceBuild, LongNamesAlikeInTheirFirstBytesKeepTheirOwnReports) {
  ScratchDir dir;
  const auto square_at = [](double lon, double lat) { return square(lon, lat, 0.0004); };
  const std::string stem(260, 'A');
  pipeline::ScriptedBuildUi ui({"no", "2", "yes", "<default>"});
  auto ctx = site_context(site_params({polygon(stem + "1", square_at(105.8005, 21.0005)),
                                       polygon(stem + "2", square_at(105.8015, 21.0015))},
                                      surface_site(9), dir.path(), {0, 1}),
                          ui);
  pipeline::run_surface_mode(*ctx);

  const std::string first = base::fit_file_name("REPORT_contour_" + stem + "1.txt");
  const std::string second = base::numbered_file_name("REPORT_contour_" + stem + "2.txt", 2);
  EXPECT_EQ(folder_files(dir.path()), (std::vector<std::string>{first, second}));
  EXPECT_EQ(report_line(dir / first, 2), "--- KHU: " + stem + "1 ---");
  EXPECT_EQ(report_line(dir / second, 2), "--- KHU: " + stem + "2 ---");
}

// ---------------------------------------------------------------- fixed terraces

std::string without_date(const std::string& report) {
  auto l = lines_of(report);
  if (l.size() > 3) l[3].clear();
  return base::join(l, "\r\n");
}

TEST(FixedTerraces, CancelledDialogGivesTheIntervalAndSevenTenths) {
  ScratchDir cancelled, confirmed;
  const SurfaceSite site = surface_site(9);
  BuildRun a({"3405", "V1", "no", "2", "yes", "<cancel>"});
  run_build(a, site_params({polygon("Đồi A", u_parcel())}, site, cancelled.path(), {0}));
  BuildRun b({"3405", "V1", "no", "2", "yes", "2,0.7"});
  run_build(b, site_params({polygon("Đồi A", u_parcel())}, site, confirmed.path(), {0}));
  EXPECT_TRUE(a.logged("Đồi A : Thông số cắt tầng: Khoảng cách=2.0m, Tỷ lệ phẳng=0.7"));
  EXPECT_EQ(without_date(base::read_file(cancelled / "REPORT_contour_Đồi_A.txt")),
            without_date(base::read_file(confirmed / "REPORT_contour_Đồi_A.txt")));
  EXPECT_TRUE(same_drawing_files(confirmed / kDrawing3d, cancelled / kDrawing3d));
}

TEST(FixedTerraces, RefusedEntriesShowTheWarningAndTheCorrectedOnesAreUsed) {
  ScratchDir dir;
  BuildRun run({"3405", "V1", "no", "2", "yes", "0,0.7", "abc,1", "2.5", "3,-0.2"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, surface_site(9), dir.path(), {0}));
  std::vector<std::string> warnings;
  for (const auto& e : run.events) {
    if (e.type == "warning_box") warnings.push_back(e.title + ": " + e.text);
  }
  EXPECT_EQ(warnings, std::vector<std::string>(3, "Lỗi: Vui lòng nhập số hợp lệ!"));
  EXPECT_TRUE(run.logged("Đồi A : Thông số cắt tầng: Khoảng cách=3.0m, Tỷ lệ phẳng=-0.2"));
  EXPECT_EQ(report_line(dir / "REPORT_contour_Đồi_A.txt", 13), "- Tỷ lệ băng phẳng: -20%");
}

TEST(FixedTerraces, AReportThatCannotBeWrittenIsReportedAndTheBuildGoesOn) {
  ScratchDir dir;
  fs::create_directory(dir / "REPORT_contour_Đồi_A.txt");
  BuildRun run({"3405", "V1", "no", "2", "yes", "<default>"});
  run_build(run, site_params({polygon("Đồi A", u_parcel())}, surface_site(9), dir.path(), {0}));
  const auto errors = run.texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Lỗi khi tạo cắt băng theo đồng mức: ", 0), 0u) << errors[0];
  for (const auto& e : run.events) EXPECT_NE(e.title, "Báo cáo");
  EXPECT_FALSE(run.logged("Đồi A : Đã vẽ xong Layer Bao ranh (Z thực cho giật cấp theo đồng mức)"));
  EXPECT_EQ(run.items.back(), (Item{"done", kFinal}));
  EXPECT_TRUE(fs::exists(dir / kDrawing3d));
}

TEST(FixedTerraces, BenchLevelsAreMultiplesOfTheSpacingAroundTheSamples) {
  EXPECT_EQ(pipeline::bench_levels(101.3, 108.9, 2.0), (std::vector<double>{100, 102, 104, 106, 108, 110}));
  EXPECT_EQ(pipeline::bench_levels(-3.5, -1.2, 1.0), (std::vector<double>{-4, -3, -2, -1}));
  EXPECT_EQ(pipeline::bench_levels(104.0, 104.0, 2.0), (std::vector<double>{104}));
  EXPECT_EQ(pipeline::bench_levels(104.0, 104.1, 2.0), (std::vector<double>{104, 106}));
  EXPECT_THROW(pipeline::bench_levels(0, 10, 0), std::runtime_error);
  EXPECT_THROW(pipeline::bench_levels(0, 10, -1), std::runtime_error);
  // At most 100,000 benches.
  EXPECT_EQ(pipeline::bench_levels(0, 99'998.5, 1).size(), 100'000u);
  EXPECT_THROW(pipeline::bench_levels(0, 99'999.5, 1), std::runtime_error);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

TEST(FixedTerraceReport, LinesEndInCrLfAndTheBenchLinesComeLast) {
  pipeline::FixedTerraceReport r;
  r.map_name = "Khu đồi";
  r.name_b = "Đồi A";
  r.now = "01/05/2024 10:15:00";
  r.z_max = 108.9;
  r.z_min = 101.3;
  r.area_2d = 12345.678;
  r.t_interval = 2;
  r.flat_ratio = 0.7;
  r.total_terrace_length = 300.125;
  r.report_data = {"Tầng 102.0m: Chiều dài băng ~100.10m", "Tầng 104.0m: Chiều dài băng ~200.03m"};
  const std::string head =
      "--- BÁO CÁO THÔNG SỐ KỸ THUẬT SAN LẤP THEO TẦNG ĐỒNG MỨC---\r\n"
      "--- TÊN SƠ ĐỒ :Khu đồi ---\r\n"
      "--- KHU: Đồi A ---\r\n"
      "Ngày thực hiện: 01/05/2024 10:15:00\r\n"
      "\r\n"
      "1. THÔNG SỐ ĐỊA HÌNH TỰ NHIÊN:\r\n"
      "- Cao độ cao nhất (Z-max): 108.90 m\r\n"
      "- Cao độ thấp nhất (Z-min): 101.30 m\r\n"
      "- Chênh lệch cao độ: 7.60 m\r\n"
      "- Diện tích khu vực (2D): 12345.68 m2 (1.2346 ha)\r\n"
      "\r\n"
      "2. THÔNG SỐ SAN LẤP GIẬT CẤP THEO TẦNG:\r\n"
      "- Khoảng cách tầng (Interval): 2.0 m\r\n"
      "- Tỷ lệ băng phẳng: 70%\r\n";
  EXPECT_EQ(pipeline::fixed_terrace_report_text(r),
            head +
                "- Tổng số tầng băng: 2\r\n"
                "- TỔNG CHIỀU DÀI BĂNG (Mép ngoài): 300.12 m\r\n"
                "----------------------------------------\r\n"
                "\r\n"
                "CHI TIẾT TỪNG TẦNG:\r\n"
                "Tầng 102.0m: Chiều dài băng ~100.10m\r\n"
                "Tầng 104.0m: Chiều dài băng ~200.03m");
  r.report_data.clear();
  r.total_terrace_length = 0;
  EXPECT_EQ(pipeline::fixed_terrace_report_text(r), head +
                                                        "- Tổng số tầng băng: 0\r\n"
                                                        "- TỔNG CHIỀU DÀI BĂNG (Mép ngoài): 0.00 m\r\n"
                                                        "----------------------------------------\r\n"
                                                        "\r\n"
                                                        "CHI TIẾT TỪNG TẦNG:\r\n");
  EXPECT_EQ(pipeline::fixed_terrace_report_name("Đồi_A_2"), "REPORT_contour_Đồi_A_2.txt");
}

}  // namespace
}  // namespace rc::test
