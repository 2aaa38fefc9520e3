// Slope-adaptive terraces: whole surface builds that cut them, read back by
// ezdxf and GDAL/OGR (tests/tools/adaptive_check.py), the headless driver
// on the two-summit hill fixture, and the feature step alone where a fault
// has to be made to happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "pipeline/adaptive_terraces.h"
#include "pipeline/build_context.h"
#include "pipeline/surface.h"
#include "pipeline/surface_site.h"
#include "vectortext/stroke_font.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using Item = std::pair<std::string, std::string>;

// The text adaptive_info gives for a default TerraceParams. It is also what the "<default>" answer
// leads to, and it becomes part of the file names below.
const char* const kInfo = "_wb-3.0-ws-3.0-A-60.0-ZO-3.0";

// Tests address report lines by fixed index (1 the map's name, 6 the heights, 13 the total
// length), and the blank lines count.
std::vector<std::string> lines_of(const std::string& text) { return base::split(text, "\r\n"); }

// Two features of one name on the site's hill, adaptive terraces with the
// dialog's presets.
class AdaptiveSurface : public ::testing::Test {
 protected:
  // One build serves the whole suite because it is costly to repeat. The tests share its context,
  // so they should read it and leave it as it is.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    // Answers are used up in the order the build asks. The fourth is the question about adaptive
    // terraces and the fifth takes the dialog's presets; a question added before them would shift
    // every answer.
    ui_ = new pipeline::ScriptedBuildUi({"no", "1", "no", "yes", "<default>"});
    ctx_ = site_context(site_params({polygon("Lô 1", square(105.8010, 21.0008, 0.0010)),
                                     polygon("Lô 1", square(105.8020, 21.0018, 0.0006))},
                                    surface_site(21), dir_->path(), {0, 1}),
                        *ui_)
               .release();
    pipeline::run_surface_mode(*ctx_);
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the context was built on the ui and the folder, so it goes first.
    delete ctx_;
    delete ui_;
    delete dir_;
  }
  static ScratchDir* dir_;
  static pipeline::ScriptedBuildUi* ui_;
  static pipeline::BuildContext* ctx_;
};
ScratchDir* AdaptiveSurface::dir_;
pipeline::ScriptedBuildUi* AdaptiveSurface::ui_;
pipeline::BuildContext* AdaptiveSurface::ctx_;

// The ui records log, status and error items in one list; this keeps the texts of the first kind
// in their order.
std::vector<std::string> logs_of(const pipeline::ScriptedBuildUi& ui) {
  std::vector<std::string> out;
  for (const auto& [k, t] : ui.log_items()) {
    if (k == "log") out.push_back(t);
  }
  return out;
}

// Both features are called Lô 1, so a key made from the name alone would let the second overwrite
// the first. The records are checked for the rules the report and the drawing rely on: levels
// numbered from 1, going down, each with its edge points.
TEST_F(AdaptiveSurface, EachFeatureKeepsItsRecordsUnderItsOwnKey) {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : ctx_->fatherof_all_plots_data) {
    keys.push_back(key);
    ASSERT_TRUE(entry.contour_cs) << key;
    ASSERT_TRUE(entry.alldata) << key;
    ASSERT_FALSE(entry.alldata->empty()) << key;
    for (const auto& [idx, plot] : *entry.alldata) {
      // Highest first, as the report prints it.
      EXPECT_EQ(plot.z_range, (std::pair<double, double>{plot.z_max, plot.z_min}));
      ASSERT_FALSE(plot.floors.empty()) << key << " " << idx;
      for (size_t i = 0; i < plot.floors.size(); ++i) {
        const pipeline::FloorInfo& f = plot.floors[i];
        EXPECT_EQ(f.floor_idx, static_cast<int>(i) + 1);
        if (i > 0) {
          EXPECT_LT(f.z, plot.floors[i - 1].z);
        }
        EXPECT_GT(f.length, 10);
        // Edge points carry the drawn height; start and end are the outer
        // edge's first and last points.
        ASSERT_FALSE(f.points_outer.empty());
        // f.z is the level's computed height, and the drawing stands 3.0 above it: a level at
        // 108.78 has its edge points at 111.78.
        for (const geo::XYZ& q : f.points_outer) EXPECT_NEAR(q.z, f.z + 3.0, 1e-9);
        for (const geo::XYZ& q : f.points_inner) EXPECT_NEAR(q.z, f.z + 3.0, 1e-9);
        EXPECT_EQ(f.start_xy, (geo::XY{f.points_outer.front().x, f.points_outer.front().y}));
        EXPECT_EQ(f.end_xy, (geo::XY{f.points_outer.back().x, f.points_outer.back().y}));
        // A level either has a slope of positive height or none at all, and then its width is zero
        // too. A negative height fails.
        EXPECT_TRUE(f.h > 0 || (f.h == 0 && f.w == 0));
      }
    }
  }
  // Compared as a list, so the features' build order is held as well as the two keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"Lô_1", "Lô_1_2"}));
  EXPECT_EQ(ctx_->adaptiveinfo, kInfo);
}

TEST_F(AdaptiveSurface, ReportsOfOneNameAreNumberedAndShowTheRecords) {
  // The numbered report sorts first because '2' comes before '_' in byte order. An exact listing
  // also shows that this build step writes nothing else into the folder.
  EXPECT_EQ(folder_files(dir_->path()),
            (std::vector<std::string>{std::string("REPORT_ADAPTIVE_contour_Lô 1_2_") + kInfo + ".txt",
                                      std::string("REPORT_ADAPTIVE_contour_Lô 1_") + kInfo + ".txt"}));
  const auto logs = logs_of(*ui_);
  for (const char* key : {"Lô_1", "Lô_1_2"}) {
    // The report's name keeps the blank of Lô 1 while the key has an underscore, so the two are
    // paired by hand here.
    const std::string file = std::string(key) == "Lô_1" ? std::string("REPORT_ADAPTIVE_contour_Lô 1_") + kInfo + ".txt"
                                                        : std::string("REPORT_ADAPTIVE_contour_Lô 1_2_") + kInfo + ".txt";
    EXPECT_NE(std::find(logs.begin(), logs.end(), " Lô 1: Đã hoàn thành cắt băng.\nBáo cáo chi tiết: " + file),
              logs.end())
        << file;
    const auto lines = lines_of(base::read_file(*dir_ / file));
    const pipeline::FeaturePlots* entry = ctx_->fatherof_all_plots_data.find(key);
    ASSERT_TRUE(entry && entry->alldata) << key;
    const pipeline::AllPlotsData& plots = *entry->alldata;
    // Each sub-plot's section and each level's row, in order.
    std::vector<std::string> rows;
    double total = 0;
    for (const auto& [idx, plot] : plots) {
      char head[32];
      std::snprintf(head, sizeof head, ">>> PHÂN KHU [%02d] <<<", idx);
      rows.push_back(head);
      for (const auto& f : plot.floors) {
        // Built with the report's own precisions: two decimals for height and slope, one for
        // length. Comparing texts avoids a tolerance.
        rows.push_back(std::to_string(f.floor_idx) + " " + base::format_fixed(f.z, 2) + " " +
                       base::format_fixed(f.length, 1) + " " + base::format_fixed(f.h, 2) + " " +
                       base::format_fixed(f.w, 2));
        total += f.length;
      }
    }
    std::vector<std::string> got;
    for (const auto& l : lines) {
      if (l.rfind(">>> PHÂN KHU", 0) == 0) got.push_back(l);
      // A level's row is two blanks and then a digit; the table's heading has a letter there and
      // the section's other lines have one blank. The cast is needed because bytes of Vietnamese
      // letters can be negative as char, which isdigit does not accept.
      if (l.size() > 2 && l[0] == ' ' && l[1] == ' ' && std::isdigit(static_cast<unsigned char>(l[2]))) {
        const auto f = base::split_ws(l);
        // ADD_FAILURE does not leave the test, so the short row is skipped before its missing
        // fields are read.
        if (f.size() < 5) {
          ADD_FAILURE() << "a level's row of fewer than five fields: " << l;
          continue;
        }
        got.push_back(f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " " + f[4]);
      }
    }
    EXPECT_EQ(got, rows) << file;
    // The total is the sum of the full lengths, rounded once. Adding up the printed lengths could
    // differ: two levels of 10.04 m print as 10.0 each but total 20.08.
    EXPECT_EQ(lines.at(13), "- Tổng chiều dài băng hình thành (toàn khu): " + base::format_fixed(total, 2) + " m");
    EXPECT_EQ(lines.at(2).rfind("Khu: Lô 1 | NGÀY: ", 0), 0u);
    EXPECT_EQ(lines.at(1), "SƠ ĐỒ: Khu đồi");
  }
}

TEST_F(AdaptiveSurface, FeatureStepsComeInTheirOrder) {
  const auto logs = logs_of(*ui_);
  const pipeline::FeaturePlots* first = ctx_->fatherof_all_plots_data.find("Lô_1");
  // The step list below quotes the first level's height, so a missing record has to stop the test
  // here instead of being read.
  ASSERT_TRUE(first && first->alldata && first->alldata->count(0) && !first->alldata->at(0).floors.empty());
  const std::vector<std::string> steps = {
      "---Lô 1:  Đang khởi tạo layer-",
      "Lô 1 : --- Đang vẽ đường Bao lô",
      "Đã vẽ xong Layer Ranh giới cho Lô 1(có Offset cho taluy thích ứng)",
      "Lô 1 : Đã vẽ xong bao lô, đang phân tầng",
      "---Lô 1 :  Đang phân tích cấu trúc sườn núi (Spatial Partitioning) ---",
      "--- PHÂN LÔ HOÀN TẤT: Đã chia Lô 1 thành 2 vùng độc lập ---",
      "Hãy kiểm tra các Layer 'SUB_PLOT_XX' trên bản vẽ trước khi chạy vẽ băng.",
      "\n>>> ĐANG TỐI ƯU VÀ CẮT BĂNG TRÊN 2 PHÂN KHU THUỘC Lô 1",
      "Lô_1 : Đang vẽ tầng 0_1 (Z=" + base::format_fixed(first->alldata->at(0).floors[0].z, 2) + ")",
      "\n---Lô 1 :  HOAN THANH: TAT CA CAC PHAN KHU DA DUOC XU LY ---",
  };
  // Each search starts where the last one matched, so the steps must come in this order while
  // other lines may stand between them.
  auto at = logs.begin();
  for (const auto& step : steps) {
    at = std::find(at, logs.end(), step);
    ASSERT_NE(at, logs.end()) << step;
  }
  EXPECT_TRUE(ui_->log_items().size() > logs.size());  // status items too
  for (const auto& [k, t] : ui_->log_items()) EXPECT_NE(k, "error") << t;
}

TEST_F(AdaptiveSurface, DrawingHoldsTheLayersEdgesLabelsAndWarnings) {
  struct Layer {
    const char* name;
    int color;
  };
  for (const Layer& l : {Layer{"3D-TERRACE_ADAPTIVE_Lô_1", 2}, Layer{"3D-BOUNDARY_Lô_1", 1},
                         Layer{"3D-TERRACE_ADAPTIVE_Lô_1_0", 2}, Layer{"3D-TERRACE_ADAPTIVE_Lô_1_1", 2}}) {
    // The terrace layers exist once for the feature and once for each of its two sub-plots,
    // numbered from 0.
    const auto info = ctx_->doc.layer(l.name);
    ASSERT_TRUE(info) << l.name;
    EXPECT_EQ(info->color, l.color) << l.name;
  }
  // Layers that only entities name: not in the table the build makes.
  for (const char* name : {"3D_LINE_INFO", "3D_DEBUG_WARNING", "3D-SUB_PLOT_Lô_1_00"}) {
    EXPECT_FALSE(ctx_->doc.layer(name)) << name;
  }

  // Saved and read by another library, so the checks see what a drawing program would, not the
  // writer's own state.
  ScratchDir out;
  ctx_->doc.save(out / "model.dxf");
  const Json drawing = read_back(out / "model.dxf");
  int lifted = 0, outlines = 0, out_labels = 0, in_labels = 0, warnings = 0;
  for (const auto& e : drawing.at("modelspace")) {
    const std::string layer = e.at("layer").get<std::string>();
    // Both features lift their boundary onto this one layer, which is why the count below is 2.
    if (layer == "3D-BOUNDARY_Lô_1" && e.at("type").get<std::string>() == "POLYLINE") {
      ++lifted;
      EXPECT_TRUE(e.at("closed").get<bool>());
    }
    // A prefix test: it leaves the sub-plot's number open and would take in a key such as Lô_1_2
    // as well.
    if (layer.rfind("3D-SUB_PLOT_Lô_1_", 0) == 0) ++outlines;
    if (layer == "3D_LINE_INFO") {
      ASSERT_EQ(e.at("type").get<std::string>(), "INSERT");
      const std::string block = e.at("name").get<std::string>();
      // regex_match has to cover the whole name and adds 0 or 1. Outer labels carry two
      // underscores before the four hex digits, inner ones a single one, so neither pattern can
      // count the other's blocks.
      out_labels += std::regex_match(block, std::regex("GRP_G\\d+_T\\d+_Z\\d+_\\d_OUT__[0-9a-f]{4}"));
      in_labels += std::regex_match(block, std::regex("GRP_G\\d+_T\\d+_Z\\d+_\\d_IN_[0-9a-f]{4}"));
    }
    if (layer == "3D_DEBUG_WARNING") ++warnings;
  }
  EXPECT_EQ(lifted, 2);  // one per feature
  EXPECT_GE(outlines, 3);
  EXPECT_GT(out_labels, 0);
  EXPECT_GT(in_labels, 0);
  EXPECT_GT(warnings, 0);
}

// The same build with the fourth answer turned to "no". No fifth answer is given, since the
// parameter dialog must not be opened.
TEST(AdaptiveAnswers, NoToTheQuestionMakesNoAdaptiveOutput) {
  ScratchDir dir;
  pipeline::ScriptedBuildUi ui({"no", "1", "no", "no"});
  auto ctx = site_context(
      site_params({polygon("Lô 1", square(105.8010, 21.0008, 0.0010))}, surface_site(21), dir.path(), {0}), ui);
  pipeline::run_surface_mode(*ctx);
  EXPECT_TRUE(folder_files(dir.path()).empty());
  EXPECT_EQ(ctx->adaptiveinfo, "");
  for (const auto& name : ctx->doc.layer_names()) EXPECT_EQ(name.find("ADAPTIVE"), std::string::npos) << name;
  // The feature still gets its entry, as the plain contours need one; what stays unset is alldata.
  // The pointer is asserted first because the next line reads through it.
  ASSERT_NE(ctx->fatherof_all_plots_data.find("Lô_1"), nullptr);
  EXPECT_FALSE(ctx->fatherof_all_plots_data.find("Lô_1")->alldata);
  for (const auto& e : ui.events()) EXPECT_NE(e.type, "ask_terrace_params");
}

// ---------------------------------------------------------------- the headless driver

TEST(AdaptiveCli, HillBuildReadsBackLevelForLevelAndSubPlotsTileTheParcel) {
  ScratchDir dir;
  // The project folder is made beside the KML file, so the fixtures are copied and the source tree
  // stays untouched.
  for (const char* f : {"hill.kml", "hill_heights.txt"}) fs::copy_file(data_path(std::string("pipeline/") + f), dir / f);
  // The given time mask fixes the stamp in the folder and file names, which lets them be compared
  // whole. The last five answers are those of AdaptiveSurface.
  const CommandResult r = run_command({RC_CLI_PATH, "launch", (dir / "hill.kml").string(), "--rows", "1", "--mode",
                                       "contour", "--elevation", (dir / "hill_heights.txt").string(), "--timemask",
                                       "2024-05-01-101500", "--answer", "3405", "--answer", "V1", "--answer", "no",
                                       "--answer", "1", "--answer", "no", "--answer", "yes", "--answer", "<default>"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path project = dir / "hill_Đồi_Chè_2_2024-05-01-101500";
  const std::string drawing = std::string("3D_Result_contour_hill_Đồi_Chè_2_2024-05-01-101500_") + kInfo + ".dxf";
  const std::string report = std::string("REPORT_ADAPTIVE_contour_Đồi Chè 2_") + kInfo + ".txt";
  // Every output is listed, so a file too many fails just like a missing one. Both drawings and
  // the report carry the parameter suffix; the KML files and the table do not.
  EXPECT_EQ(folder_files(project),
            (std::vector<std::string>{std::string("2D_Result_contour_hill_Đồi_Chè_2_2024-05-01-101500_") + kInfo + ".dxf",
                                      drawing, "HYBRID_ORIGINAL_PLUS_hill_Đồi_Chè_2_2024-05-01-101500.kml", report,
                                      "THONG_KE_SO_DO_V1_2024-05-01-101500.csv",
                                      "ZELK_3D_KML_hill_Đồi_Chè_2_2024-05-01-101500.kml"}));
  // The driver prints each event as JSON text; these are matched as written, so the order of the
  // keys counts too.
  for (const char* line :
       {R"({"type":"ask_yes_no","title":"Tùy chọn","text":"Bạn có chọn cắt băng thích ứng theo độ dốc không (Tạo taluy-băng trồng cây)?","answer":"yes"})",
        R"({"type":"log","text":"--- PHÂN LÔ HOÀN TẤT: Đã chia Đồi Chè 2 thành 2 vùng độc lập ---"})",
        R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(r.out.find(R"({"type":"error")"), std::string::npos);

  // An independent reading of the drawing against the report, level by level.
  const CommandResult check =
      run_python_tool("adaptive_check.py", {(project / drawing).string(), (project / report).string(), "Đồi_Chè_2", "3"});
  ASSERT_EQ(check.exit_code, 0) << check.err;
  const Json j = Json::parse(check.out);
  EXPECT_EQ(j.at("mismatches").size(), 0u) << check.out;
  EXPECT_EQ(j.at("sub_plots").get<double>(), 2);
  EXPECT_EQ(j.at("report_sub_plots").get<double>(), 2);
  EXPECT_GE(j.at("report_levels").get<double>(), 5);
  // Without this, a checker that skipped levels would still show no mismatch.
  EXPECT_EQ(j.at("levels_checked").get<double>(), j.at("report_levels").get<double>());
  EXPECT_LT(j.at("max_overlap").get<double>(), 0.01);
  EXPECT_EQ(j.at("max_outside").get<double>(), 0);
  EXPECT_NEAR(j.at("sub_plot_area").get<double>(), 9340, 60);  // the parcel, less what the split left out
}

// ---------------------------------------------------------------- one feature

TEST(AdaptiveInfo, ShortestTextOfEachParameter) {
  // The initializers go by position: wb, ws, A, ZO. Whole numbers keep ".0", very small and very
  // large ones turn to exponents, and 0.30000000000000004 keeps all the digits needed to read back
  // the same double. A minus sign follows the separator, giving "ws--1.0".
  struct Case {
    design::TerraceParams p;
    const char* want;
  };
  const Case cases[] = {
      {{}, "_wb-3.0-ws-3.0-A-60.0-ZO-3.0"},
      {{2.5, 0.1, 45, 0}, "_wb-2.5-ws-0.1-A-45.0-ZO-0.0"},
      {{1e-05, -1, 1e16, 0.30000000000000004}, "_wb-1e-05-ws--1.0-A-1e+16-ZO-0.30000000000000004"},
  };
  for (const Case& c : cases) EXPECT_EQ(pipeline::adaptive_info(c.p), c.want);
}

// The adaptive step of one feature on a plane rising 0.08 m per metre of x
// over a 120 x 60 m parcel, the 2 m grid's nodes being the samples.
class AdaptiveFeature : public ::testing::Test {
 protected:
  // The font is the same for all tests, so it is built once and copied into each context.
  static void SetUpTestSuite() { font_ = new vectortext::StrokeFont(vectortext::build_stroke_font()); }
  static void TearDownTestSuite() { delete font_; }

  // Builds a feature by hand in the state the adaptive step expects. One test also calls this
  // directly to start again on the plane; that renews the context and the grid but neither the
  // ui's log nor the folder.
  void SetUp() override {
    pipeline::BuildParams p;
    p.mode = "contour";
    p.kml_path = (dir_ / "Khu đồi.kml").string();
    p.output_folder = dir_.path().string();
    ctx_ = std::make_unique<pipeline::BuildContext>(std::move(p), ui_);
    ctx_->font = *font_;
    ctx_->name_b = "Đồi A";
    ctx_->clearn_selected_name = "Đồi_A";
    const std::vector<geo::XY> ring{{0, 0}, {120, 0}, {120, 60}, {0, 60}, {0, 0}};
    ctx_->p_poly = ctx_->geos.polygon(ring);
    // 61 columns by 31 rows, x 0 to 120 and y 0 to 60, both ends being nodes.
    ctx_->grid_s = numeric::grid_layout(ctx_->p_poly.bounds(), 2.0);
    // Grid node i and sample i are the same point with the same height. Tests that change heights
    // rely on this and must change both, or the contours and the height ranges would describe
    // different ground.
    for (size_t i = 0; i < ctx_->grid_s.ZI.size(); ++i) {
      const double x = ctx_->grid_s.XI.values()[i], y = ctx_->grid_s.YI.values()[i];
      ctx_->grid_s.ZI.values()[i] = height(x);
      ctx_->p_xy_local.push_back({x, y});
      ctx_->p.alts.push_back(height(x));
    }
    feature_.clean_id = "Đồi_A";
    // The ring repeats its first point to close the polygon; poly_pts holds each corner once.
    feature_.poly_pts.assign(ring.begin(), ring.end() - 1);
    for (const geo::XY& q : feature_.poly_pts) feature_.base_boundary_3d.push_back({q.x, q.y, height(q.x)});
  }
  static double height(double x) { return 100 + 0.08 * x; }

  void run() { pipeline::run_adaptive_terraces(*ctx_, feature_, design::TerraceParams{}); }
  std::vector<Item> items() const { return ui_.log_items(); }
  std::vector<std::string> texts(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& [k, t] : ui_.log_items()) {
      if (k == kind) out.push_back(t);
    }
    return out;
  }
  bool logged(const std::string& text) const {
    const auto l = texts("log");
    return std::find(l.begin(), l.end(), text) != l.end();
  }
  // Unset means the step failed before its records were kept. Set but empty means it ran through
  // and no sub-plot held a sample.
  const std::optional<pipeline::AllPlotsData>& alldata() {
    return ctx_->fatherof_all_plots_data.entry(feature_.clean_id).alldata;
  }
  std::string report_name() const { return std::string("REPORT_ADAPTIVE_contour_Đồi A_") + kInfo + ".txt"; }

  static vectortext::StrokeFont* font_;
  ScratchDir dir_;
  pipeline::ScriptedBuildUi ui_;
  // Declared after dir_ and ui_ so that it is destroyed before them; it was built with a reference
  // to the ui.
  std::unique_ptr<pipeline::BuildContext> ctx_;
  pipeline::SurfaceFeature feature_;
};
vectortext::StrokeFont* AdaptiveFeature::font_;

TEST_F(AdaptiveFeature, PlaneGivesOneSubPlotItsLevelsAndTheReport) {
  run();
  EXPECT_TRUE(texts("error").empty());
  ASSERT_TRUE(alldata());
  ASSERT_EQ(alldata()->size(), 1u);
  const pipeline::SubPlotRecord& plot = alldata()->at(0);
  ASSERT_FALSE(plot.floors.empty());
  // The highest contour of the split (108.6, at x = 107.5) has a corridor
  // reaching x = 117.5: the sub-plot's highest sample is at x = 116.
  EXPECT_NEAR(plot.z_max, 109.28, 1e-9);
  // Half a metre below the highest sample: 109.28 - 0.5 = 108.78.
  EXPECT_NEAR(plot.floors[0].z, 108.78, 1e-9);
  EXPECT_NEAR(plot.floors[0].h, 0.5, 1e-9);
  EXPECT_NEAR(plot.floors[0].w, 3.25, 1e-9);
  EXPECT_TRUE(logged("Đã vẽ xong Layer Ranh giới cho Đồi A(có Offset cho taluy thích ứng)"));
  EXPECT_TRUE(logged(" Đồi A: Đã hoàn thành cắt băng.\nBáo cáo chi tiết: " + report_name()));
  const auto lines = lines_of(base::read_file(dir_ / report_name()));
  // The feature's heights are those of the samples strictly inside the
  // parcel grown by 1 cm: the boundary's nodes count.
  EXPECT_EQ(lines.at(6), "- Cao độ: 109.60m -> 100.00m (Chênh: 9.60m)");
  // 120 x 60 m is 7200 m2. The parcel grown by 1 cm would measure about 7203.6 m2 and print
  // 0.7204, so the area is that of the parcel as drawn.
  EXPECT_EQ(lines.at(7), "- Tổng diện tích khu vực: 0.7200 ha");
  EXPECT_EQ(lines.at(8), "- Số lượng phân khu sinh ra theo thông số thích ứng địa hình: 1 phân khu");
}

// Samples without a height are left out of the feature's height range: one
// among the others and one after them, both inside the parcel.
TEST_F(AdaptiveFeature, SamplesWithoutAHeightAreLeftOutOfTheRange) {
  // Inserted at the same index in both lists; otherwise every later sample would take its
  // neighbour's height.
  ctx_->p_xy_local.insert(ctx_->p_xy_local.begin() + 70, {61, 31});
  ctx_->p.alts.insert(ctx_->p.alts.begin() + 70, std::nan(""));
  ctx_->p_xy_local.push_back({59, 29});
  ctx_->p.alts.push_back(std::nan(""));
  run();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(texts("error").empty()) << texts("error").front();
  const auto lines = lines_of(base::read_file(dir_ / report_name()));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[6], "- Cao độ: 109.60m -> 100.00m (Chênh: 9.60m)");
  ASSERT_TRUE(alldata());
  ASSERT_EQ(alldata()->size(), 1u);
  EXPECT_NEAR(alldata()->at(0).z_max, 109.28, 1e-9);
}

// The parcel is grown by 1 cm before its samples are taken: a sample 9 mm
// outside its east edge counts, one 11 mm outside its west edge does not.
TEST_F(AdaptiveFeature, SamplesWithinOneCentimetreOutsideTheParcelCount) {
  // Both heights lie beyond the plane's own 100 to 109.60, so each would show in the range if
  // counted. Only the 109.9 does.
  ctx_->p_xy_local.push_back({120.009, 30});
  ctx_->p.alts.push_back(109.9);
  ctx_->p_xy_local.push_back({-0.011, 30});
  ctx_->p.alts.push_back(99.0);
  run();
  EXPECT_TRUE(texts("error").empty()) << texts("error").front();
  const auto lines = lines_of(base::read_file(dir_ / report_name()));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[6], "- Cao độ: 109.90m -> 100.00m (Chênh: 9.90m)");
}

// One height far off all its neighbours (1,000 m too high, 10,000 m too
// high, the -9999 of a gap in the height service's answer, or a spike of a
// few tens of metres) would pack hundreds of closed contours into a few
// metres for the split and the search to trace and buffer, or be terraced as
// a hill: the feature is left out at once, with where the sample lies and
// how far off it stands. A real cliff, 20 m high along a whole line of
// samples, still gets its terraces.
TEST_F(AdaptiveFeature, AHeightFarOffItsNeighboursLeavesTheFeatureOutSayingWhere) {
  const struct {
    const char* what;
    double z;  // of the node (and sample) at x 60, y 30, where the plane stands at 104.8
    bool cliff;  // every sample east of x 59 raised by z - 104.8 instead
    bool refused;
    const char* offset;
  } cases[] = {
      {"1,000 m too high", 1104.8, false, true, "cao 1104.8 m, cao hơn các điểm lân cận 1000.0 m"},
      {"10,000 m too high", 10104.8, false, true, "cao 10104.8 m, cao hơn các điểm lân cận 10000.0 m"},
      {"a gap", -9999, false, true, "cao -9999.0 m, thấp hơn các điểm lân cận 10103.8 m"},
      {"a spike of 40 m", 104.8 + 40, false, true, "cao 144.8 m, cao hơn các điểm lân cận 40.0 m"},
      {"a cliff of 20 m", 104.8 + 20, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The plane is restored in full, so one case's raised heights cannot leak into the next.
    SetUp();  // a fresh build on the plane
    // The folder is shared by the cases, and a report from an earlier one would spoil the check
    // that none was written.
    fs::remove(dir_ / report_name());
    // Row 15, column 30: 15 * 61 + 30 = 945, the node at x = 60, y = 30. The two assertions below
    // hold the row-by-row layout this index depends on.
    const std::size_t node = 15 * ctx_->grid_s.cols() + 30;
    ASSERT_EQ(ctx_->grid_s.XI.values()[node], 60);
    ASSERT_EQ(ctx_->grid_s.YI.values()[node], 30);
    for (std::size_t i = 0; i < ctx_->grid_s.ZI.size(); ++i) {
      // The cliff raises every node from x = 60 on by 20 m, keeping the plane's slope on both
      // sides. Each raised sample then has neighbours at its own level, which a lone spike does
      // not.
      if (c.cliff ? ctx_->grid_s.XI.values()[i] > 59 : i == node) {
        ctx_->grid_s.ZI.values()[i] += c.z - 104.8;
        ctx_->p.alts[i] += c.z - 104.8;
      }
    }
    // The log carries on across the cases, so only items added from here on belong to this one.
    const std::size_t before = ui_.log_items().size();
    run();
    std::vector<std::string> errors;
    for (std::size_t i = before; i < ui_.log_items().size(); ++i) {
      if (ui_.log_items()[i].first == "error") errors.push_back(ui_.log_items()[i].second);
    }
    if (c.refused) {
      ASSERT_EQ(errors.size(), 1u);
      // The message is compared from its start through the offset; what follows is left open
      // except for the feature and step checked next. For the gap, 104.8 + 9999 gives the 10103.8
      // m.
      EXPECT_EQ(errors[0].rfind("\nLỗi : Bỏ qua cắt băng thích ứng cho Đồi A: 1 điểm cao độ tách hẳn mọi điểm lân cận "
                                "nằm trong hoặc gần lô, lệch nhất là điểm 60.0, 30.0 (x, y trên bản vẽ) " +
                                    std::string(c.offset) + ".",
                                0),
                0u)
          << errors[0];
      // The step named is the split into sub-plots, so the feature is refused before any level is
      // searched.
      EXPECT_NE(errors[0].find("(Đồi A, bước chia phân khu)"), std::string::npos) << errors[0];
      EXPECT_FALSE(alldata());
      EXPECT_FALSE(fs::exists(dir_ / report_name()));
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
      ASSERT_TRUE(alldata());
      EXPECT_FALSE(alldata()->empty());
    }
  }
}

// Ground so steep that no next level fits: every level drops 0.5 m, and the
// 200 passes end far above the lowest sample. The user is told which
// sub-plot keeps no terrace below which height.
TEST_F(AdaptiveFeature, PassesThatRunOutAboveTheLowestSampleAreReported) {
  // The ground runs from 100 to 460 m, while 200 passes of 0.5 m go down only 100 m. Levels
  // therefore end hundreds of metres short of the foot.
  for (size_t i = 0; i < ctx_->grid_s.ZI.size(); ++i) {
    const double z = 100 + 3 * ctx_->grid_s.XI.values()[i];  // 3 m per metre, 360 m in all
    ctx_->grid_s.ZI.values()[i] = z;
    ctx_->p.alts[i] = z;
  }
  run();
  EXPECT_TRUE(texts("error").empty()) << texts("error").front();
  int warnings = 0;
  for (const std::string& t : texts("log")) {
    if (t.rfind("Cảnh báo: [Đồi A ,Phan khu ", 0) != 0) continue;
    ++warnings;
    EXPECT_NE(t.find(" đã dùng hết 200 lượt dò ở cao độ "), std::string::npos) << t;
    // 100.00 is the lowest sample, at x = 0, so the message names the height the passes should
    // have reached.
    EXPECT_NE(t.find(" m, chưa xuống tới 100.00 m: phần thấp hơn của phân khu chưa có băng."), std::string::npos) << t;
  }
  // At least one, since how many sub-plots the split makes is not the point here.
  EXPECT_GE(warnings, 1);
}

TEST_F(AdaptiveFeature, FailureIsReportedOnceAndTheNextFeatureStillRuns) {
  // A grid whose heights do not match its nodes: the split's first trace fails.
  numeric::TerrainGrid good = ctx_->grid_s;
  // One row fewer than the nodes have. The sound grid is kept in good for the second run.
  ctx_->grid_s.ZI = numeric::Grid(good.rows() - 1, good.cols());
  run();
  const auto errors = texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "\nLỗi : Các lưới tọa độ X, Y và cao độ Z phải cùng kích thước. (Đồi A, bước chia phân khu)");
  EXPECT_FALSE(alldata());
  EXPECT_FALSE(fs::exists(dir_ / report_name()));
  // The boundary is drawn before the split, and a later failure does not take it back.
  EXPECT_GT(ctx_->doc.modelspace().entity_count(), 0u);  // the lifted boundary stays
  EXPECT_FALSE(logged("\n---Đồi A :  HOAN THANH: TAT CA CAC PHAN KHU DA DUOC XU LY ---"));

  // Same context, same feature: the failed run must leave nothing behind that blocks this one. The
  // error count stays at 1 because the log still holds the first run's error.
  ctx_->grid_s = good;
  run();
  EXPECT_EQ(texts("error").size(), 1u);
  EXPECT_TRUE(alldata());
  EXPECT_TRUE(fs::exists(dir_ / report_name()));
}

TEST_F(AdaptiveFeature, WithoutBoundaryHeightsNoLiftedBoundaryAndTheRestRuns) {
  feature_.base_boundary_3d.clear();
  run();
  EXPECT_TRUE(logged("Đồi A : --- Đang vẽ đường Bao lô"));
  for (const auto& t : texts("log")) EXPECT_EQ(t.find("Đã vẽ xong Layer Ranh giới"), std::string::npos);
  // The layer is made whether or not there is a boundary to put on it.
  EXPECT_TRUE(ctx_->doc.has_layer("3D-BOUNDARY_Đồi_A"));
  EXPECT_TRUE(alldata());
  EXPECT_TRUE(fs::exists(dir_ / report_name()));
}

TEST_F(AdaptiveFeature, WithoutSamplesInsideTheHeightsOfAllSamplesCount) {
  // Neither point lies in the parcel, so the height range falls back to both: 111.25 - 98.50 =
  // 12.75. The grid keeps its plane, so the split still has contours to work on.
  ctx_->p_xy_local = {{-10, -10}, {200, 30}};
  ctx_->p.alts = {98.5, 111.25};
  run();
  EXPECT_TRUE(texts("error").empty());
  ASSERT_TRUE(alldata());
  EXPECT_TRUE(alldata()->empty());  // no sub-plot holds a sample
  const auto lines = lines_of(base::read_file(dir_ / report_name()));
  EXPECT_EQ(lines.at(6), "- Cao độ: 111.25m -> 98.50m (Chênh: 12.75m)");
  EXPECT_EQ(lines.at(16), "3. CHI TIẾT THEO TỪNG PHÂN KHU:");
  // No sub-plot section stands between the heading and the closing rule.
  EXPECT_EQ(lines.at(17), std::string(60, '='));
}

TEST_F(AdaptiveFeature, AReportThatCannotBeWrittenIsReportedAfterTheRecordsAreKept) {
  // This folder is not there, so writing the report fails. It is the last step: the records and
  // the line saying all sub-plots are done come first and must survive.
  ctx_->p.output_folder = (dir_ / "gone").string();
  run();
  const auto errors = texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("\nLỗi : ", 0), 0u);
  EXPECT_TRUE(errors[0].ends_with("(Đồi A, bước ghi báo cáo)")) << errors[0];
  EXPECT_TRUE(alldata());
  EXPECT_TRUE(logged("\n---Đồi A :  HOAN THANH: TAT CA CAC PHAN KHU DA DUOC XU LY ---"));
  // The user must not be told of a finished report when none was written.
  for (const auto& t : texts("log")) EXPECT_EQ(t.find("Đã hoàn thành cắt băng"), std::string::npos);
}

TEST_F(AdaptiveFeature, LabelBlockNamesAlreadyTakenNeverCostTheResult) {
  // Every name the first level's outer label could draw but one is taken.
  const std::string stem = "GRP_G0_T1_Z108_8_OUT__";
  // Takes 65,535 of the 65,536 four-digit endings. A build that gave up after a few drawn names
  // would lose its label or the whole feature; this one has to arrive at the single free name.
  for (unsigned v = 0; v < 0x10000; ++v) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", v);
    if (v != 0xbeef) ctx_->doc.new_block(stem + hex);
  }
  run();
  EXPECT_TRUE(texts("error").empty());
  EXPECT_TRUE(ctx_->doc.has_block(stem + "beef"));
  ASSERT_TRUE(alldata());
  EXPECT_FALSE(alldata()->at(0).floors.empty());
}

TEST_F(AdaptiveFeature, LongNamesKeepTheirReportNumber) {
  // The 220 letters, the 24 bytes before the name and the 28 of the parameter suffix make 272
  // already, so the name has to be cut. The Vietnamese letters take several bytes each, hence the
  // limit counted in bytes.
  ctx_->name_b = std::string(220, 'x') + " Đồi";  // the report's name passes 255 bytes
  run();
  // The second run meets the first one's file. If the cut removed the number, both would have the
  // same name and one report would be lost.
  run();
  std::vector<std::string> reports;
  for (const auto& f : folder_files(dir_.path())) {
    EXPECT_LE(f.size(), 255u) << f;
    reports.push_back(f);
  }
  ASSERT_EQ(reports.size(), 2u) << base::join(reports, "\n");
  // The listing's order is not relied on: either of the two may be the numbered one.
  EXPECT_TRUE(reports[0].ends_with("_2.txt") || reports[1].ends_with("_2.txt"));
}

}  // namespace
}  // namespace rc::test
