// The planting mode run headless: the dialog answered from the script, the
// rows read back from the 3D drawing with ezdxf, the reports compared whole
// and the CSVs read back with Python's csv module.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/files.h"
#include "base/strings.h"
#include "geo/geos.h"
#include "pipeline/build_context.h"
#include "pipeline/build_fixture.h"
#include "pipeline/planting.h"
#include "pipeline/planting_reports.h"
#include "vectortext/stroke_font.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";
// The project name already ends in a time stamp, so the batch text's name below carries the stamp
// twice: once from the project and once for the report itself.
const std::string kDrawing3d = "3D_Result_generate_straight_rows_Khu_đồi_Site_2024-05-01-101500_.dxf";
const std::string kBatchText = "BAO_CAO_TONG_HOP_PHAN_LUONG_Khu_đồi_Site_2024-05-01-101500_2024-05-01-101500.txt";
// Holds the folder as well as the name; the log shows the name alone, which is why the expected
// log line drops the first four characters, "csv/".
const std::string kBatchCsv = "csv/TONG_HOP_PHAN_LUONG_Khu_đồi_Site_2024-05-01-101500.csv";

// With the code 4326 and the point MOC_00 at (100, 0) the local frame is in
// degrees with that point as origin: a vertex at (100 + x, y) lies at exactly
// (x, y), so the layout's numbers are exact.
geo::XY at(double x, double y) { return {100.0 + x, y}; }

std::vector<geo::XY> local_u(double x0) {
  // Opening to the north; the notch's floor lies at y = 8.3.
  return {{x0, 0}, {x0 + 30, 0}, {x0 + 30, 20.2}, {x0 + 20, 20.2}, {x0 + 20, 8.3}, {x0 + 10, 8.3}, {x0 + 10, 20.2},
          {x0, 20.2}, {x0, 0}};
}

// The first corner is repeated at the end to close the ring. The expected areas follow from w and
// h: 20 x 10.4 gives 208 m2 and 20 x 2.9 gives 58 m2.
std::vector<geo::XY> local_rect(double x0, double y0, double w, double h) {
  return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

// Moves local coordinates to the degrees the build is fed with; the build's own frame takes the
// 100 off again, so tests can compare drawn points with the local rings.
std::vector<geo::XY> in_degrees(const std::vector<geo::XY>& local) {
  std::vector<geo::XY> out;
  for (const geo::XY& p : local) out.push_back(at(p.x, p.y));
  return out;
}

// MOC_00, "Lô 1" (20 x 10.4), "Lô chữ U" (concave), a line, "Lô 1" again.
std::vector<geo::KmlFeature> farm() {
  // The tests select by position in this list: 1, 2, 4 and 5 are the parcels, 0 is the reference
  // point and 3 the line. Anything a test appends gets index 6. The narrow parcel is 2.9 high, and
  // a set-back of 1.5 from both sides needs 3.0, so nothing of it remains. Inserting a feature in
  // the middle would shift the indices used throughout.
  return {
      point("MOC_00", at(0, 0)),
      polygon("Lô 1", in_degrees(local_rect(0, 0, 20, 10.4)), "Chè"),
      polygon("Lô chữ U", in_degrees(local_u(30))),
      line("Đường", {at(0, 30), at(20, 30)}),
      polygon("Lô 1!", in_degrees(local_rect(0, 40, 20, 10.4))),  // the same key as "Lô 1"
      polygon("Lô hẹp", in_degrees(local_rect(0, 60, 20, 2.9))),   // no room inside its set-back
  };
}

std::string read(const fs::path& p) { return base::read_file(p); }

// Drops what the build logs before the planting starts, so the tests need not follow its earlier
// stages. The marker line itself is kept as the first item. If it is missing the result is empty,
// so callers check the size before indexing or compare the whole list where a missing item
// matters.
std::vector<std::string> planting_items(const BuildRun& run) {
  std::vector<std::string> out;
  bool started = false;
  for (const auto& [kind, text] : run.items) {
    if (text.rfind("Chuẩn bị dữ liệu để phân luống cho ", 0) == 0) started = true;
    if (started) out.push_back(kind + ": " + text);
  }
  return out;
}

// The set-back area of a parcel given in local metres.
struct SetBack {
  // Declared before the area because members are initialised in this order and destroyed in
  // reverse: the area is made from this object, so it must exist first and go last.
  geo::Geos geos;
  geo::Geom area;
  explicit SetBack(const std::vector<geo::XY>& ring, double offset = 1.5)
      : area(geos.polygon(ring).buffer(-offset, 16)) {}
  // Zero for a point inside the area or on its edge, so a caller can test membership with a small
  // tolerance instead of an exact containment check that rounding could fail.
  double distance(double x, double y) const { return geos.point({x, y}).distance(area); }
};

// One whole build of the planting mode, run once per suite.
struct PlantingBuild {
  // The constructor body uses both the folder and the run, so the build is complete, and its files
  // can be read, as soon as the object exists.
  ScratchDir dir;
  BuildRun run;
  // Empty until a test asks for the drawing; builds that end before writing one can therefore be
  // checked without an attempt to read it.
  std::optional<Json> model_;
  // prepare: what the project folder holds before the build starts.
  PlantingBuild(std::vector<std::string> answers, std::vector<int> selected,
                std::vector<geo::KmlFeature> features = farm(),
                const std::function<void(const fs::path&)>& prepare = {})
      : run(std::move(answers)) {
    // Runs before the build, so that a test can put an obstacle where an output file or folder is
    // to go.
    if (prepare) prepare(dir.path());
    run_build(run, params_for(std::move(features), dir.path(), std::move(selected), "generate_straight_rows"));
  }
  // The 3D drawing as ezdxf reads it (read once, when first needed).
  const Json& model() {
    if (!model_) model_ = read_back(dir / kDrawing3d);
    return *model_;
  }
  // The names hold Vietnamese letters in UTF-8. How a plain narrow string is read as a path
  // depends on the platform, hence the explicit conversion.
  fs::path file(const std::string& name) const { return dir.path() / base::path_from_utf8(name); }
  // The model space's entities on one layer.
  std::vector<const Json*> on_layer(const std::string& layer) {
    // The pointers refer into the cached drawing, which is read once and not replaced, so they
    // stay valid as long as this PlantingBuild. A layer without entities gives an empty list;
    // whether the layer itself exists has to be checked with find_layer.
    std::vector<const Json*> out;
    for (const auto& e : model().at("modelspace")) {
      if (e.at("layer").get<std::string>() == layer) out.push_back(&e);
    }
    return out;
  }
};

// One build serves the whole suite, because the tests only inspect its items, files and drawing. A
// test added here must leave the build unchanged, or the result of the others would depend on the
// order they run in.
class PlantingBeds : public ::testing::Test {
 protected:
  // Answers are used in the order the build asks: the coordinate code, the name that turns up in
  // the grouped report's file name, then the planting dialog, accepted with its default entries.
  static void SetUpTestSuite() { build = new PlantingBuild({"4326", "V1", "<default>"}, {1, 2, 4, 5}); }
  static void TearDownTestSuite() {
    delete build;
    // Cleared so that no test can reach the deleted build through the static pointer; a repeated
    // suite makes a new one.
    build = nullptr;
  }
  static PlantingBuild* build;
};
PlantingBuild* PlantingBeds::build = nullptr;

TEST_F(PlantingBeds, TheRunLogsEachParcelAndEachReport) {
  // The order is part of the check: each parcel gets its heading, its text and its CSV before the
  // next one starts, and the batch reports follow the last parcel. "Lô 1!" reduces to the same
  // file key as "Lô 1", so its files take the suffix _2 while the heading keeps the real name. The
  // narrow parcel counts among the 4 of the KML although it has no rows.
  const std::vector<std::string> expected = {
      "log: Chuẩn bị dữ liệu để phân luống cho Lô 1",
      "log: Bắt đầu phân luống cho các đối tượng được chọn",
      "log: --- Bắt đầu phân luống cho: Lô 1 ---",
      "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_1.txt",
      "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_1.csv",
      "log: --- Bắt đầu phân luống cho: Lô chữ U ---",
      "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_chữ_U.txt",
      "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_chữ_U.csv",
      "log: --- Bắt đầu phân luống cho: Lô 1! ---",
      "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_1_2.txt",
      "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_1_2.csv",
      "log: --- Bắt đầu phân luống cho: Lô hẹp ---",
      "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_hẹp.txt",
      "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_hẹp.csv",
      "log: Đã xuất báo cáo tổng hợp hàng loạt: " + kBatchText,
      "log: Đã xuất CSV tổng hợp: " + kBatchCsv.substr(4),
      "log: --- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: THONG_KE_SO_DO_V1_2024-05-01-101500.csv ---",
      "log: Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...",
      "log: Đã tích hợp xong KML cho 4 lô đất.",
      "log: Không tìm thấy file gốc để sao chép bản Hybrid.",
      "log: --- XUẤT KML THÀNH CÔNG: ZELK_3D_KML_Khu_đồi_Site_2024-05-01-101500.kml ---",
      std::string("done: ") + kFinal,
  };
  EXPECT_EQ(planting_items(build->run), expected);
  // The dialog is recorded as an event with its labels in the text, one per line, and its fields
  // as key=value strings, so first and last label and last value show that the whole form was
  // offered in order.
  const auto dialog = std::find_if(build->run.events.begin(), build->run.events.end(),
                                   [](const pipeline::UiEvent& e) { return e.type == "ask_row_planting_params"; });
  ASSERT_NE(dialog, build->run.events.end());
  EXPECT_EQ(dialog->title, "Cấu hình Phân luống & Hàng trồng");
  EXPECT_EQ(dialog->text.substr(0, dialog->text.find('\n')), "Giống cây trồng");
  EXPECT_TRUE(dialog->text.ends_with("\nĐộ dày nét vẽ (KML):\nMàu hàng trồng (KML):"));
  EXPECT_EQ(dialog->answer, "<default>");
  EXPECT_EQ(dialog->values.back(), "kml_color=#00FF00");
}

TEST_F(PlantingBeds, RowsAndLabelsAreDrawnOnTheParcelsLayers) {
  struct LayerCase {
    const char* name;
    int color;
    size_t polylines;
    size_t inserts;
  };
  // "Lô 1!" shares the layers of "Lô 1": 7 rows and 3 bed labels each.
  const LayerCase cases[] = {
      {"2D_PLANT_ROWS_Lô_1", 3, 14, 0},    {"2D-Plant-Bed-Label-Lô_1", 2, 0, 6},
      {"2D_PLANT_ROWS_Lô_chữ_U", 3, 29, 0}, {"2D-Plant-Bed-Label-Lô_chữ_U", 2, 0, 6},
      {"2D_PLANT_ROWS_Lô_hẹp", 3, 0, 0},   {"2D-Plant-Bed-Label-Lô_hẹp", 2, 0, 0},
  };
  // The narrow parcel has both of its layers but nothing on them, which is why the layer is looked
  // up separately from its entities. The U has 29 row pieces but only 6 labels, since labels go by
  // bed and not by piece.
  for (const LayerCase& c : cases) {
    const Json* layer = find_layer(build->model(), c.name);
    ASSERT_NE(layer, nullptr) << c.name;
    EXPECT_EQ(layer->at("color").get<int>(), c.color) << c.name;
    size_t polylines = 0, inserts = 0;
    for (const Json* e : build->on_layer(c.name)) {
      if (e->at("type").get<std::string>() == "LWPOLYLINE") ++polylines;
      if (e->at("type").get<std::string>() == "INSERT") {
        ++inserts;
        // A label is an insert of a block holding its strokes, not a text entity, so the block has
        // to be found by name and must contain something to draw.
        EXPECT_EQ(e->at("name").get<std::string>().rfind("GRP_L", 0), 0u) << e->at("name").get<std::string>();
        const Json* block = find_block(build->model(), e->at("name").get<std::string>());
        ASSERT_NE(block, nullptr);
        EXPECT_GT(block->at("entities").size(), 0u);
      }
    }
    EXPECT_EQ(polylines, c.polylines) << c.name;
    EXPECT_EQ(inserts, c.inserts) << c.name;
  }
}

TEST_F(PlantingBeds, BedLabelsStandHalfARowSpacingHighAlongTheirBedsFirstRow) {
  // Lô 1's beds start at rows y = 2.5, 5.5 and 8.5 from x = 1.5; with a row
  // spacing of 1.0 the labels are 0.5 high and stand 0.1 above their row.
  std::vector<std::pair<double, double>> spans;  // lowest and highest y of each label
  // The extent is taken straight from the points stored in the block and compared with drawing
  // positions; the insert's own position is not added. This holds because the strokes are stored
  // at their place in the drawing.
  for (const Json* e : build->on_layer("2D-Plant-Bed-Label-Lô_1")) {
    const Json* block = find_block(build->model(), e->at("name").get<std::string>());
    ASSERT_NE(block, nullptr);
    // Start values beyond any coordinate, so the first point replaces them. A block without points
    // would leave them in place and fail the height check below.
    double lo = 1e300, hi = -1e300, left = 1e300;
    for (const auto& stroke : block->at("entities")) {
      for (const auto& pt : stroke.at("points")) {
        lo = std::min(lo, pt.at(1).get<double>());
        hi = std::max(hi, pt.at(1).get<double>());
        left = std::min(left, pt.at(0).get<double>());
      }
    }
    // 1.5 is the western edge of the set-back area, where the rows begin; the small allowance
    // covers rounding.
    EXPECT_GE(left, 1.5 - 1e-9);
    spans.emplace_back(lo, hi);
  }
  ASSERT_EQ(spans.size(), 6u);  // three beds in each of the two parcels of that layer
  // The layer also holds the labels of "Lô 1!", which lies 40 further north. Sorted by lowest y,
  // the first three belong to "Lô 1", and the loop below compares just those.
  std::sort(spans.begin(), spans.end());
  const double rows[] = {2.5, 5.5, 8.5};
  for (size_t i = 0; i < 3; ++i) {
    // Expected bottoms are 2.6, 5.6 and 8.6. The tolerances leave room for glyph strokes that do
    // not reach exactly to the base line or the full height.
    EXPECT_NEAR(spans[i].first, rows[i] + 0.1, 0.02) << i;
    EXPECT_NEAR(spans[i].second - spans[i].first, 0.5, 0.03) << i;
  }
}

TEST_F(PlantingBeds, EveryRowLiesInsideItsParcelsSetBackArea) {
  struct ParcelCase {
    const char* layer;
    std::vector<std::vector<geo::XY>> rings;
  };
  // Two parcels share the first layer, so both rings are listed and a point passes if it lies in
  // either set-back area.
  const ParcelCase cases[] = {
      {"2D_PLANT_ROWS_Lô_1", {local_rect(0, 0, 20, 10.4), local_rect(0, 40, 20, 10.4)}},
      {"2D_PLANT_ROWS_Lô_chữ_U", {local_u(30)}},
  };
  for (const ParcelCase& c : cases) {
    // Held through pointers so that a growing vector does not copy or move a SetBack, whose area
    // was made from the geometry object stored beside it.
    std::vector<std::unique_ptr<SetBack>> areas;
    for (const auto& ring : c.rings) areas.push_back(std::make_unique<SetBack>(ring));
    const auto rows = build->on_layer(c.layer);
    ASSERT_FALSE(rows.empty()) << c.layer;
    for (const Json* row : rows) {
      EXPECT_EQ(row->at("elevation").get<double>(), 0.0);
      EXPECT_FALSE(row->at("closed").get<bool>());
      EXPECT_EQ(row->at("color").get<int>(), 256);  // by layer
      for (const Json& pt : row->at("points")) {
        double best = 1e300;
        // Takes the nearest of the areas: a point inside one has distance 0, however far it is
        // from the other.
        for (const auto& a : areas) best = std::min(best, a->distance(pt.at(0).get<double>(), pt.at(1).get<double>()));
        EXPECT_LE(best, 1e-6) << c.layer << " " << pt.at(0).get<double>() << "," << pt.at(1).get<double>();
      }
    }
  }
}

TEST_F(PlantingBeds, AConcaveParcelGivesTwoPiecesWithOneLabel) {
  // Bed centres at 3.5, 6.5, ..., 18.5 (y). The set-back area keeps 1.5
  // from the notch (floor at 8.3), rounding its corners: from L2-H3 (y =
  // 7.5, across the rounded corners) on every row has two pieces.
  const std::string text = read(build->file("BAO_CAO_PHAN_LUONG_Lô_chữ_U.txt"));
  for (const char* line : {"5        | L2-H2           | 27.00\r\n", "6        | L2-H3           | 7.23\r\n",
                           "7        | L2-H3           | 7.23\r\n", "8        | L3-H1           | 7.00\r\n",
                           "29       | L6-H2           | 7.00\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find(" - Tổng số luống: 6 luống \r\n"), std::string::npos);
  // The count is of pieces: the five rows from y = 2.5 to 6.5 are whole and the twelve from 7.5 to
  // 18.5 give two each, so 5 + 24 = 29.
  EXPECT_NE(text.find(" - TỔNG SỐ HÀNG : 29 hàng\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("29       | L6-H2           | 7.00\r\n"));
}

TEST_F(PlantingBeds, TheParcelReportsAreTheirLinesExactly) {
  // The first bed's centre is at 1.5 + 2.0 = 3.5, with rows 1.0 to either side of it; the next
  // centres follow at 3.0. The set-back area ends at 10.4 - 1.5 = 8.9, so of the third bed's rows
  // at 8.5, 9.5 and 10.5 only the first fits. Hence 7 rows and not 9.
  const std::string rows_text =
      "1        | L1-H1           | 17.00\r\n"
      "2        | L1-H2           | 17.00\r\n"
      "3        | L1-H3           | 17.00\r\n"
      "4        | L2-H1           | 17.00\r\n"
      "5        | L2-H2           | 17.00\r\n"
      "6        | L2-H3           | 17.00\r\n"
      "7        | L3-H1           | 17.00\r\n";
  const std::string rows_csv =
      "1,L1-H1,17.0\r\n2,L1-H2,17.0\r\n3,L1-H3,17.0\r\n4,L2-H1,17.0\r\n5,L2-H2,17.0\r\n6,L2-H3,17.0\r\n"
      "7,L3-H1,17.0\r\n";
  // The figures follow from the rectangle: 20 x 10.4 = 208, inside the set-back 17 x 7.4 = 125.8,
  // the share 125.8 / 208 = 60.5%, and 7 rows of 17 make 119.
  const std::string text =
      "BÁO CÁO CHI TIẾT PHÂN LUỐNG & HÀNG TRỒNG\r\n"
      "Tên lô/dự án: Lô 1\r\n"
      "Giống cây trồng: ...\r\n"
      "Trạng thái: Có chia luống\r\n"
      "--------------------------------------------------\r\n"
      "\r\n"
      "1. THÔNG SỐ DIỆN TÍCH:\r\n"
      " - Tổng diện tích lô: 208.00 m2 (0.021 ha)\r\n"
      " - Diện tích canh tác (sau offset): 125.80 m2\r\n"
      " - Tỷ lệ sử dụng đất: 60.5%\r\n"
      "\r\n"
      "2. THÔNG SỐ CÀI ĐẶT:\r\n"
      " - Hướng hàng: 0.0° So với hướng Đông- Tây\r\n"
      " - Lùi biên lô (Offset): 1.5 m\r\n"
      " - Hàng đầu cách mép: 2.0 m\r\n"
      " - Bề rộng mặt luống: 3.0 m\r\n"
      " - Khoảng cách Tim-Tim luống: 3.0 m\r\n"
      " - Khoảng cách Hàng-Hàng: 1.0 m\r\n"
      "\r\n"
      "3. KẾT QUẢ TỔNG HỢP:\r\n"
      " - Tổng số luống: 3 luống \r\n"
      " - Số hàng trên mỗi luống: 3 hàng/luống\r\n"
      " - TỔNG SỐ HÀNG : 7 hàng\r\n"
      " - TỔNG CHIỀU DÀI CÁC HÀNG: 119.00 m\r\n"
      "\r\n"
      "4. DANH SÁCH CHI TIẾT:\r\n"
      "STT      | MÃ HÀNG         | CHIỀU DÀI (m)  \r\n"
      "---------------------------------------------\r\n" +
      rows_text;
  EXPECT_EQ(read(build->file("BAO_CAO_PHAN_LUONG_Lô_1.txt")), text);
  // The second parcel of that key has its own files, with its own name.
  const std::string second = read(build->file("BAO_CAO_PHAN_LUONG_Lô_1_2.txt"));
  std::string second_expected = text;
  const std::string first_name = "Lô 1\r\n";
  // Both parcels have the same size, so the name line is the one difference to expect. The search
  // includes the line end and replaces the first match, which is that line.
  second_expected.replace(second_expected.find(first_name), first_name.size(), "Lô 1!\r\n");
  EXPECT_EQ(second, second_expected);

  // The same figures as the text but in another number format: 208.0 instead of 208.00 and 17.0
  // instead of 17.00.
  const std::string csv =
      "\xEF\xBB\xBF"
      "THÔNG TIN LÔ,Lô 1\r\n"
      "\r\n"
      "Tổng diện tích (m2),208.0\r\n"
      "Diện tích canh tác (m2),125.8\r\n"
      "\r\n"
      "Thông số phân luống : \r\n"
      " Số luống,3\r\n"
      " Số hàng trên mỗi luống,3\r\n"
      " Bề rộng mặt luống (m):,3.0\r\n"
      " Khoảng cách Tim-Tim luống (m):,3.0\r\n"
      "Tổng chiều dài hàng (m),119.0\r\n"
      " Khoảng cách Hàng-Hàng(m):,1.0\r\n"
      "\r\n"
      "Giống cây trồng dự kiến,...\r\n"
      "\r\n"
      "STT,MÃ HÀNG,CHIỀU DÀI (m)\r\n" +
      rows_csv;
  EXPECT_EQ(read(build->file("csv/CHI_TIET_Lô_1.csv")), csv);
}

TEST_F(PlantingBeds, AParcelWithoutRowsStillGetsItsReports) {
  const std::string text = read(build->file("BAO_CAO_PHAN_LUONG_Lô_hẹp.txt"));
  // The parcel has an area of 58 m2, so the share is a proper 0 / 58 = 0.0%. That is a different
  // case from a parcel of no area, whose report is refused.
  EXPECT_NE(text.find(" - Diện tích canh tác (sau offset): 0.00 m2\r\n - Tỷ lệ sử dụng đất: 0.0%\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(" - TỔNG SỐ HÀNG : 0 hàng\r\n - TỔNG CHIỀU DÀI CÁC HÀNG: 0.00 m\r\n"), std::string::npos);
  // The text ends right after the table's heading and its rule of 45 dashes: a parcel without rows
  // has an empty list, with no substitute line.
  EXPECT_TRUE(text.ends_with("STT      | MÃ HÀNG         | CHIỀU DÀI (m)  \r\n" + std::string(45, '-') + "\r\n"));
  const std::string csv = read(build->file("csv/CHI_TIET_Lô_hẹp.csv"));
  EXPECT_NE(csv.find("\r\nTổng chiều dài hàng (m),0\r\n"), std::string::npos);  // the whole number 0
  EXPECT_TRUE(csv.ends_with("\r\nSTT,MÃ HÀNG,CHIỀU DÀI (m)\r\n"));
}

TEST_F(PlantingBeds, TheBatchReportsListEveryParcelAndTheTotals) {
  const std::string text = read(build->file(kBatchText));
  // The totals add up over the four parcels: 208 + 487 + 208 + 58 = 961 m2, 3 + 6 + 3 + 0 = 12
  // beds, 7 + 29 + 7 + 0 = 43 rows. The lines are searched one by one, so their order in this list
  // does not matter.
  for (const std::string line : {
           " - Số lượng tiểu khu : 4\r\n",
           " - TỔNG DIỆN TÍCH CÁC TIỂU KHU: 0.0961 HA\r\n",
           " - Tổng số luống: 12 \r\n",
           " - TỔNG SỐ HÀNG: 43\r\n",
           " - TỔNG CHIỀU DÀI HÀNG: 541.47 M\r\n",
           "2     | Lô chữ U                  | 0.0487          |                    6 | 29           | 303.47            \r\n",
           "1     | Lô 1                      | 0.0208          |                    3 | 7            | 119.00            \r\n",
           "3     | Lô 1!                     | 0.0208          |                    3 | 7            | 119.00            \r\n",
           "4     | Lô hẹp                    | 0.0058          |                    0 | 0            | 0.00              \r\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// The rows of a CSV as Python's csv module reads them; the file must start
// with the byte-order mark and end every row in CR LF.
std::vector<std::vector<std::string>> python_csv_rows(const fs::path& file) {
  const CommandResult r = run_python_tool("csv_rows.py", {file.string()});
  // An EXPECT with an early return, because gtest's ASSERT macros cannot be used in a function
  // that returns a value. The empty result then makes the caller's size check fail, and output of
  // a failed tool is not parsed.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  if (r.exit_code != 0) return {};
  const Json j = Json::parse(r.out);
  EXPECT_TRUE(j.at("bom").get<bool>()) << file;
  EXPECT_TRUE(j.at("crlf_rows").get<bool>()) << file;
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : j.at("rows")) {
    std::vector<std::string> cells;
    for (const auto& c : row) cells.push_back(c.get<std::string>());
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(PlantingBeds, TheCsvsReadBackWithPythonsCsvModule) {
  const auto parcel = python_csv_rows(build->file("csv/CHI_TIET_Lô_chữ_U.csv"));
  // 16 rows come before the list, blank lines included, since Python's module returns a blank line
  // as an empty row. Piece number n is therefore at index 15 + n: number 6 is at 21.
  ASSERT_EQ(parcel.size(), 16u + 29u);
  EXPECT_EQ(parcel[0], (std::vector<std::string>{"THÔNG TIN LÔ", "Lô chữ U"}));
  EXPECT_EQ(parcel[6], (std::vector<std::string>{" Số luống", "6"}));
  // Summed from unrounded lengths: 5 x 27 + 22 x 7 = 289, and the two pieces printed as 7.23 add
  // 14.47 and not 14.46.
  EXPECT_EQ(parcel[10], (std::vector<std::string>{"Tổng chiều dài hàng (m)", "303.47"}));
  EXPECT_EQ(parcel[15], (std::vector<std::string>{"STT", "MÃ HÀNG", "CHIỀU DÀI (m)"}));
  EXPECT_EQ(parcel[21], (std::vector<std::string>{"6", "L2-H3", "7.23"}));
  EXPECT_EQ(parcel.back(), (std::vector<std::string>{"29", "L6-H2", "7.0"}));

  const auto rows = python_csv_rows(build->file(kBatchCsv));
  // Eleven rows up to and including the column headings, four parcels, a blank row and the totals.
  // The parcels therefore start at index 11 and the totals are at 16.
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Dự án", "Khu_đồi_Site_2024-05-01-101500"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Thông số phân luống : "}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{" Số hàng trên mỗi luống", "3"}));
  EXPECT_EQ(rows[8].at(0), "Ngày xuất");
  EXPECT_EQ(rows[9], std::vector<std::string>{});
  EXPECT_EQ(rows[11], (std::vector<std::string>{"1", "Lô 1", "0.0208", "3", "7", "119.0"}));
  EXPECT_EQ(rows[12], (std::vector<std::string>{"2", "Lô chữ U", "0.0487", "6", "29", "303.47"}));
  EXPECT_EQ(rows[13], (std::vector<std::string>{"3", "Lô 1!", "0.0208", "3", "7", "119.0"}));
  EXPECT_EQ(rows[14], (std::vector<std::string>{"4", "Lô hẹp", "0.0058", "0", "0", "0"}));
  EXPECT_EQ(rows[16], (std::vector<std::string>{"TỔNG CỘNG", "", "0.0961", "12", "43", "541.47"}));
}

TEST(PlantingResults, EachParcelsRecordIsKeptForTheOverlay) {
  // The mode run on a context set up as the build sets it up.
  ScratchDir dir;
  // Two entries are answered and the rest keep their defaults, as the bed width of 3.0 checked
  // below shows.
  pipeline::ScriptedBuildUi ui({"kml_color=#1a2b3c;kml_width=3"});
  pipeline::BuildContext ctx(params_for(farm(), dir.path(), {1, 2, 4, 5}, "generate_straight_rows"), ui);
  // The pointers refer into the context's own feature list, so that list must not be resized
  // between here and the end of the run.
  for (int i : ctx.p.selected_indices) ctx.active_features.push_back(&ctx.p.features[static_cast<size_t>(i)]);
  ctx.target_indices = ctx.p.selected_indices;
  ctx.font = vectortext::build_stroke_font();
  ctx.frame.emplace(ctx.proj_ctx, "4326");
  // The anchor is the position of MOC_00. It is set by hand here, and it has to be in place before
  // the mode runs because the local coordinates are measured from it.
  ctx.frame->set_anchor(100, 0);
  pipeline::run_planting_mode(ctx);

  ASSERT_TRUE(ctx.p_row);
  EXPECT_EQ(ctx.p_row->kml_color, "#1a2b3c");
  EXPECT_EQ(ctx.p_row->kml_width, 3.0);
  EXPECT_EQ(ctx.p_row->bed_width, 3.0);
  std::vector<std::string> keys, names;
  for (const auto& e : ctx.batch_results) {
    keys.push_back(e.key);
    names.push_back(e.parcel.name);
  }
  // Keys and names differ on purpose of use: the key is made unique, as in Lô_1_2, while the
  // record keeps the name as it was given. Both lists are in the order of the selection.
  EXPECT_EQ(keys, (std::vector<std::string>{"Lô_1", "Lô_chữ_U", "Lô_1_2", "Lô_hẹp"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Lô 1", "Lô chữ U", "Lô 1!", "Lô hẹp"}));

  ASSERT_EQ(ctx.batch_results.size(), 4u);
  const pipeline::ParcelPlanting& first = ctx.batch_results[0].parcel;
  // The centre is in the degrees of the input, not in the local frame: 100 + 20 / 2 = 110 and 10.4
  // / 2 = 5.2. The row coordinates below are local.
  EXPECT_NEAR(first.center_gps.x, 110.0, 1e-12);
  EXPECT_NEAR(first.center_gps.y, 5.2, 1e-12);
  EXPECT_EQ(first.area_total, 208.0);
  EXPECT_NEAR(first.area_usable, 125.8, 1e-9);
  EXPECT_TRUE(first.is_bed_mode);
  EXPECT_EQ(first.bed_count, 3);
  EXPECT_EQ(first.bed_count_text(), "3");
  EXPECT_EQ(first.rows_per_bed, 3);
  EXPECT_EQ(first.total_rows, 7);
  EXPECT_EQ(first.total_len, 119.0);
  ASSERT_EQ(first.geoms.size(), 7u);
  EXPECT_EQ(first.geoms[0].label, "L1-H1");
  EXPECT_EQ(first.geoms[0].coords, (std::vector<geo::XY>{{1.5, 2.5}, {18.5, 2.5}}));
  EXPECT_EQ(first.geoms[6].label, "L3-H1");
  EXPECT_EQ(first.geoms[6].coords, (std::vector<geo::XY>{{1.5, 8.5}, {18.5, 8.5}}));
  ASSERT_FALSE(ctx.batch_results[2].parcel.geoms.empty());
  // The third record is the parcel 40 further north, so its first row is at 40 + 2.5. This shows
  // that its rows are laid from its own boundary and not taken over from the parcel with the same
  // cleaned name.
  EXPECT_EQ(ctx.batch_results[2].parcel.geoms[0].coords, (std::vector<geo::XY>{{1.5, 42.5}, {18.5, 42.5}}));
  const pipeline::ParcelPlanting& narrow = ctx.batch_results[3].parcel;
  EXPECT_TRUE(narrow.geoms.empty());
  EXPECT_EQ(narrow.total_len, 0.0);
  EXPECT_EQ(narrow.bed_count, 0);
  // The current feature is the last parcel's.
  EXPECT_EQ(ctx.name_b, "Lô hẹp");
  EXPECT_EQ(ctx.clearn_selected_name, "Lô_hẹp");
}

TEST(PlantingRun, ACancelledDialogEndsTheBuildWithItsDoneItem) {
  PlantingBuild b({"4326", "V1", "<cancel>"}, {1});
  // The dialog comes after the preparation line and before the first parcel is started, so
  // cancelling leaves no report behind. It ends the build with a done item and not with an error.
  EXPECT_EQ(planting_items(b.run), (std::vector<std::string>{"log: Chuẩn bị dữ liệu để phân luống cho Lô 1",
                                                             "done: Hủy bỏ: Chưa nhập thông số phân luống."}));
  EXPECT_TRUE(folder_files(b.dir.path()).empty());
  EXPECT_EQ(b.run.events.back().type, "done");
}

TEST(PlantingRun, RefusedEntriesShowTheWarningAndTheDialogTakesTheNextAnswer) {
  // The first answer is refused for its row spacing of 0; the bed width of 0 in it is valid. An
  // entry is split at its first equals sign, so plant==Chè gives the value "=Chè".
  PlantingBuild b({"4326", "V1", "bed_width=0;row_spacing=0", "row_spacing=2;plant==Chè"}, {1, 2});
  std::vector<std::string> dialog_events;
  const pipeline::UiEvent* dialog = nullptr;
  for (const auto& e : b.run.events) {
    // Keeps the two kinds of events in the order they were recorded. The dialog has one event,
    // placed after the warning and carrying the answer that was finally accepted.
    if (e.type == "warning_box") dialog_events.push_back(e.type + " " + e.title + ": " + e.text);
    if (e.type == "ask_row_planting_params") {
      dialog_events.push_back(e.type + " " + e.title);
      dialog = &e;
    }
  }
  EXPECT_EQ(dialog_events, (std::vector<std::string>{"warning_box Lỗi: Vui lòng nhập số hợp lệ",
                                                     "ask_row_planting_params Cấu hình Phân luống & Hàng trồng"}));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->answer, "row_spacing=2;plant==Chè");
  // What was typed first stays typed: the bed width of 0 and the no-bed rule.
  EXPECT_EQ(dialog->values, (std::vector<std::string>{"plant==Chè", "angle=0.0", "bed_width=0.0", "center_dist=2.0",
                                                      "row_spacing=2.0", "plant_spacing=3.0", "edge_margin=0.0",
                                                      "offset_border=1.5", "first_row_dist=2.0", "kml_width=2.0",
                                                      "kml_color=#00FF00"}));
  // Without beds: rows every 2 from y = 3.5, one label per row.
  EXPECT_EQ(read(b.file("BAO_CAO_PHAN_LUONG_Lô_1.txt")),
            "BÁO CÁO CHI TIẾT PHÂN LUỐNG & HÀNG TRỒNG\r\n"
            "Tên lô/dự án: Lô 1\r\n"
            "Giống cây trồng: =Chè\r\n"
            "Trạng thái: Không chia luống\r\n"
            "--------------------------------------------------\r\n"
            "\r\n"
            "1. THÔNG SỐ DIỆN TÍCH:\r\n"
            " - Tổng diện tích lô: 208.00 m2 (0.021 ha)\r\n"
            " - Diện tích canh tác (sau offset): 125.80 m2\r\n"
            " - Tỷ lệ sử dụng đất: 60.5%\r\n"
            "\r\n"
            "2. THÔNG SỐ CÀI ĐẶT:\r\n"
            " - Hướng hàng: 0.0° So với hướng Đông- Tây\r\n"
            " - Lùi biên lô (Offset): 1.5 m\r\n"
            " - Hàng đầu cách mép: 2.0 m\r\n"
            " - Khoảng cách Hàng-Hàng: 2.0 m\r\n"
            "\r\n"
            "3. KẾT QUẢ TỔNG HỢP:\r\n"
            " - TỔNG SỐ HÀNG : 3 hàng\r\n"
            " - TỔNG CHIỀU DÀI CÁC HÀNG: 51.00 m\r\n"
            "\r\n"
            "4. DANH SÁCH CHI TIẾT:\r\n"
            "STT      | MÃ HÀNG         | CHIỀU DÀI (m)  \r\n"
            "---------------------------------------------\r\n"
            "1        | H1              | 17.00\r\n"
            "2        | H2              | 17.00\r\n"
            "3        | H3              | 17.00\r\n");
  EXPECT_EQ(read(b.file("csv/CHI_TIET_Lô_1.csv")),
            "\xEF\xBB\xBF"
            "THÔNG TIN LÔ,Lô 1\r\n"
            "\r\n"
            "Tổng diện tích (m2),208.0\r\n"
            "Diện tích canh tác (m2),125.8\r\n"
            "\r\n"
            "\"Rải hàng đều toàn lô, không phân luống\"\r\n"
            "Tổng chiều dài hàng (m),51.0\r\n"
            " Khoảng cách Hàng-Hàng(m):,2.0\r\n"
            "\r\n"
            "Giống cây trồng dự kiến,'=Chè\r\n"
            "\r\n"
            "STT,MÃ HÀNG,CHIỀU DÀI (m)\r\n"
            "1,H1,17.0\r\n"
            "2,H2,17.0\r\n"
            "3,H3,17.0\r\n");
  // The quoted cell reads back as one, the guarded plant as text.
  const auto cells = python_csv_rows(b.file("csv/CHI_TIET_Lô_1.csv"));
  ASSERT_GE(cells.size(), 10u);
  EXPECT_EQ(cells[5], std::vector<std::string>{"Rải hàng đều toàn lô, không phân luống"});
  EXPECT_EQ(cells[9], (std::vector<std::string>{"Giống cây trồng dự kiến", "'=Chè"}));
  const std::string batch = read(b.file(kBatchText));
  EXPECT_NE(batch.find("1     | Lô 1                      | 0.0208          | Không phân luống     | 3            | 51.00"),
            std::string::npos)
      << batch;
  // With no beds the batch text omits the results heading and the bed settings, and the table
  // shows words in place of a bed count.
  EXPECT_EQ(batch.find("Kết quả phân luống"), std::string::npos);
  EXPECT_EQ(batch.find("Bề rộng mặt luống"), std::string::npos);
  const std::string csv = read(b.file(kBatchCsv));
  EXPECT_NE(csv.find("\r\n\"Rải hàng đều toàn lô, không phân luống\"\r\nKhoảng cách Hàng-Hàng(m):,2.0\r\n"),
            std::string::npos);
  EXPECT_NE(csv.find("\r\n1,Lô 1,0.0208,Không phân luống,3,51.0\r\n"), std::string::npos);
  // The run's total of beds counts the numbered rows.
  EXPECT_NE(csv.find("\r\nTỔNG CỘNG,,0.0695,"), std::string::npos);
}

TEST(PlantingRun, EntriesStillRefusedWhenTheAnswersRunOutCloseTheDialog) {
  PlantingBuild b({"4326", "V1", "center_dist=0"}, {1});
  EXPECT_EQ(planting_items(b.run).back(), "done: Hủy bỏ: Chưa nhập thông số phân luống.");
  size_t warnings = 0;
  for (const auto& e : b.run.events) warnings += e.type == "warning_box";
  // One warning is for the scripted entry. With no answer left the dialog falls back on its
  // default, which still holds the refused centre distance of 0, so a second warning follows and
  // the dialog closes instead of asking forever.
  EXPECT_EQ(warnings, 2u);
  // The last event is the done item; the one before it is marked as answered by default and not by
  // the script.
  EXPECT_TRUE(b.run.events[b.run.events.size() - 2].defaulted);
  EXPECT_TRUE(folder_files(b.dir.path()).empty());
}

TEST(PlantingRun, AScriptedAnswerThatIsNoEntryEndsTheBuildWithItsText) {
  // The first entry is valid, the second has a key the form does not know. That is treated as a
  // faulty script, not as a user's typing mistake: no warning and no second try, and the message
  // quotes the entry.
  PlantingBuild b({"4326", "V1", "angle=30;colour=#ff0000"}, {1});
  // The failure is the build's last item.
  const auto items = planting_items(b.run);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1],
            "error: Lỗi luồng phụ: câu trả lời hộp phân luống không đúng dạng khóa=giá trị: \"colour=#ff0000\"");
}

TEST(PlantingRun, AParcelTooLargeForItsSpacingIsSkippedWithAnError) {
  // Lô 1 is 10.4 high: 1,040,005 sweep positions at 0.00001, 540,001 of
  // them from the first (y = 3.5) to the set-back area's top (y = 8.9); Lô
  // hẹp (2.9) needs 290,005 and, with no set-back area, no row: it is laid
  // out.
  PlantingBuild b({"4326", "V1", "bed_width=0;row_spacing=0.00001"}, {1, 5});
  // The refusal concerns one parcel: it is logged as an error, the next parcel is laid out and the
  // build reaches its done item. Without beds each row has its own label, hence the same count of
  // 540001 for both.
  const std::vector<std::string> expected = {
      "log: Chuẩn bị dữ liệu để phân luống cho Lô 1",
      "log: Bắt đầu phân luống cho các đối tượng được chọn",
      "log: --- Bắt đầu phân luống cho: Lô 1 ---",
      "error: Lỗi phân luống cho Lô 1: khoảng cách hàng 1e-05 m quá nhỏ so với lô, cần khoảng 540001 đoạn hàng và "
      "540001 nhãn (tối đa 100000 đoạn hàng cho một lô, mỗi nhãn tính 4.5 đoạn). Bỏ qua lô này.",
      "log: --- Bắt đầu phân luống cho: Lô hẹp ---",
      "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_hẹp.txt",
      "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_hẹp.csv",
      "log: --- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: THONG_KE_SO_DO_V1_2024-05-01-101500.csv ---",
      "log: Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...",
      "log: Đã tích hợp xong KML cho 1 lô đất.",
      "log: Không tìm thấy file gốc để sao chép bản Hybrid.",
      "log: --- XUẤT KML THÀNH CÔNG: ZELK_3D_KML_Khu_đồi_Site_2024-05-01-101500.kml ---",
      std::string("done: ") + kFinal,
  };
  EXPECT_EQ(planting_items(b.run), expected);
  EXPECT_FALSE(fs::exists(b.file("BAO_CAO_PHAN_LUONG_Lô_1.txt")));
  EXPECT_FALSE(fs::exists(b.file(kBatchText)));  // one record only
}

// Beds of 300,001 rows at 20 m centres over Lô 1: 1,500,005 sweep lines, past
// the most, and a first row 5 km off, so no line reaches the parcel: the
// refusal names the sweep lines, not a count of 0 pieces.
TEST(PlantingRun, TooManySweepLinesAreNamedInTheRefusal) {
  PlantingBuild b({"4326", "V1", "bed_width=3;edge_margin=0;center_dist=20;row_spacing=0.00001;first_row_dist=5000"}, {1});
  const auto items = planting_items(b.run);
  ASSERT_GE(items.size(), 4u);
  // Five beds of 300,001 rows make the 1,500,005 lines, against a limit of 1,000,000. Three log
  // lines come first, so the refusal is item 3.
  EXPECT_EQ(items[3],
            "error: Lỗi phân luống cho Lô 1: khoảng cách tim luống 20.0 m và hàng cách hàng 1e-05 m (300001 hàng mỗi "
            "luống) quá nhỏ so với lô, cần khoảng 1500005 đường quét (tối đa 1000000 đường quét cho một lô). Bỏ qua "
            "lô này.");
}

TEST(PlantingRun, AReportThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  PlantingBuild b({"4326", "V1"}, {1, 2}, farm(), [](const fs::path& folder) {
    // A folder stands where the text report goes: it cannot be replaced.
    fs::create_directories(folder / base::path_from_utf8("BAO_CAO_PHAN_LUONG_Lô_1.txt") / "x");
  });
  const auto items = planting_items(b.run);
  ASSERT_GE(items.size(), 5u);
  // Only the start is compared, because the rest of the message can differ between systems.
  EXPECT_EQ(items[3].rfind("error: Lỗi xuất file TXT: ", 0), 0u) << items[3];
  // The CSV of the same parcel is still written: the two reports fail independently of each other.
  EXPECT_EQ(items[4], "log: Đã xuất CSV chi tiết: CHI_TIET_Lô_1.csv");
  EXPECT_EQ(items.back(), std::string("done: ") + kFinal);
  EXPECT_TRUE(fs::exists(b.file(kBatchText)));
  EXPECT_TRUE(fs::exists(b.dir / kDrawing3d));
  // No temporary file is left beside the reports.
  for (const std::string& f : folder_files(b.dir.path())) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

TEST(PlantingRun, ALongNameGivesReportsUnderANameCutToFitAFile) {
  std::string name;
  // "L" takes one byte and "ô" two, so 120 repeats make 360 bytes, more than the 255 that common
  // file systems allow for one name.
  for (int i = 0; i < 120; ++i) name += "Lô";  // 360 bytes
  std::vector<geo::KmlFeature> features = farm();
  features[1].name = name;
  PlantingBuild b({"4326", "V1"}, {1}, features);
  const auto items = planting_items(b.run);
  ASSERT_GE(items.size(), 5u);
  const std::string logged = "log: Đã xuất báo cáo: ";
  ASSERT_EQ(items[3].rfind(logged, 0), 0u) << items[3];
  // The name is taken from the log and then looked for on disk, which checks that the log gives
  // the shortened name and not the one first intended. The extension must survive the cut.
  const std::string file = items[3].substr(logged.size());
  EXPECT_LE(file.size(), 255u);
  EXPECT_TRUE(file.ends_with(".txt"));
  EXPECT_TRUE(fs::exists(b.file(file)));
  EXPECT_EQ(items[4].rfind("log: Đã xuất CSV chi tiết: CHI_TIET_LôLô", 0), 0u) << items[4];
  EXPECT_EQ(items.back(), std::string("done: ") + kFinal);
}

TEST(PlantingRun, AFolderCsvThatCannotBeMadeEndsTheBuild) {
  PlantingBuild b({"4326", "V1"}, {1, 2}, farm(),
                  [](const fs::path& folder) { std::ofstream(folder / "csv") << "not a folder"; });
  const auto items = planting_items(b.run);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3], "log: Đã xuất báo cáo: BAO_CAO_PHAN_LUONG_Lô_1.txt");
  EXPECT_EQ(items[4].rfind("error: Lỗi luồng phụ: ", 0), 0u) << items[4];  // the last item
  EXPECT_FALSE(fs::exists(b.dir / kDrawing3d));
}

TEST(PlantingRun, APointOrATwoVertexLineEndsTheBuild) {
  std::vector<geo::KmlFeature> features = farm();
  features.push_back(line("Hai đỉnh", {at(0, 70), at(5, 75)}));
  // The two-vertex line has index 6 and comes after a good parcel, so the test sees both the
  // failure and what was finished before it.
  PlantingBuild b({"4326", "V1"}, {1, 6}, features);
  const auto items = planting_items(b.run);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items.back(), "error: Lỗi luồng phụ: không tạo được đa giác lô từ 2 đỉnh");
  EXPECT_TRUE(fs::exists(b.file("BAO_CAO_PHAN_LUONG_Lô_1.txt")));  // the parcel before keeps its files
  EXPECT_FALSE(fs::exists(b.dir / kDrawing3d));
}

// A parcel whose ring crosses itself (a bow tie) is laid out over both of
// the triangles it encloses, as the plan measures it: its area in the
// report and in the table alike, rows in either lobe.
TEST(PlantingRun, ASelfCrossingParcelIsLaidOutInBothLobes) {
  std::vector<geo::KmlFeature> features = farm();
  // Lobes of 200 m2 each, left and right of the crossing at (20, 90).
  features.push_back(polygon("Nơ", in_degrees({{0, 80}, {40, 100}, {40, 80}, {0, 100}, {0, 80}})));
  PlantingBuild b({"4326", "V1", "<default>"}, {6}, features);
  EXPECT_TRUE(b.run.texts("error").empty()) << b.run.texts("error").front();
  const auto rows = b.run.table_rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5], (std::vector<std::string>{"6", "", "Nơ", "400.00 m2", ""}));
  const auto report = base::split(read(b.file("BAO_CAO_PHAN_LUONG_Nơ.txt")), "\r\n");
  EXPECT_NE(std::find(report.begin(), report.end(), " - Tổng diện tích lô: 400.00 m2 (0.040 ha)"), report.end())
      << read(b.file("BAO_CAO_PHAN_LUONG_Nơ.txt"));
  int left = 0, right = 0;
  for (const Json* e : b.on_layer("2D_PLANT_ROWS_Nơ")) {
    // A row counts for a lobe only if it lies wholly on that side of x = 20, so a row reaching
    // across the crossing point would count for neither.
    double lo = INFINITY, hi = -INFINITY;
    for (const Json& v : e->at("points")) {
      lo = std::min(lo, v.at(0).get<double>());
      hi = std::max(hi, v.at(0).get<double>());
    }
    left += hi < 20;
    right += lo > 20;
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

// A line of three vertices on one line makes a "parcel" without area: the
// build ends as for a point, with words a user can act on.
TEST(PlantingRun, VerticesEnclosingNoAreaEndTheBuildWithAClearError) {
  std::vector<geo::KmlFeature> features = farm();
  // Three vertices are enough to form a ring, so this gets past the check on their number that
  // stops a two-vertex line; it is the missing area that is refused.
  features.push_back(line("Thẳng hàng", {at(0, 70), at(5, 70), at(10, 70)}));
  PlantingBuild b({"4326", "V1"}, {1, 6}, features);
  const auto items = planting_items(b.run);
  ASSERT_GE(items.size(), 2u);
  // The parcel's own heading comes right before the error, so the message can be matched to the
  // parcel although it does not name it.
  EXPECT_EQ(items[items.size() - 2], "log: --- Bắt đầu phân luống cho: Thẳng hàng ---");
  EXPECT_EQ(items.back(),
            "error: Lỗi luồng phụ: ranh giới lô không bao diện tích nào: các đỉnh thẳng hàng hoặc trùng nhau");
  EXPECT_TRUE(fs::exists(b.file("BAO_CAO_PHAN_LUONG_Lô_1.txt")));
  EXPECT_FALSE(fs::exists(b.dir / kDrawing3d));
}

}  // namespace
}  // namespace rc::test
