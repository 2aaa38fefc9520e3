/*
 * Runs whole builds on small features and compares the 2D plan, read back from its DXF file as
 * JSON, and the statistics list with values worked out by hand. Each build gets scripted answers,
 * first the EPSG code and then the version prefix, and writes into a scratch folder of its own.
 * The cases of the Plan2d fixture share one finished build and must leave it unchanged, while the
 * Plan2dOwnRun cases build again with other answers or features. The CSV cases fill a context
 * directly without a build, and the last case calls the name-cleaning functions on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "design/local_frame.h"
#include "geo/proj.h"
#include "pipeline/build_context.h"
#include "pipeline/build_fixture.h"
#include "pipeline/names.h"
#include "pipeline/plan2d.h"
#include "vectortext/stroke_font.h"
#include "vectortext/vector_text.h"

namespace rc::test {
namespace {

// With the code 4326 the local frame is in degrees, shifted so that the
// point MOC_00 at (100, 0) is the origin: a feature drawn at (100 + x, y)
// lies at exactly (x, y) in the plan, so distances and areas are exact.
geo::XY at(double x, double y) { return {100.0 + x, y}; }

// The first corner is repeated at the end, so a rectangle has five points and its ring is already
// closed.
std::vector<geo::XY> rect(double x0, double y0, double w, double h) {
  return {at(x0, y0), at(x0 + w, y0), at(x0 + w, y0 + h), at(x0, y0 + h), at(x0, y0)};
}

// The order matters: the area list numbers its rows by it, and the block tests reach features by
// their index in the insert tree, such as 4 for "Lô hở", 6 for "Tuyến 2" and 8 for the second "Lô
// số 1". Insert new features at the end, or adjust those indices and the expected rows.
std::vector<geo::KmlFeature> plan_features() {
  return {
      point("MOC_00", at(0, 0)),
      polygon("Lô số 1", rect(10, 10, 20, 30), "Đất, trồng chè"),            // 600: m2 row
      polygon("Đồi lớn", rect(50, 0, 100, 200), "Dòng 1\nDòng 2"),            // 20000: ha row
      line("Tuyến 1", {at(0, 50), at(30, 54)}, "đường \"cũ\""),              // 5 ... length 30.27
      line("Lô hở", {at(0, 60), at(10, 60), at(10, 70), at(0, 70), at(0, 61.9)}),  // ends 1.9 apart
      line("Lô chéo", {at(20, 60), at(30, 70), at(30, 60), at(20, 70), at(20, 61.5)}),  // closes, crosses itself
      line("Tuyến 2", {at(40, 60), at(50, 60), at(50, 70), at(40, 70), at(40, 62)}),     // ends exactly 2.0 apart
      point("Giếng nước", at(5, 5)),
      polygon("Lô số 1", rect(0, -20, 1, 1)),                                 // same name again
  };
}

// One complete build and its plan. The constructor runs the build first and reads the file
// afterwards, so plan is filled only once the DXF has been saved. The folder lives as long as the
// object, which lets a test open the CSV later through dir.
struct PlanRun {
  ScratchDir dir;
  BuildRun run;
  Json plan;
  explicit PlanRun(std::vector<std::string> answers, std::vector<geo::KmlFeature> features = plan_features())
      : run(std::move(answers)) {
    run_build(run, params_for(std::move(features), dir.path(), {1}, "none"));
    // The plan's file name holds the mode, the site and the time stamp but not the prefix, so the
    // same path serves whatever prefix is answered. The CSV's name does change with the prefix.
    plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  }
};

// The plan of plan_features() answered "4326" and "V1", built and read back
// once for the suite; its cases only read it.
class Plan2d : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = std::make_unique<PlanRun>(std::vector<std::string>{"4326", "V1"}); }
  // Drops the build and its scratch folder when the suite ends, instead of leaving them until
  // static objects are destroyed.
  static void TearDownTestSuite() { shared_.reset(); }
  // If the shared build threw, the pointer is still null. The fatal check here makes each case
  // fail before its body runs, so r() never dereferences null.
  void SetUp() override { ASSERT_NE(shared_, nullptr); }
  static const PlanRun& r() { return *shared_; }

 private:
  static inline std::unique_ptr<PlanRun> shared_;
};

TEST_F(Plan2d, AreaListRowsFollowTheFileOrderWithTheirUnits) {
  // The two points take neither a row nor a number, so nine features give rows 1 to 7. "Tuyến 1"
  // measures sqrt(30² + 4²) = 30.27, written as 30.3, and "Tuyến 2" measures 10 + 10 + 10 + 8 =
  // 38. "Lô hở" is measured as if closed, 10 x 10 = 100, and its note gets a prefix that says so.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "", "Lô số 1", "600.00 m2", "Đất, trồng chè"},
      {"2", "", "Đồi lớn", "2.00 ha", "Dòng 1\nDòng 2"},
      {"3", "", "Tuyến 1", "30.3 m", "đường \"cũ\""},
      {"4", "", "Lô hở", "100.00 m2", "[Sửa lỗi hở] "},
      {"5", "", "Lô chéo", "50.00 m2", ""},  // two lobes of 25 m2 on the repaired polygon, not 0
      {"6", "", "Tuyến 2", "38.0 m", ""},
      {"7", "", "Lô số 1", "1.00 m2", ""},
  };
  EXPECT_EQ(r().run.table_rows(), expected);
  // Only the parcel whose ring crosses itself gets the warning.
  std::vector<std::string> warnings;
  // Collects by the start of the message, whatever the parcel, so a warning about a second parcel
  // would also fail the exact comparison below.
  for (const auto& [kind, text] : r().run.items) {
    if (text.rfind("Cảnh báo: ranh giới", 0) == 0) warnings.push_back(kind + ": " + text);
  }
  EXPECT_EQ(warnings, std::vector<std::string>{"log: Cảnh báo: ranh giới Lô chéo tự cắt, diện tích tính theo vùng đã sửa."});
}

// A self-crossing parcel drawn as a polygon: its area is that of the
// polygons its ring encloses, on the tag and in the row alike.
TEST(Plan2dOwnRun, SelfCrossingParcelCountsBothLobes) {
  ScratchDir dir;
  BuildRun run({"4326", "V1"});
  // A bow tie of two triangles of 2500 m2, and two 10 x 10 squares whose
  // ring meets itself at one corner.
  run_build(run, params_for({point("MOC_00", at(0, 0)),
                             polygon("Nơ", {at(0, 0), at(100, 100), at(100, 0), at(0, 100), at(0, 0)}),
                             polygon("Số 8", {at(200, 0), at(210, 0), at(210, 10), at(220, 10), at(220, 20),
                                              at(210, 20), at(210, 10), at(200, 10), at(200, 0)})},
                            dir.path(), {1}, "none"));
  // Each triangle of the bow tie has a base of 100 and a height of 50, so 2500 each; taken with
  // their signs along the ring they would cancel to 0. In "Số 8" both squares run the same way
  // round and add up to 200 either way, but the ring touches itself at (210, 10) and is warned
  // about too.
  EXPECT_EQ(run.table_rows(), (std::vector<std::vector<std::string>>{{"1", "", "Nơ", "5000.00 m2", ""},
                                                                     {"2", "", "Số 8", "200.00 m2", ""}}));
  EXPECT_TRUE(run.logged("Cảnh báo: ranh giới Nơ tự cắt, diện tích tính theo vùng đã sửa."));
  EXPECT_TRUE(run.logged("Cảnh báo: ranh giới Số 8 tự cắt, diện tích tính theo vùng đã sửa."));
  const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  EXPECT_NE(find_block(plan, "TAG_NO_V1_AREA"), nullptr);
}

// The tag of a parcel whose ring crosses itself stands at the centroid of
// the polygons the plan measures. The raw ring counts its lobes against each
// other: for a bow tie drawn nearly balanced its centroid lies thousands of
// degrees off (PROJ cannot take it, and the tag was lost), for one drawn
// lopsided it lies beside the parcel.
TEST(Plan2dOwnRun, SelfCrossingParcelsTagStandsAtTheCentroidOfItsLobes) {
  // In the lopsided case the diagonals cross at (37.5, 37.5). The left lobe is 60 x 37.5 / 2 =
  // 1125 and the right one 100 x 62.5 / 2 = 3125, together 4250. With the lobes counted against
  // each other, the centroid's x would be (3125 x 79.17 - 1125 x 12.5) / 2000 = 116.7, past the
  // parcel's right edge at 100.
  const struct {
    const char* name;
    const char* epsg;
    std::vector<geo::XY> ring;
    geo::XY centre;  // in the plan
    double tolerance;
    const char* area;
  } cases[] = {
      // Both lobes about 2,900 m2, the last vertex a ten-billionth of a
      // degree off the balance; the crossing is the centroid, at
      // (105.8005, 21.0005), about (51.97, 55.33) m from MOC_00.
      {"nearly balanced",
       "3405",
       {{105.8, 21.0}, {105.801, 21.001}, {105.801, 21.0}, {105.8, 21.0010000001}, {105.8, 21.0}},
       {0, 0},
       0.01,
       "5751.96 m2"},
      // Lobes of 1,125 and 3,125 square units: centroid at
      // ((1125 x 12.5 + 3125 x 237.5 / 3) / 4250, (1125 x 32.5 + 3125 x 137.5 / 3) / 4250).
      {"lopsided",
       "4326",
       {at(0, 0), at(100, 100), at(100, 0), at(0, 60), at(0, 0)},
       {(1125 * 12.5 + 3125 * 237.5 / 3) / 4250, (1125 * 32.5 + 3125 * 137.5 / 3) / 4250},
       1e-9,
       "4250.00 m2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    BuildRun run({c.epsg, "V1"});
    // MOC_00 is placed on the ring's first vertex, which makes that vertex the origin of the plan;
    // the expected centres are measured from it.
    const geo::XY moc = c.ring.front();
    run_build(run, params_for({point("MOC_00", moc), polygon("Nơ", c.ring)}, dir.path(), {1}, "none"));
    // The streamed text is evaluated only when the check fails, and then the list has an entry, so
    // front() is not called on an empty list.
    EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();
    EXPECT_TRUE(run.logged("Đã lồng TAG tên lô vào block tổng cho Nơ"));
    EXPECT_EQ(run.table_rows(), (std::vector<std::vector<std::string>>{{"1", "", "Nơ", c.area, ""}}));

    geo::XY centre = c.centre;
    // In the metric case the expected centre is not a constant from the table: the crossing point
    // is projected here through a frame with the same code and the same anchor as the build.
    // Another anchor would shift the result by the distance between the two.
    if (std::string(c.epsg) != "4326") {
      geo::ProjContext pc;
      design::LocalFrame frame(pc, c.epsg);
      frame.set_anchor(moc.x, moc.y);
      centre = frame.tr(105.8005, 21.0005);
    }
    const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
    const Json* feat = find_block(plan, "FEATURE_NO_V1");
    ASSERT_NE(feat, nullptr);
    const Json* tag = nullptr;
    // The tag is looked up by name among the inserts of the feature's block, so the test does not
    // depend on its place there. The pointer stays null if the tag is missing, which the assertion
    // after the loop reports.
    for (const auto& e : feat->at("entities")) {
      if (e.at("type").get<std::string>() == "INSERT" && e.at("name").get<std::string>() == "TAG_NO_V1") tag = &e;
    }
    ASSERT_NE(tag, nullptr) << "no tag";
    EXPECT_NEAR(tag->at("insert").at(0).get<double>(), centre.x, c.tolerance);
    EXPECT_NEAR(tag->at("insert").at(1).get<double>(), centre.y, c.tolerance);
  }
}

TEST_F(Plan2d, LayersCarryTheirColoursLinetypesAndWeights) {
  struct LayerCase {
    const char* name;
    int color;
    const char* linetype;
    int lineweight;
  };
  // DXF lineweights are hundredths of a millimetre, so 35 means 0.35 mm, and -3 means the default
  // weight. The point MOC_00 has an outline layer just like the parcels.
  const LayerCase cases[] = {
      {"V1_LO_SO_1_RANH", 7, "DASHED", 35}, {"V1_MOC_00_RANH", 7, "DASHED", 35},
      {"V1_DOI_LON_RANH", 7, "DASHED", 35}, {"2D-V1_BANGTEN", 2, "Continuous", -3},
      {"V1_DIEM_MARKER", 1, "Continuous", -3}, {"2D_COMPASS_BASE", 7, "Continuous", -3},
  };
  for (const auto& c : cases) {
    const Json* l = find_layer(r().plan, c.name);
    ASSERT_NE(l, nullptr) << c.name;
    EXPECT_EQ(l->at("color").get<int>(), c.color) << c.name;
    EXPECT_EQ(l->at("linetype").get<std::string>(), c.linetype) << c.name;
    EXPECT_EQ(l->at("lineweight").get<int>(), c.lineweight) << c.name;
  }
}

TEST_F(Plan2d, EveryFeatureIsOneInsertOfItsOwnBlockWithTagsNestedInside) {
  std::vector<std::string> inserted;
  for (const auto& node : r().plan.at("insert_tree")) inserted.push_back(node.at("name").get<std::string>());
  // Points are inserted as feature blocks too, and the compass comes last, so the first nine
  // entries match plan_features() index by index.
  EXPECT_EQ(inserted, (std::vector<std::string>{"FEATURE_MOC_00_V1", "FEATURE_LO_SO_1_V1", "FEATURE_DOI_LON_V1",
                                                "FEATURE_TUYEN_1_V1", "FEATURE_LO_HO_V1", "FEATURE_LO_CHEO_V1",
                                                "FEATURE_TUYEN_2_V1", "FEATURE_GIENG_NUOC_V1",
                                                "FEATURE_LO_SO_1_V1_1", "COMPASS_BASE_2024-05-01-101500"}));
  // The second parcel of the same name gets the next free names all the way down.
  const Json& second = r().plan.at("insert_tree").at(8);
  ASSERT_EQ(second.at("children").size(), 1u);
  EXPECT_EQ(second.at("children").at(0).at("name").get<std::string>(), "TAG_LO_SO_1_V1_1");
  EXPECT_EQ(second.at("children").at(0).at("layer").get<std::string>(), "2D-V1_BANGTEN");
  std::vector<std::string> subs;
  for (const auto& c : second.at("children").at(0).at("children")) subs.push_back(c.at("name").get<std::string>());
  // The suffix _1 stands before the part's name: the free name is found for the tag first, and its
  // three parts are named after it.
  EXPECT_EQ(subs, (std::vector<std::string>{"TAG_LO_SO_1_V1_1_GEOM", "TAG_LO_SO_1_V1_1_NAME",
                                            "TAG_LO_SO_1_V1_1_AREA"}));
  // The nearly closed line got a tag; the line closed exactly 2.0 apart did not.
  EXPECT_EQ(r().plan.at("insert_tree").at(4).at("children").size(), 1u);
  EXPECT_EQ(r().plan.at("insert_tree").at(6).at("children").size(), 0u);
}

TEST_F(Plan2d, OutlinesAreClosedForParcelsOnlyAndPointsGetOneVertex) {
  struct OutlineCase {
    const char* block;
    bool closed;
    size_t vertices;
  };
  // A parcel drawn as a polygon keeps its repeated first vertex as well as the closed flag, hence
  // 5 vertices for a rectangle. "Lô hở" counts as a parcel in the list and has a tag, but its
  // outline is drawn open with the vertices it was given.
  const OutlineCase cases[] = {
      {"FEATURE_LO_SO_1_V1", true, 5}, {"FEATURE_LO_HO_V1", false, 5}, {"FEATURE_TUYEN_1_V1", false, 2},
      {"FEATURE_GIENG_NUOC_V1", false, 1},
  };
  for (const auto& c : cases) {
    const Json* b = find_block(r().plan, c.block);
    ASSERT_NE(b, nullptr) << c.block;
    // The outline is the first entity of a feature's block; the tag or the marker follows at index
    // 1, where other cases look for it.
    const Json& outline = b->at("entities").at(0);
    EXPECT_EQ(outline.at("type").get<std::string>(), "LWPOLYLINE") << c.block;
    EXPECT_EQ(outline.at("closed").get<bool>(), c.closed) << c.block;
    EXPECT_EQ(outline.at("points").size(), c.vertices) << c.block;
  }
  const Json* lo = find_block(r().plan, "FEATURE_LO_SO_1_V1");
  EXPECT_EQ(lo->at("entities").at(0).at("points").at(0).at(0).get<double>(), 10.0);
  EXPECT_EQ(lo->at("entities").at(0).at("points").at(0).at(1).get<double>(), 10.0);
}

TEST_F(Plan2d, TagRadiusAndTextsFollowTheArea) {
  struct TagCase {
    const char* block;
    double area;
    double cx, cy;
  };
  const TagCase cases[] = {
      {"TAG_LO_SO_1_V1", 600.0, 20.0, 25.0},
      {"TAG_DOI_LON_V1", 20000.0, 100.0, 100.0},
      {"TAG_LO_SO_1_V1_1", 1.0, 0.5, -19.5},
  };
  for (const auto& c : cases) {
    // The radius grows with the square root of the area but has a floor. For 600 the root over 10
    // is 2.45, so 3.5 applies and the radius is 4.2; a parcel of 1 also gets 4.2. For 20000 it is
    // 14.14 x 1.2 = 16.97.
    const double radius = std::max(3.5, std::sqrt(c.area) / 10.0) * 1.2;
    const Json* geom = find_block(r().plan, std::string(c.block) + "_GEOM");
    ASSERT_NE(geom, nullptr) << c.block;
    const Json& arc = geom->at("entities").at(0);
    EXPECT_EQ(arc.at("type").get<std::string>(), "ARC");
    EXPECT_NEAR(arc.at("radius").get<double>(), radius, kDrawnTolerance) << c.block;
    // From 5 to 355 degrees the circle stays open by 10 degrees around the positive x axis.
    EXPECT_EQ(arc.at("start_angle").get<double>(), 5.0);
    EXPECT_EQ(arc.at("end_angle").get<double>(), 355.0);
    EXPECT_EQ(arc.at("color").get<int>(), 2);
    const Json& divider = geom->at("entities").at(1);
    // The tag's parts are drawn around the block's own origin, so the divider is symmetric about
    // 0; the parcel's position comes in only with the insert.
    EXPECT_NEAR(divider.at("start").at(0).get<double>(), -0.7 * radius, kDrawnTolerance);
    EXPECT_NEAR(divider.at("end").at(0).get<double>(), 0.7 * radius, kDrawnTolerance);
  }
  // The tag block sits at the parcel's centroid, 0.1 above the plan.
  const Json* feat = find_block(r().plan, "FEATURE_LO_SO_1_V1");
  const Json& tag_insert = feat->at("entities").at(1);
  EXPECT_EQ(tag_insert.at("name").get<std::string>(), "TAG_LO_SO_1_V1");
  EXPECT_NEAR(tag_insert.at("insert").at(0).get<double>(), 20.0, 1e-9);
  EXPECT_NEAR(tag_insert.at("insert").at(1).get<double>(), 25.0, 1e-9);
  EXPECT_EQ(tag_insert.at("insert").at(2).get<double>(), 0.1);
  // The name text starts 0.3 x len(name) x t_h to the left: "Lô số 1" has 7 characters.
  const double t_h = 0.35 * 3.5 * 1.2;
  const Json* name = find_block(r().plan, "TAG_LO_SO_1_V1_NAME");
  ASSERT_NE(name, nullptr);
  // Starts far to the right, so a name block without any points leaves the value at 1e9 and fails
  // the last check.
  double min_x = 1e9;
  for (const auto& e : name->at("entities")) {
    EXPECT_EQ(e.at("layer").get<std::string>(), "2D-V1_BANGTEN");
    for (const auto& p : e.at("points")) min_x = std::min(min_x, p.at(0).get<double>());
  }
  // With t_h = 1.47 the text starts at -0.3 x 7 x 1.47 = -3.09. The count must be of characters:
  // "Lô số 1" takes 10 bytes in UTF-8, which would put the start at -4.41, far outside the
  // tolerance.
  EXPECT_NEAR(min_x, -0.3 * 7 * t_h, 0.05 * t_h);
}

// The polylines a block holds, as (x, y) lists in drawing order.
std::vector<std::vector<geo::XY>> block_polylines(const Json& plan, const std::string& name) {
  std::vector<std::vector<geo::XY>> out;
  const Json* b = find_block(plan, name);
  // A missing block gives an empty list, so the callers' check of the number of polylines fails
  // instead of a null pointer being read.
  if (!b) return out;
  for (const auto& e : b->at("entities")) {
    if (e.at("type").get<std::string>() != "LWPOLYLINE") continue;
    out.emplace_back();
    for (const auto& p : e.at("points")) out.back().push_back({p.at(0).get<double>(), p.at(1).get<double>()});
  }
  return out;
}

TEST_F(Plan2d, TagTextsAreTheCleanNameAndTheAreaInTheStrokeFont) {
  // The expected strokes come from the same font and layout function that the test links against,
  // so what is checked is the text, its starting point and its height, not the shape of the
  // letters.
  const vectortext::StrokeFont font = vectortext::build_stroke_font();
  struct TextCase {
    const char* block;
    const char* text;
    double x_chars;  // the text starts 0.3 x this many character heights to the left
    double y, height;
  };
  const double t_h = 0.35 * (3.5 * 1.2);  // small parcels: the least radius
  const double t_big = 0.35 * (std::sqrt(20000.0) / 10.0 * 1.2);
  // The tag writes square metres with one decimal, "600.0 M2", where the list has two, "600.00
  // m2"; hectares have two decimals in both. Names are drawn in their cleaned form.
  const TextCase cases[] = {
      {"TAG_LO_SO_1_V1_NAME", "LO_SO_1", 7, 0.3 * t_h, t_h},  // len("Lô số 1") = 7 characters
      {"TAG_LO_SO_1_V1_AREA", "600.0 M2", 8, -1.3 * t_h, 0.8 * t_h},
      {"TAG_DOI_LON_V1_AREA", "2.00 HA", 7, -1.3 * t_big, 0.8 * t_big},
      {"TAG_LO_SO_1_V1_1_AREA", "1.0 M2", 6, -1.3 * t_h, 0.8 * t_h},
  };
  for (const auto& c : cases) {
    // The offset to the left is counted in heights of the name text even for the area line, which
    // is drawn at 0.8 of that height. Dividing by 0.8 recovers it: "600.0 M2" starts at -0.3 x 8 x
    // 1.47 = -3.53.
    const double t_line = std::string(c.block).find("_AREA") != std::string::npos ? c.height / 0.8 : c.height;
    const auto expected =
        vectortext::layout_vector_text(font, c.text, {-0.3 * c.x_chars * t_line, c.y, 0}, c.height);
    const auto drawn = block_polylines(r().plan, c.block);
    // The sizes are checked with ASSERT here and inside the loop because the expected lists are
    // indexed by the drawn ones.
    ASSERT_EQ(drawn.size(), expected.size()) << c.block;
    for (size_t i = 0; i < drawn.size(); ++i) {
      ASSERT_EQ(drawn[i].size(), expected[i].size()) << c.block << " polyline " << i;
      for (size_t k = 0; k < drawn[i].size(); ++k) {
        EXPECT_NEAR(drawn[i][k].x, expected[i][k].x, kDrawnTolerance) << c.block;
        EXPECT_NEAR(drawn[i][k].y, expected[i][k].y, kDrawnTolerance) << c.block;
      }
    }
  }
}

TEST_F(Plan2d, PointMarkerHasItsSymbolAndName) {
  const Json* m = find_block(r().plan, "MARKER_GIENG_NUOC");
  ASSERT_NE(m, nullptr);
  // The order in the marker's block is fixed: the arc, the horizontal line, the vertical line,
  // then the strokes of the name from index 3 on.
  const Json& arc = m->at("entities").at(0);
  EXPECT_EQ(arc.at("type").get<std::string>(), "ARC");
  EXPECT_EQ(arc.at("radius").get<double>(), 2.0);
  EXPECT_EQ(arc.at("start_angle").get<double>(), 10.0);
  EXPECT_EQ(arc.at("end_angle").get<double>(), 350.0);
  EXPECT_EQ(arc.at("color").get<int>(), 1);
  // Entities on layer 0 inside a block take on the layer of the insert in DXF, here
  // V1_DIEM_MARKER. The arc's colour is set on the entity itself and does not depend on that.
  EXPECT_EQ(arc.at("layer").get<std::string>(), "0");
  EXPECT_EQ(m->at("entities").at(1).at("start").at(0).get<double>(), -1.2);
  EXPECT_EQ(m->at("entities").at(2).at("end").at(1).get<double>(), 1.2);
  EXPECT_GT(m->at("entities").size(), 3u);  // the name's strokes
  EXPECT_EQ(m->at("entities").at(3).at("layer").get<std::string>(), "V1_DIEM_MARKER");
  const Json* feat = find_block(r().plan, "FEATURE_GIENG_NUOC_V1");
  const Json& ins = feat->at("entities").at(1);
  // The marker's block carries no prefix in its name, unlike the feature's block around it.
  EXPECT_EQ(ins.at("name").get<std::string>(), "MARKER_GIENG_NUOC");
  EXPECT_EQ(ins.at("layer").get<std::string>(), "V1_DIEM_MARKER");
  EXPECT_EQ(ins.at("insert").at(0).get<double>(), 5.0);
  EXPECT_EQ(ins.at("insert").at(1).get<double>(), 5.0);
}

TEST_F(Plan2d, CompassSitsAtTheLowerLeftCornerOfTheDrawnFeatures) {
  // The compass is the last entity added to model space, after all the features.
  const Json& last = r().plan.at("modelspace").at(r().plan.at("modelspace").size() - 1);
  EXPECT_EQ(last.at("name").get<std::string>(), "COMPASS_BASE_2024-05-01-101500");
  EXPECT_EQ(last.at("layer").get<std::string>(), "2D_COMPASS_BASE");
  EXPECT_EQ(last.at("insert").at(0).get<double>(), 0.0);
  // The corner is that of the box around the drawn features: x = 0 comes from MOC_00 and the lines
  // starting there, y = -20 from the bottom of the second "Lô số 1".
  EXPECT_EQ(last.at("insert").at(1).get<double>(), -20.0);
  const Json* c = find_block(r().plan, "COMPASS_BASE_2024-05-01-101500");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->at("entities").at(0).at("type").get<std::string>(), "CIRCLE");
  EXPECT_EQ(c->at("entities").at(0).at("radius").get<double>(), 10.0);
  for (const auto& e : c->at("entities")) EXPECT_EQ(e.at("layer").get<std::string>(), "2D_COMPASS_BASE");
}

// Runs of their own: other answers, other features.

// A hectare is the boundary of both units: exactly 10,000 m2 is written in
// hectares, in the area list and in the tag, and 9,999 m2 still in square
// metres.
TEST(Plan2dOwnRun, ExactlyOneHectareIsWrittenInHectares) {
  ScratchDir dir;
  BuildRun run({"4326", "V1"});
  run_build(run, params_for({point("MOC_00", at(0, 0)), polygon("Một ha", rect(10, 10, 100, 100)),
                             polygon("Gần một ha", rect(200, 10, 99, 101))},
                            dir.path(), {1}, "none"));
  // The second parcel is 99 x 101 = 9999, one square metre under the limit, so the two rows
  // together pin down on which side exactly 10,000 falls.
  EXPECT_EQ(run.table_rows(), (std::vector<std::vector<std::string>>{{"1", "", "Một ha", "1.00 ha", ""},
                                                                     {"2", "", "Gần một ha", "9999.00 m2", ""}}));
  const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  const vectortext::StrokeFont font = vectortext::build_stroke_font();
  struct TagCase {
    const char* block;
    double area;
    std::string text;
  };
  const TagCase cases[] = {{"TAG_MOT_HA_V1_AREA", 10000.0, "1.00 HA"}, {"TAG_GAN_MOT_HA_V1_AREA", 9999.0, "9999.0 M2"}};
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.block);
    // Both areas are above the floor of the radius: for 10,000 it is 100 / 10 x 1.2 = 12, which
    // gives a text height of 4.2.
    const double t_h = 0.35 * std::max(3.5, std::sqrt(c.area) / 10.0) * 1.2;
    // Counting bytes is enough here, since these texts are plain ASCII.
    const double len = static_cast<double>(c.text.size());
    const auto expected = vectortext::layout_vector_text(font, c.text, {-0.3 * len * t_h, -1.3 * t_h, 0}, 0.8 * t_h);
    const auto drawn = block_polylines(plan, c.block);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      ASSERT_EQ(drawn[i].size(), expected[i].size()) << "polyline " << i;
      for (size_t k = 0; k < drawn[i].size(); ++k) {
        EXPECT_NEAR(drawn[i][k].x, expected[i][k].x, kDrawnTolerance);
        EXPECT_NEAR(drawn[i][k].y, expected[i][k].y, kDrawnTolerance);
      }
    }
  }
  // Both rows stand in the CSV's group of parcels.
  const std::string csv = base::read_file(dir / "THONG_KE_SO_DO_V1_2024-05-01-101500.csv");
  // The search text runs from the heading through both rows without a gap, so it also proves their
  // order, their numbers and that nothing stands between them. Headings end with a line feed, rows
  // with carriage return and line feed.
  EXPECT_NE(csv.find("THỐNG KÊ DIỆN TÍCH LÔ ĐẤT ---\n1,,Một ha,1.00 ha,\r\n2,,Gần một ha,9999.00 m2,\r\n"),
            std::string::npos)
      << csv;
}

TEST(Plan2dOwnRun, PrefixCancelledGivesVx) {
  // Cancelling the prefix question does not stop the build. The default keeps its lower-case x in
  // the tag's name but becomes VX in layer and file names.
  PlanRun r({"4326", "<cancel>"});
  EXPECT_TRUE(r.run.logged("Người dùng không nhập tiền tố, sử dụng tiền tố mặc định: Vx"));
  EXPECT_NE(find_layer(r.plan, "VX_LO_SO_1_RANH"), nullptr);
  EXPECT_NE(find_layer(r.plan, "2D-VX_BANGTEN"), nullptr);
  EXPECT_NE(find_block(r.plan, "TAG_LO_SO_1_Vx"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(r.dir / "THONG_KE_SO_DO_VX_2024-05-01-101500.csv"));
}

TEST(Plan2dOwnRun, TypedPrefixStaysInTagsAndCsv) {
  PlanRun r({"4326", "Bản 2"});
  EXPECT_TRUE(r.run.logged("Tiền tố phiên bản: Bản 2"));
  EXPECT_NE(find_layer(r.plan, "BAN_2_LO_SO_1_RANH"), nullptr);
  // Two forms of the prefix are in use: the cleaned BAN_2 for layers, feature blocks and file
  // names, and the typed "Bản 2" for tag names and the heading inside the CSV.
  EXPECT_NE(find_block(r.plan, "FEATURE_LO_SO_1_BAN_2"), nullptr);
  EXPECT_NE(find_block(r.plan, "TAG_LO_SO_1_Bản 2"), nullptr);
  const std::string csv = base::read_file(r.dir / "THONG_KE_SO_DO_BAN_2_2024-05-01-101500.csv");
  EXPECT_NE(csv.find("--- PHIÊN BẢN: Bản 2 ---\n"), std::string::npos);
  EXPECT_TRUE(r.run.logged("Vẽ 2D xong layer BAN_2"));
}

TEST(Plan2dOwnRun, PrefixWithCharactersDxfForbidsKeepsEveryTag) {
  PlanRun r({"4326", "V1/2\\3"});
  EXPECT_TRUE(r.run.texts("error").empty()) << r.run.texts("error").front();
  // A slash or a backslash is not allowed in a DXF block name, so in the tag's name each becomes
  // an underscore. The CSV heading is plain text and keeps the prefix as it was typed.
  EXPECT_NE(find_block(r.plan, "TAG_LO_SO_1_V1_2_3"), nullptr);
  EXPECT_NE(find_layer(r.plan, "V1_2_3_LO_SO_1_RANH"), nullptr);
  const std::string csv = base::read_file(r.dir / "THONG_KE_SO_DO_V1_2_3_2024-05-01-101500.csv");
  EXPECT_NE(csv.find("--- PHIÊN BẢN: V1/2\\3 ---\n"), std::string::npos);
}

TEST(Plan2dOwnRun, OnlyPointsListNothingAndWriteNoCsv) {
  ScratchDir dir;
  BuildRun run({"4326", "V1"});
  run_build(run, params_for({point("A", at(0, 0)), point("B", at(-3, 4))}, dir.path(), {0}, "none"));
  EXPECT_TRUE(run.table_rows().empty());
  // With no parcel and no line there are no rows, and then no file is written at all, not even one
  // with headings only.
  EXPECT_FALSE(std::filesystem::exists(dir / "THONG_KE_SO_DO_V1_2024-05-01-101500.csv"));
  const Json plan = read_back(dir / "2D_Result_none_Khu_đồi_Site_2024-05-01-101500_.dxf");
  const Json& compass = plan.at("modelspace").at(plan.at("modelspace").size() - 1);
  // B, the left-most point, is the origin; A lies at (3, -4) from it.
  EXPECT_EQ(compass.at("insert").at(0).get<double>(), 0.0);
  // The corner combines the least x, from B at (0, 0), with the least y, from A at (3, -4), so the
  // compass stands at neither point.
  EXPECT_EQ(compass.at("insert").at(1).get<double>(), -4.0);
}

// A line that runs out and back to its start ends where it began but
// encloses nothing: it stays a line, with its length in the list and one
// warning that says why, where the plan used to fail on GEOS's "Ring has
// fewer than 4 points" (two vertices and the start again) or list a parcel
// of 0 m2. A nearly closed line that encloses area stays a parcel.
TEST(Plan2dOwnRun, ALineThatRunsOutAndBackStaysALine) {
  struct Case {
    const char* name;
    std::vector<geo::XY> vertices;
    std::string value;  // its row's value
    bool warned;
  };
  // Out and back over a 30-40-50 triangle's long side is 2 x 50 = 100, and the doubled last vertex
  // adds nothing. The third line is 30 + 40 + 40 + 30 = 140. "Gần kín" ends 1 unit from its start
  // and encloses (1200 + 30) / 2 = 615.
  const Case cases[] = {
      {"Đi về", {at(0, 0), at(30, 40), at(0, 0)}, "100.0 m", true},
      {"Đi về hai lần", {at(0, 0), at(30, 40), at(0, 0), at(0, 0)}, "100.0 m", true},
      {"Đi qua lại", {at(0, 0), at(30, 0), at(30, 40), at(30, 0), at(0, 0)}, "140.0 m", true},
      {"Gần kín", {at(0, 0), at(30, 0), at(30, 40), at(0, 1)}, "615.00 m2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    BuildRun run({"4326", "V1"});
    run_build(run, params_for({point("MOC_00", at(0, 0)), line(c.name, c.vertices)}, dir.path(), {1}, "none"));
    // Fatal, because the next line reads the first row without a check of its own.
    ASSERT_EQ(run.table_rows().size(), 1u);
    EXPECT_EQ(run.table_rows()[0][3], c.value);
    EXPECT_TRUE(run.texts("error").empty()) << run.texts("error").front();
    // Compares the log with the flag in both directions: the warning must be there for the three
    // lines and must be absent for the parcel.
    EXPECT_EQ(run.logged(std::string("Cảnh báo: ") + c.name +
                         " quay về điểm đầu nhưng không bao diện tích nào (đi ra rồi quay lại trên cùng một đường), nên "
                         "được tính là đường, không phải lô."),
              c.warned);
    EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---"}));
  }
}

TEST(StatisticsCsv, GroupsParcelsThenLinesWithExactBytes) {
  ScratchDir dir;
  pipeline::ScriptedBuildUi ui;
  pipeline::BuildParams p;
  p.kml_path = "/data/Khu A.kml";
  p.output_folder = dir.path().string();
  p.timemask = "2024-05-01-101500";
  pipeline::BuildContext ctx(std::move(p), ui);
  // Without a build nobody answers the prefix question, so both forms are set by hand: v_name goes
  // into the heading, safe_v_name into the file name.
  ctx.v_name = "Bản 2";
  ctx.safe_v_name = "BAN_2";
  // The line is put first with number 1 on purpose. In the CSV it moves to the second group and
  // gets number 3, since rows are numbered again in the order they are written.
  ctx.areareport_data = {
      {1, "", "Tuyến, chính", "120.5 m", ""},
      {2, "", "Lô A", "2.00 ha", "ghi \"chú\""},
      {3, "", "Lô B", "250.00 m2", "dòng 1\ndòng 2"},
  };
  // The text starts with a UTF-8 byte order mark. Fields with a comma, a quote or a line break are
  // put in quotes and inner quotes are doubled, while a line break inside a note stays a single
  // line feed.
  const std::string expected =
      "\xEF\xBB\xBF"
      "--- BÁO CÁO THÔNG SỐ KỸ THUẬT DỰ ÁN ---\n"
      "--- TÊN SƠ ĐỒ: Khu A ---\n"
      "--- PHIÊN BẢN: Bản 2 ---\n"
      "Ngày thực hiện: 01/05/2024 10:15:00\n\n"
      "STT,MÃ,TÊN ĐỐI TƯỢNG,DIỆN TÍCH - ĐỘ DÀI,NOTE\r\n"
      "\n--- NHÓM 1: THỐNG KÊ DIỆN TÍCH LÔ ĐẤT ---\n"
      "1,,Lô A,2.00 ha,\"ghi \"\"chú\"\"\"\r\n"
      "2,,Lô B,250.00 m2,\"dòng 1\ndòng 2\"\r\n"
      "\n--- NHÓM 2: THỐNG KÊ CHIỀU DÀI TUYẾN ---\n"
      "3,,\"Tuyến, chính\",120.5 m,\r\n";
  // The time of the report is passed in as text, which makes the whole output repeatable byte for
  // byte.
  EXPECT_EQ(pipeline::statistics_csv_text(ctx, "01/05/2024 10:15:00"), expected);
  EXPECT_EQ(pipeline::statistics_csv_name(ctx), "THONG_KE_SO_DO_BAN_2_2024-05-01-101500.csv");

  // The ending .kml is taken off the title only in lower case; "Khu A.KML" keeps its ending.
  ctx.p.kml_path = "/data/Khu A.KML";
  // Leaves just the line. The heading of the empty first group is then left out, the second keeps
  // its name "NHÓM 2", and the numbers start at 1.
  ctx.areareport_data.erase(ctx.areareport_data.begin() + 1, ctx.areareport_data.end());
  const std::string only_lines = pipeline::statistics_csv_text(ctx, "x");
  EXPECT_NE(only_lines.find("--- TÊN SƠ ĐỒ: Khu A.KML ---\n"), std::string::npos);
  EXPECT_EQ(only_lines.find("NHÓM 1"), std::string::npos);
  EXPECT_NE(only_lines.find("\n--- NHÓM 2: THỐNG KÊ CHIỀU DÀI TUYẾN ---\n1,,\"Tuyến, chính\",120.5 m,\r\n"),
            std::string::npos);

  // Writes into the scratch folder set as output_folder above; the message it logs must be the
  // last one.
  pipeline::write_statistics_csv(ctx);
  EXPECT_TRUE(ui.log_items().back().second == "--- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: THONG_KE_SO_DO_BAN_2_2024-05-01-101500.csv ---");
}

TEST(StatisticsCsv, NamesAndNotesThatASpreadsheetWouldRunAreWrittenAsText) {
  pipeline::ScriptedBuildUi ui;
  pipeline::BuildParams p;
  p.kml_path = "/data/=Khu.kml";
  pipeline::BuildContext ctx(std::move(p), ui);
  ctx.v_name = "V1";
  // A name or note that begins with =, +, - or @ gets an apostrophe in front, so a spreadsheet
  // shows it as text. An ordinary note such as "- ghi chú" is treated the same way, while "Lô =C"
  // is left alone because its sign is not the first character.
  ctx.areareport_data = {
      {1, "", "=HYPERLINK(\"http://x\",\"Lô\")", "2.00 ha", "+1"},
      {2, "", "-Lô B", "250.00 m2", "@SUM(A1)"},
      {3, "", "Lô =C", "12.0 m", "- ghi chú"},
  };
  const std::string csv = pipeline::statistics_csv_text(ctx, "t");
  // The apostrophe stands inside the quotes: it is put before the name first, and the result is
  // quoted as a CSV field afterwards.
  EXPECT_NE(csv.find("\n1,,\"'=HYPERLINK(\"\"http://x\"\",\"\"Lô\"\")\",2.00 ha,'+1\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n2,,'-Lô B,250.00 m2,'@SUM(A1)\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n3,,Lô =C,12.0 m,'- ghi chú\r\n"), std::string::npos) << csv;
}

struct NameCase {
  const char* in;
  const char* out;
};

TEST(Names, PlanCleanNamesAndPrefixes) {
  // Accents are removed, letters become capitals, and each other character turns into one
  // underscore, except the hyphen, which stays. The space and the bracket in "A-2 (mới)" therefore
  // give two underscores in a row, and a character without a base letter gives one, not one for
  // each byte.
  const NameCase clean[] = {
      {"Lô số 1", "LO_SO_1"}, {"", ""}, {"Đồi A-2 (mới)", "DOI_A-2__MOI_"}, {"a/b\\c", "A_B_C"},
      {"Ñandú", "NANDU"},     {"中", "_"},
  };
  for (const auto& c : clean) EXPECT_EQ(pipeline::plan_clean_name(c.in), c.out) << c.in;

  // Each character that is replaced gives its own underscore, including the backslash, the
  // backtick and the tab. A prefix that is already clean comes back unchanged.
  const NameCase prefix[] = {
      {"Bản 2", "BAN_2"}, {"V1", "V1"}, {"a<b>c/d\"e:f;g?h*i|j=k,l m", "A_B_C_D_E_F_G_H_I_J_K_L_M"},
      {"V1\\2`3", "V1_2_3"}, {"tab\there", "TAB_HERE"},
  };
  for (const auto& c : prefix) EXPECT_EQ(pipeline::safe_prefix(c.in), c.out) << c.in;

  // This cleaning keeps case and accented letters, trims the ends, turns each inner space into an
  // underscore and drops punctuation and tabs. Different names can end up equal, as "Lô 1" and "Lô
  // 1!" do, so the result cannot be relied on to be unique.
  const NameCase features[] = {
      {" Đồi A-2 (mới) ", "Đồi_A2_mới"}, {"Lô 1", "Lô_1"}, {"Lô 1!", "Lô_1"}, {"a\tb", "ab"},
      {"x  y", "x__y"}, {"123", "123"}, {"e\xCC\x81", "e"},  // a combining accent is dropped
  };
  for (const auto& c : features) EXPECT_EQ(pipeline::sanitise_feature_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rc::test
