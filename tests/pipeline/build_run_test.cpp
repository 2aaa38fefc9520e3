#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "base/files.h"
#include "base/numtext.h"
#include "base/unicode.h"
#include "geo/proj.h"
#include "cad/dxf_structure.h"
#include "pipeline/build_fixture.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";

std::vector<geo::KmlFeature> one_parcel() { return {polygon("Lô A", square(105.80, 21.00, 0.0005))}; }

TEST(BuildRun, CancellingTheCoordinateSystemPutsOneItemAndWritesNothing) {
  ScratchDir dir;
  BuildRun run({"<cancel>"});
  run_build(run, params_for(one_parcel(), dir.path()));
  ASSERT_EQ(run.items.size(), 1u);
  EXPECT_EQ(run.items[0], (std::pair<std::string, std::string>{"done", "Hủy bỏ: Người dùng không nhập mã EPSG."}));
  // Only the prompt itself reached the user: no table change, no box.
  ASSERT_EQ(run.events.size(), 2u);
  EXPECT_EQ(run.events[0].type, "ask_text");
  EXPECT_EQ(run.events[0].title, "Hệ tọa độ");
  EXPECT_EQ(run.events[0].text, "Chọn hoặc nhập mã EPSG:");
  EXPECT_EQ(run.events[0].values, (std::vector<std::string>{"9210", "3405", "4326"}));
  EXPECT_TRUE(folder_files(dir.path()).empty());
}

// A build that fails through the outer handler ends with its error item
// alone: no "done" item, whose box would say "Thành công" for a build that
// saved nothing.
TEST(BuildRun, CodeTypedWithItsPrefixEndsWithTheOuterHandlersErrorAlone) {
  ScratchDir dir;
  BuildRun run({"EPSG:3405"});
  run_build(run, params_for(one_parcel(), dir.path()));
  ASSERT_EQ(run.items.size(), 2u);
  EXPECT_EQ(run.items[0], (std::pair<std::string, std::string>{"log", "Sử dụng mã EPSG: EPSG:3405"}));
  EXPECT_EQ(run.items[1].first, "error");
  EXPECT_EQ(run.items[1].second.rfind("Lỗi luồng phụ: Mã EPSG \"EPSG:3405\" không có trong danh mục hệ tọa độ: hãy "
                                      "nhập đúng con số của một mã EPSG, ví dụ 3405 (",
                                      0),
            0u)
      << run.items[1].second;
  EXPECT_TRUE(run.texts("done").empty());
  EXPECT_TRUE(folder_files(dir.path()).empty());
}

TEST(BuildRun, PositionOutsideTheListEndsWithItsErrorAlone) {
  ScratchDir dir;
  BuildRun run({"3405"});
  auto p = params_for(one_parcel(), dir.path());
  p.idx = 4;
  p.selected_indices = {4};
  run_build(run, std::move(p));
  ASSERT_EQ(run.items.size(), 1u);
  EXPECT_EQ(run.items[0].first, "error");
}

// Positions just outside the list of two features, as the first selected
// feature or as a later one: refused before anything is asked or drawn, with
// the error naming the position, then the final item.
TEST(BuildRun, PositionsJustOutsideTheListAreRefusedBeforeAnyQuestion) {
  struct Case {
    int idx;
    std::vector<int> selected;
    int refused;
  };
  const Case cases[] = {{2, {2}, 2}, {0, {0, 2}, 2}, {-1, {-1}, -1}, {1, {1, -1}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    ScratchDir dir;
    BuildRun run({"3405", "V1"});
    auto p = params_for({polygon("Lô A", square(105.80, 21.00, 0.0005)), polygon("Lô B", square(105.81, 21.00, 0.0005))},
                        dir.path());
    p.idx = c.idx;
    p.selected_indices = c.selected;
    run_build(run, std::move(p));
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0], (std::pair<std::string, std::string>{
                                "error", "Lỗi luồng phụ: vị trí đối tượng " + std::to_string(c.refused) +
                                             " nằm ngoài danh sách (2 đối tượng)"}));
    EXPECT_EQ(run.events.size(), 1u);  // the error item alone: no prompt, no table
    EXPECT_TRUE(folder_files(dir.path()).empty());
  }
  // The last position itself is a feature like any other.
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  auto p = params_for({polygon("Lô A", square(105.80, 21.00, 0.0005)), polygon("Lô B", square(105.81, 21.00, 0.0005))},
                      dir.path(), {1}, "no_such_mode");
  run_build(run, std::move(p));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();
  EXPECT_EQ(folder_files(dir.path()).size(), 3u);
}

TEST(BuildRun, NormalEndSavesBothDrawingsThenTheBoxThenTheFinalItem) {
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  run_build(run, params_for(one_parcel(), dir.path(), {0}, "no_such_mode"));
  EXPECT_EQ(folder_files(dir.path()),
            (std::vector<std::string>{"2D_Result_no_such_mode_Khu_đồi_Site_2024-05-01-101500_.dxf",
                                      "3D_Result_no_such_mode_Khu_đồi_Site_2024-05-01-101500_.dxf",
                                      "THONG_KE_SO_DO_V1_2024-05-01-101500.csv"}));
  // The box names the 3D drawing and comes before the final item.
  size_t box = run.events.size(), final_item = run.events.size();
  for (size_t i = 0; i < run.events.size(); ++i) {
    if (run.events[i].type == "info_box") box = i;
    if (run.events[i].type == "done") final_item = i;
  }
  ASSERT_LT(box, run.events.size());
  EXPECT_EQ(run.events[box].title, "Thành công");
  EXPECT_EQ(run.events[box].text,
            "Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: 3D_Result_no_such_mode_Khu_đồi_Site_2024-05-01-101500_.dxf");
  EXPECT_EQ(final_item, run.events.size() - 1);
  EXPECT_LT(box, final_item);
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  for (const auto& f : folder_files(dir.path())) {
    if (f.ends_with(".dxf")) read_back(dir / f);
  }
}

// A project folder name at its longest (255 bytes) and a prefix with a tab:
// every output is still written, under a name of at most 255 bytes with its
// extension, and the box names the 3D drawing as written.
TEST(BuildRun, OutputNamesAreFitForTheFileSystem) {
  ScratchDir dir;
  BuildRun run({"3405", "Bản\t2"});
  auto p = params_for(one_parcel(), dir.path(), {0}, "no_such_mode");
  std::string mask;
  while (mask.size() + 3 <= 237) mask += "Đồi";
  p.namemask = mask + "_2024-05-01-101500";
  run_build(run, std::move(p));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  const auto files = folder_files(dir.path());
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    EXPECT_LE(f.size(), base::kMaxFileNameBytes) << f;
    EXPECT_EQ(f.find('\t'), std::string::npos) << f;
  }
  EXPECT_TRUE(files[0].starts_with("2D_Result_no_such_mode_Đồi") && files[0].ends_with(".dxf")) << files[0];
  EXPECT_TRUE(files[1].starts_with("3D_Result_no_such_mode_Đồi") && files[1].ends_with(".dxf")) << files[1];
  EXPECT_EQ(files[2], "THONG_KE_SO_DO_BAN_2_2024-05-01-101500.csv");
  for (const auto& e : run.events) {
    if (e.type == "info_box") {
      EXPECT_EQ(e.text, "Đã xuất file báo cáo và 3D hoàn chỉnh!\nFile: " + files[1]);
    }
  }
  read_back(dir / files[0]);
}

// When no feature converts, no origin can be placed: the build ends with
// one clear error, after the error items of the features.
TEST(BuildRun, NoFeatureThatConvertsEndsTheBuildWithAClearError) {
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  run_build(run, params_for({point("Lạc", {105.8, std::nan("")}), point("Cực", {105.8, -91.0})}, dir.path(), {0},
                            "none"));
  EXPECT_EQ(run.texts("error"), (std::vector<std::string>{
                                    "Bỏ qua Lạc: tọa độ không chuyển được sang hệ 3405.",
                                    "Bỏ qua Cực: tọa độ không chuyển được sang hệ 3405.",
                                    "Lỗi luồng phụ: không có tọa độ nào chuyển được sang hệ 3405 để đặt gốc tọa độ"}));
  EXPECT_TRUE(run.texts("done").empty());
  EXPECT_TRUE(folder_files(dir.path()).empty());
}

// A feature left out does not take part in the origin either: the plan
// corner is the left-most vertex of the features that convert.
TEST(BuildRun, FeaturesThatCannotBeConvertedDoNotPlaceTheOrigin) {
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  run_build(run, params_for({polygon("Lô A", square(105.80, 21.00, 0.0005)),
                             line("Hỏng", {{105.70, 21.0}, {105.75, std::nan("")}}),
                             point("MOC_00 hỏng", {std::nan(""), 21.0})},
                            dir.path(), {0}, "none"));
  ASSERT_EQ(run.texts("error").size(), 2u);
  EXPECT_FALSE(run.logged("--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_00 hỏng ---"));
  geo::ProjContext pc;
  const geo::Projection to_3405(pc, "EPSG:4326", "EPSG:3405");
  geo::XY corner = to_3405(105.80, 21.00);
  for (const geo::XY& v : square(105.80, 21.00, 0.0005)) {
    const geo::XY e = to_3405(v.x, v.y);
    if (e.x < corner.x || (e.x == corner.x && e.y < corner.y)) corner = e;
  }
  const std::string expected = "--- CHẾ ĐỘ TỰ ĐỘNG: Lấy điểm góc sơ đồ (Min X: " + base::format_fixed(corner.x, 2) +
                               ", Min Y: " + base::format_fixed(corner.y, 2) + ") làm gốc ---";
  EXPECT_TRUE(run.logged(expected)) << expected;
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
}

// Feature names of 300 characters: the plan's layers and blocks are written
// within the 255 characters CAD programs take, each still its own.
TEST(BuildRun, LongFeatureNamesGiveLayerAndBlockNamesCadProgramsTake) {
  ScratchDir dir;
  std::string long_name;
  for (int i = 0; i < 300; ++i) long_name += "Đ";
  BuildRun run({"3405", "V1"});
  run_build(run, params_for({polygon(long_name + " A", square(105.80, 21.00, 0.0005)),
                             polygon(long_name + " B", square(105.81, 21.00, 0.0005))},
                            dir.path(), {0}, "none"));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  std::set<std::string> layers, blocks;
  for (const auto& l : plan.at("layers")) {
    EXPECT_LE(base::code_point_count(l.at("name").get<std::string>()), 255u) << l.at("name").get<std::string>();
    EXPECT_TRUE(layers.insert(base::to_upper(l.at("name").get<std::string>())).second)
        << l.at("name").get<std::string>();
  }
  for (const auto& b : plan.at("blocks")) {
    EXPECT_LE(base::code_point_count(b.at("name").get<std::string>()), 255u) << b.at("name").get<std::string>();
    EXPECT_TRUE(blocks.insert(base::to_upper(b.at("name").get<std::string>())).second)
        << b.at("name").get<std::string>();
  }
  // Each parcel's outline layer, feature block and tag blocks: two of each.
  size_t ranh = 0;
  for (const auto& l : layers) ranh += l.rfind("V1_DDDD", 0) == 0;
  EXPECT_EQ(ranh, 2u);
}

TEST(BuildRun, DrawingNamesCarryTheModeTheFolderAndTheTerraceParameters) {
  const auto plain = pipeline::drawing_file_names("contour", "Site_2024-05-01-101500", "");
  EXPECT_EQ(plain.model_3d, "3D_Result_contour_Site_2024-05-01-101500_.dxf");
  EXPECT_EQ(plain.plan_2d, "2D_Result_contour_Site_2024-05-01-101500_.dxf");
  const auto adaptive =
      pipeline::drawing_file_names("contour", "Site_2024-05-01-101500", "_wb-3.0-ws-3.0-A-60.0-ZO-3.0");
  EXPECT_EQ(adaptive.model_3d, "3D_Result_contour_Site_2024-05-01-101500__wb-3.0-ws-3.0-A-60.0-ZO-3.0.dxf");
  EXPECT_EQ(adaptive.plan_2d, "2D_Result_contour_Site_2024-05-01-101500__wb-3.0-ws-3.0-A-60.0-ZO-3.0.dxf");
}

struct AnchorCase {
  const char* point_name;
  bool is_anchor;
};

TEST(BuildRun, FixedAnchorIsAPointWhoseAccentFreeNameHoldsMoc00) {
  const AnchorCase cases[] = {
      {"Mốc_00", true}, {"moc_00b", true}, {"MOC-00", false}, {"MOC_0", false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    BuildRun run({"3405", "V1"});
    std::vector<geo::KmlFeature> features = {
        polygon("Lô A", square(105.80, 21.00, 0.0005)),
        polygon("MOC_00", square(105.79, 21.00, 0.0001)),  // not a point: never the anchor
        point(c.point_name, {105.8003, 21.0002}),
    };
    run_build(run, params_for(features, dir.path(), {0}, "none"));
    const std::string fixed_line = std::string("--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: ") + c.point_name + " ---";
    EXPECT_EQ(run.logged(fixed_line), c.is_anchor) << c.point_name;
    if (!c.is_anchor) continue;
    // tr of the anchor is exactly the origin: the point's marker sits at (0, 0, 0).
    const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
    // The polygon named MOC_00 took the block name first; the point's block
    // gets the next free one.
    const Json* feat = find_block(plan, "FEATURE_MOC_00B_V1");
    if (std::string(c.point_name) == "Mốc_00") feat = find_block(plan, "FEATURE_MOC_00_V1_1");
    ASSERT_NE(feat, nullptr);
    bool found = false;
    for (const auto& e : feat->at("entities")) {
      if (e.at("type").get<std::string>() == "INSERT") {
        found = true;
        EXPECT_EQ(e.at("insert").at(0).get<double>(), 0.0);
        EXPECT_EQ(e.at("insert").at(1).get<double>(), 0.0);
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(BuildRun, FirstOfTwoFixedAnchorsWins) {
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  run_build(run, params_for({polygon("Lô A", square(105.80, 21.00, 0.0005)), point("MOC_001", {105.8001, 21.0001}),
                             point("MOC_002", {105.8002, 21.0002})},
                            dir.path()));
  EXPECT_TRUE(run.logged("--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_001 ---"));
  EXPECT_FALSE(run.logged("--- ĐÃ XÁC ĐỊNH ĐIỂM NEO CỐ ĐỊNH TỪ KML: MOC_002 ---"));
}

TEST(BuildRun, PlanCornerIsTheLeftMostVertexOfAllFeaturesSelectedOrNot) {
  ScratchDir dir;
  BuildRun run({"3405", "V1"});
  const geo::XY far_west{105.70, 21.03};
  std::vector<geo::KmlFeature> features = {polygon("Lô A", square(105.80, 21.00, 0.0005)),
                                           point("Giếng", far_west)};
  run_build(run, params_for(features, dir.path(), {0}, "none"));

  geo::ProjContext pc;
  geo::Projection proj(pc, "EPSG:4326", "EPSG:3405");
  const geo::XY e = proj(far_west.x, far_west.y);
  const std::string expected = "--- CHẾ ĐỘ TỰ ĐỘNG: Lấy điểm góc sơ đồ (Min X: " + base::format_fixed(e.x, 2) +
                               ", Min Y: " + base::format_fixed(e.y, 2) + ") làm gốc ---";
  EXPECT_TRUE(run.logged(expected)) << expected;

  const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  const Json* feat = find_block(plan, "FEATURE_GIENG_V1");
  ASSERT_NE(feat, nullptr);
  for (const auto& ent : feat->at("entities")) {
    if (ent.at("type").get<std::string>() == "INSERT") {
      EXPECT_EQ(ent.at("insert").at(0).get<double>(), 0.0);
      EXPECT_EQ(ent.at("insert").at(1).get<double>(), 0.0);
    }
  }
}

TEST(BuildRun, PlanCornerTiesGoToTheSmallerNorthingThenToFileOrder) {
  // Two vertices on one meridian: the southern one is the anchor; a later
  // vertex equal to it does not replace it.
  ScratchDir dir;
  BuildRun run({"4326", "V1"});
  run_build(run, params_for({line("Tuyến", {{105.8, 21.2}, {105.8, 21.1}, {105.9, 21.0}}),
                             point("P", {105.8, 21.1})},
                            dir.path()));
  EXPECT_TRUE(run.logged("--- CHẾ ĐỘ TỰ ĐỘNG: Lấy điểm góc sơ đồ (Min X: 105.80, Min Y: 21.10) làm gốc ---"));
}

// In EPSG:4326 the local frame counts in degrees: the plan keeps every
// digit of its coordinates instead of rounding them to a millionth (about
// 0.1 m there). A parcel 0.00012345678 degrees wide keeps its width.
TEST(BuildRun, DrawingsInDegreesKeepEveryDigit) {
  const double width = 0.00012345678;
  for (const std::string epsg : {"4326", "3405"}) {
    ScratchDir dir;
    BuildRun run({epsg, "V1"});
    run_build(run, params_for({polygon("Lô hẹp", square(105.8, 21.0, width))}, dir.path(), {0}, "none"));
    ASSERT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal})) << epsg;
    const DxfStructure plan(base::read_file(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf"));
    std::vector<std::string> xs;
    for (const DxfRecord* r : plan.of_type("LWPOLYLINE")) {
      if (!r->get(8).ends_with("_RANH")) continue;  // the parcel's outline, not its labels
      for (const std::string& x : r->all(10)) xs.push_back(x);
    }
    ASSERT_FALSE(xs.empty()) << epsg;
    if (epsg == "4326") {
      double lo = 1e300, hi = -1e300;
      for (const std::string& x : xs) {
        lo = std::min(lo, *base::parse_real(x));
        hi = std::max(hi, *base::parse_real(x));
      }
      EXPECT_NEAR(hi - lo, width, 1e-12);
    } else {
      // Metres: written to the micrometre, six decimals at most.
      for (const std::string& x : xs) {
        const auto point = x.find('.');
        EXPECT_TRUE(point == std::string::npos || x.size() - point - 1 <= 6) << x;
      }
    }
  }
}

TEST(BuildRun, CsvFailureIsReportedAndTheBuildStillEnds) {
  ScratchDir dir;
  fs::create_directory(dir / "THONG_KE_SO_DO_V1_2024-05-01-101500.csv");
  BuildRun run({"3405", "V1"});
  run_build(run, params_for(one_parcel(), dir.path(), {0}, "none"));
  const auto errors = run.texts("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("LỖI xuất file CSV: ", 0), 0u) << errors[0];
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  bool box = false;
  for (const auto& e : run.events) box = box || e.type == "info_box";
  EXPECT_TRUE(box);
}

TEST(BuildRun, A3dDrawingThatCannotBeWrittenEndsTheBuildBeforeThe2dDrawing) {
  ScratchDir dir;
  fs::create_directory(dir / "3D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  BuildRun run({"3405", "V1"});
  run_build(run, params_for(one_parcel(), dir.path(), {0}, "none"));
  ASSERT_GE(run.items.size(), 1u);
  EXPECT_EQ(run.items.back().first, "error");
  EXPECT_EQ(run.items.back().second.rfind("Lỗi luồng phụ: ", 0), 0u);
  EXPECT_TRUE(run.texts("done").empty());
  EXPECT_EQ(folder_files(dir.path()),
            (std::vector<std::string>{"3D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf"}));
  for (const auto& e : run.events) EXPECT_NE(e.type, "info_box");
}

// What a driver makes of a build's end (BuildEnd): a success only when the
// drawings were saved and the last item is no error. A later write that
// fails in a step with its own handler (the overlay, a folder standing at
// its name) puts its error and the build goes on to its final item; a
// failure after the saved drawings that ends the build leaves its error last,
// and that is no success although the drawings' box was shown.
TEST(BuildRun, ADriverCountsASuccessOnlyForSavedDrawingsAndNoErrorLast) {
  ScratchDir dir;
  fs::create_directory(dir / "ZELK_3D_KML_Khu_đồi_Site_2024-05-01-101500.kml");
  BuildRun run({"3405", "V1", "bed_width=0;row_spacing=5"});
  run_build(run, params_for(one_parcel(), dir.path(), {0}, "generate_straight_rows"));
  const auto errors = run.texts("error");
  ASSERT_EQ(errors.size(), 1u) << "error items";
  EXPECT_EQ(errors[0].rfind("Lỗi xuất KML: ", 0), 0u) << errors[0];
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));

  pipeline::BuildEnd went_on;
  for (const auto& e : run.events) went_on.see(e);
  EXPECT_TRUE(went_on.succeeded());

  // The same events, the build ending on that error instead.
  std::vector<pipeline::UiEvent> ended = run.events;
  ASSERT_FALSE(ended.empty());
  ASSERT_EQ(ended.back().type, "done");
  ended.pop_back();
  while (!ended.empty() && ended.back().type != "error") ended.pop_back();
  ASSERT_FALSE(ended.empty()) << "no error item among the events";
  pipeline::BuildEnd stopped;
  bool box = false;
  for (const auto& e : ended) {
    stopped.see(e);
    box = box || (e.type == "info_box" && e.title == pipeline::kDrawingsSavedTitle);
  }
  EXPECT_TRUE(box) << "the drawings' box comes before the overlay's error";
  EXPECT_FALSE(stopped.succeeded());

  struct Case {
    const char* what;
    std::vector<pipeline::UiEvent> events;
    bool succeeded;
  };
  const pipeline::UiEvent saved{"info_box", pipeline::kDrawingsSavedTitle, "Đã xuất file báo cáo và 3D hoàn chỉnh!", {}, std::nullopt, false};
  const pipeline::UiEvent done{"done", "", kFinal, {}, std::nullopt, false};
  const pipeline::UiEvent error{"error", "", "Lỗi xuất KML: x", {}, std::nullopt, false};
  const pipeline::UiEvent log{"log", "", "x", {}, std::nullopt, false};
  const pipeline::UiEvent other_box{"info_box", "Trắc dọc", "x", {}, std::nullopt, false};
  const Case cases[] = {
      {"saved, done", {saved, done}, true},
      {"saved, an error, done", {saved, error, done}, true},
      {"saved, an error last", {saved, log, error}, false},
      {"an error, then saved and done", {error, saved, log, done}, true},
      {"nothing saved, done", {log, done}, false},
      {"another box, done", {other_box, done}, false},
      {"nothing at all", {}, false},
  };
  for (const Case& c : cases) {
    pipeline::BuildEnd end;
    for (const auto& e : c.events) end.see(e);
    EXPECT_EQ(end.succeeded(), c.succeeded) << c.what;
  }
}

}  // namespace
}  // namespace rc::test
