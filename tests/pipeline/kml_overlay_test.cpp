// The KML overlay step on result maps made by hand: the contents of the
// overlay, its merge into the user's KML, and every way the step ends.
#include "pipeline/kml_overlay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "design/planting_layout.h"
#include "design/planting_params.h"
#include "pipeline/build_context.h"
#include "pipeline/kml_readback.h"
#include "pipeline/modes.h"
#include "pipeline/scripted_ui.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using pipeline::FloorInfo;
using pipeline::SubPlotRecord;
using Items = std::vector<std::pair<std::string, std::string>>;

// The tests compare the log by exact equality, so these texts are part of what is checked. A mode
// with an overlay logs this line first, even when the step then fails. kMerging follows once the
// overlay is on disk and an input file was found; kNoInput takes its place when there is none.
const char* const kStarting = "Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...";
const char* const kMerging = "Đang sao chép và trộn dữ liệu vào nền KML gốc...";
const char* const kNoInput = "Không tìm thấy file gốc để sao chép bản Hybrid.";
// Both file names are a fixed prefix plus the namemask that OverlayRun puts into BuildParams.
// Change the mask there and these two constants have to change with it.
const char* const kOverlayName = "ZELK_3D_KML_Khu_đồi_2024-05-01-101500.kml";
const char* const kHybridName = "HYBRID_ORIGINAL_PLUS_Khu_đồi_2024-05-01-101500.kml";
// The two success lines are built from the file names above. A good run ends with kOverlayDone,
// even when there was no input to merge or the merge left the copy alone; kHybridDone comes just
// before it when the merge took place.
const std::string kOverlayDone = std::string("--- XUẤT KML THÀNH CÔNG: ") + kOverlayName + " ---";
const std::string kHybridDone = std::string("--- XUẤT KML HYBRID THÀNH CÔNG: ") + kHybridName + " ---";

// What KmlXml::outline() gives for an overlay without features: one line per style or folder, with
// two more blanks for each level of nesting. s_contour is missing here because that style is
// written only when there are contours, so tests with contours add its line themselves.
const std::string kSharedStyles = "Style s_outer\nStyle s_inner\nStyle s_label\n";

// A user's KML: two parcels and a point in a folder, with a style of its own.
const char* const kUserKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document><name>Khu đồi</name>
<Style id="user"><LineStyle><color>ff00ffff</color></LineStyle></Style>
<Folder><name>Ranh giới</name>
<Placemark><name>Lô A</name><description><![CDATA[<b>Đồi chè</b> & cà phê]]></description>
<Polygon><outerBoundaryIs><LinearRing><coordinates>
105.800,21.000,0 105.801,21.000,0 105.801,21.001,0 105.800,21.001,0 105.800,21.000,0
</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
<Placemark><name>Lô B</name><LineString><coordinates>105.8,21.0 105.802,21.002</coordinates></LineString></Placemark>
<Placemark><name>MOC_00</name><Point><coordinates>105.8005,21.0005,0</coordinates></Point></Placemark>
</Folder></Document></kml>
)";

std::string slurp(const fs::path& p) { return base::read_file(p); }

void write_text(const fs::path& p, const std::string& text) { base::write_file_atomic(p, text); }

// The overlay step of one build, on a context filled by hand: WGS 84 / UTM
// 48N (quick to set up) with its origin at 105.8 E, 21.0 N.
class OverlayRun {
 public:
  // Sets up folder, parameters and projection, but writes no input file. A test that skips
  // write_input() therefore takes the path for a missing input. The mode given here decides which
  // overlay run() produces, if any.
  explicit OverlayRun(std::string mode = "contour") {
    fs::create_directory(dir_ / "project");
    pipeline::BuildParams p;
    p.mode = std::move(mode);
    p.kml_path = (dir_ / "Khu đồi.kml").string();
    p.output_folder = (dir_ / "project").string();
    p.namemask = "Khu_đồi_2024-05-01-101500";
    p.timemask = "2024-05-01-101500";
    ctx_ = std::make_unique<pipeline::BuildContext>(std::move(p), ui_);
    ctx_->frame.emplace(ctx_->proj_ctx, "32648");
    // The anchor must follow the emplace, as it is set on the frame made there. Local metres such
    // as (0, 0) or (20, 2) in the tests are turned into longitude and latitude through this frame.
    ctx_->frame->set_anchor(105.8, 21.0);
  }

  pipeline::BuildContext& ctx() { return *ctx_; }
  pipeline::PlotsData& plots() { return ctx_->fatherof_all_plots_data; }
  fs::path input() const { return dir_ / "Khu đồi.kml"; }
  fs::path project() const { return dir_ / "project"; }
  fs::path overlay() const { return project() / kOverlayName; }
  fs::path hybrid() const { return project() / kHybridName; }
  const ScratchDir& dir() const { return dir_; }

  void write_input(const std::string& text) { write_text(input(), text); }

  // Runs the overlay column of the mode table, as the build does.
  Items run() {
    pipeline::run_overlays(*ctx_);
    return ui_.log_items();
  }

  // The expected positions come from the same conversion that the context offers the step, so they
  // can be compared without a tolerance. The tests thus check which points are written and how,
  // not whether the projection itself is right.
  geo::XY to_geo(double x, double y) const { return ctx_->to_geo(x, y); }

 private:
  // The order of these members matters: they are destroyed from last to first, so the context goes
  // before the UI it was constructed with, and the scratch folder goes last.
  ScratchDir dir_;
  pipeline::ScriptedBuildUi ui_;
  std::unique_ptr<pipeline::BuildContext> ctx_;
};

// The log of a run with a successful merge. The overlay file is written before the merge starts,
// yet its success line comes last, after the one for the merged copy.
Items merged_ok() { return {{"log", kStarting}, {"log", kMerging}, {"log", kHybridDone}, {"log", kOverlayDone}}; }

// The level's own height z and the heights of its points are independent. The label text shows z,
// while the altitudes in the KML come from the points, raised by 1 m: a level at 77.25 with a
// point at 80.25 is labelled Z77.2m and drawn at 81.25.
FloorInfo level(int idx, double z, std::vector<geo::XYZ> outer, std::vector<geo::XYZ> inner = {}) {
  FloorInfo f;
  f.floor_idx = idx;
  f.z = z;
  f.points_outer = std::move(outer);
  f.points_inner = std::move(inner);
  return f;
}

// The key p_idx, not a position in the list, is the number that shows up in the output: key 3
// gives the folder "Phân khu 3" and labels with "Lô 3".
pipeline::AllPlotsData one_sub_plot(int p_idx, std::vector<FloorInfo> floors) {
  SubPlotRecord r;
  r.floors = std::move(floors);
  return {{p_idx, r}};
}

// The two lists run in parallel: lines[i] holds the polylines of levels[i]. A level may have
// several lines or none, and the lists should have the same length.
numeric::ContourSet contour_set(std::vector<double> levels, std::vector<std::vector<numeric::Polyline>> lines) {
  return {std::move(levels), std::move(lines)};
}

// Checks the coordinates text against the local points: longitude and
// latitude as to_geo gives them, the altitude as given.
void expect_coordinates(const OverlayRun& run, const std::string& text, const std::vector<geo::XYZ>& local) {
  // The comparisons below are exact, so the text must carry enough digits for each longitude and
  // latitude to read back as the same double. A failed size check leaves this helper only; the
  // calling test goes on. The list of local points must not be empty, since front() and back()
  // need a character.
  const std::vector<geo::XYZ> got = kml_points(text);
  ASSERT_EQ(got.size(), local.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) {
    const geo::XY g = run.to_geo(local[i].x, local[i].y);
    EXPECT_EQ(got[i].x, g.x) << i;
    EXPECT_EQ(got[i].y, g.y) << i;
    EXPECT_EQ(got[i].z, local[i].z) << i;
  }
  // One blank between entries, none inside an entry or at the ends.
  EXPECT_EQ(base::split_ws(text).size(), local.size());
  EXPECT_EQ(text.find("  "), std::string::npos);
  EXPECT_NE(text.front(), ' ');
  EXPECT_NE(text.back(), ' ');
}

// ---------------------------------------------------------------- which modes

TEST(KmlOverlay, ModesWithoutOverlayWriteNothingAndLogNothing) {
  for (const char* mode : {"line", "3dRoad", "auto_route", "some_other_mode"}) {
    SCOPED_TRACE(mode);
    OverlayRun run(mode);
    run.write_input(kUserKml);
    // The feature has a contour that other modes would draw, so the empty project folder is due to
    // the mode and not to a lack of data. Not even the starting line is logged.
    run.plots().entry("A").contour_cs = contour_set({100.0}, {{{{0, 0}, {10, 0}}}});
    EXPECT_TRUE(run.run().empty());
    EXPECT_TRUE(fs::is_empty(run.project()));
  }
}

// ---------------------------------------------------------------- the overlay

TEST(KmlOverlay, EmptyResultMapGivesTheSharedStylesAndAnEmptyMergedFolder) {
  OverlayRun run;
  run.write_input(kUserKml);
  EXPECT_EQ(run.run(), merged_ok());

  const std::string bytes = slurp(run.overlay());
  // rfind with position 0 equal to 0 is a test for a prefix. It pins the XML declaration, the
  // order of the elements and the indentation of two blanks. KML colours are alpha, blue, green,
  // red, so ff0000ff is opaque red.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                        "  <Document>\n    <Style id=\"s_outer\">\n      <LineStyle>\n"
                        "        <color>ff0000ff</color>\n        <width>3</width>\n",
                        0),
            0u)
      << bytes;
  const KmlXml overlay(run.overlay());
  EXPECT_EQ(overlay.outline(), kSharedStyles);
  // The outline shows just styles, folders and placemarks, so the children are counted as well:
  // three styles and no further element.
  EXPECT_EQ(overlay.count("/k:kml/k:Document/*"), 3u);  // no name, nothing else
  EXPECT_EQ(overlay.texts("//k:Style[@id='s_inner']/k:LineStyle/*"), (std::vector<std::string>{"ffff0000", "2"}));
  // The values come in document order and the next check shows that IconStyle stands first. The
  // icon therefore has scale 0, which hides it, and the label text has 0.8.
  EXPECT_EQ(overlay.texts("//k:Style[@id='s_label']//k:scale"), (std::vector<std::string>{"0", "0.8"}));
  EXPECT_EQ(overlay.string("name(//k:Style[@id='s_label']/*[1])"), "IconStyle");

  const KmlXml hybrid(run.hybrid());
  EXPECT_EQ(hybrid.outline(),
            "Style user\n"
            "Folder Ranh giới\n"
            "  Placemark Lô A\n"
            "  Placemark Lô B\n"
            "  Placemark MOC_00\n"
            "Folder QUY HOẠCH MỚI\n" +
                std::string(kSharedStyles));
  EXPECT_EQ(hybrid.count("//k:Folder[k:name='QUY HOẠCH MỚI']/*"), 1u);  // its name only
}

TEST(KmlOverlay, TerracesAndContoursStandInTheirOrder) {
  OverlayRun run;
  // Four features cover the combinations: A has terraces and contours, B contours alone, C a
  // terrace map that is present but empty, and D neither. C and D must leave no folder of their
  // own.
  auto& a = run.plots().entry("A");
  a.alldata = pipeline::AllPlotsData{};
  (*a.alldata)[0].floors = {level(1, 130, {{0, 0, 133}, {4, 0, 133}}, {{0, 4, 133}, {4, 4, 133}}),
                            level(2, 126, {{0, 10, 129}, {4, 10, 129}})};
  (*a.alldata)[2] = SubPlotRecord{};  // a sub-plot without levels: an empty folder
  // The second level, 125.0, has no lines and so gives no placemark. The line at 120.0 joins two
  // points about 7.07 m apart and still comes out whole: the cut at 5 m applies to terrace edges,
  // not to contours.
  a.contour_cs = contour_set({120.0, 125.0}, {{{{0, 0}, {5, 5}}}, {}});
  run.plots().entry("B_only_contours").contour_cs = contour_set({121.0}, {{{{1, 1}, {2, 2}}}});
  run.plots().entry("C_empty_terraces").alldata = pipeline::AllPlotsData{};
  run.plots().entry("D_nothing");
  run.write_input(kUserKml);
  EXPECT_EQ(run.run(), merged_ok());

  // Level 1 has an outer and an inner edge and level 2 an outer one only, which gives the sequence
  // outer, inner, outer. The labels of all terraces are gathered in the one folder at the top
  // instead of standing beside their edges.
  const std::string contents =
      "Folder Label-Line-info\n"
      "  Placemark Khu: A-Lô 0-T1-Z130.0m\n"
      "  Placemark Khu: A-Lô 0-T2-Z126.0m\n"
      "Folder Đối tượng: A\n"
      "  Folder Phân khu 0\n"
      "    Placemark #s_outer\n"
      "    Placemark #s_inner\n"
      "    Placemark #s_outer\n"
      "  Folder Phân khu 2\n";
  // The contour folders of all features follow after the last terrace folder. The style s_contour
  // is written once, right before the first of them, and not per feature.
  const std::string contours =
      "Folder Duong dong muc tu nhien A\n"
      "  Placemark 120.0m\n"
      "Folder Duong dong muc tu nhien B_only_contours\n"
      "  Placemark 121.0m\n";
  EXPECT_EQ(KmlXml(run.overlay()).outline(), kSharedStyles + contents + "Style s_contour\n" + contours);
  // The merged copy: the overlay's folders in the new folder, then all four styles.
  std::string moved;
  // Shifts the expected outline one level deeper, as the folders now sit inside the new folder.
  // The text ends in a newline, so the split can yield an empty last piece, which must not become
  // a line of blanks.
  for (const std::string& line : base::split(contents + contours, "\n")) {
    if (!line.empty()) moved += "  " + line + "\n";
  }
  EXPECT_EQ(KmlXml(run.hybrid()).outline(),
            "Style user\nFolder Ranh giới\n  Placemark Lô A\n  Placemark Lô B\n  Placemark MOC_00\n"
            "Folder QUY HOẠCH MỚI\n" +
                moved + kSharedStyles + "Style s_contour\n");
}

TEST(KmlOverlay, FeaturesWithoutTerracesLeaveTheLabelFolderEmptyAndFirst) {
  // Features without terraces still bring the label folder, whereas a result map without features
  // gives no such folder at all. Two features with contours share one s_contour style.
  OverlayRun run;
  run.plots().entry("A").contour_cs = contour_set({100.0}, {{{{0, 0}, {5, 0}}}});
  run.plots().entry("B").contour_cs = contour_set({100.0}, {{{{0, 9}, {5, 9}}}});
  run.run();
  EXPECT_EQ(KmlXml(run.overlay()).outline(), kSharedStyles +
                                                 std::string("Folder Label-Line-info\n"
                                                             "Style s_contour\n"
                                                             "Folder Duong dong muc tu nhien A\n"
                                                             "  Placemark 100.0m\n"
                                                             "Folder Duong dong muc tu nhien B\n"
                                                             "  Placemark 100.0m\n"));
}

// An edge is cut where two points lie more than 5 m apart in plan; exactly
// 5 m is no gap. Heights take no part in the distance.
TEST(KmlOverlay, EdgesSplitAtGapsWiderThanFiveMetres) {
  struct Case {
    const char* what;
    std::vector<geo::XYZ> outer;
    std::vector<std::vector<geo::XYZ>> pieces;
  };
  // Each outer edge is given at height 10 and expected at 11. A piece of one point gives no line:
  // in "just over 5 m" the point at 0 is cut off and dropped, which leaves the line from 5.000001
  // to 6. The points (0, 0) and (3, 4) are exactly 5 m apart and stay together.
  const std::vector<Case> cases = {
      {"gap of 7 m",
       {{0, 0, 10}, {3, 0, 10}, {10, 0, 10}, {10, 4, 10}},
       {{{0, 0, 11}, {3, 0, 11}}, {{10, 0, 11}, {10, 4, 11}}}},
      {"gap of exactly 5 m", {{0, 0, 10}, {3, 0, 10}, {8, 0, 10}, {8, 4, 10}}, {{{0, 0, 11}, {3, 0, 11}, {8, 0, 11}, {8, 4, 11}}}},
      {"gap of 3 and 4 m (5 m)", {{0, 0, 10}, {3, 4, 10}}, {{{0, 0, 11}, {3, 4, 11}}}},
      {"just over 5 m", {{0, 0, 10}, {5.000001, 0, 10}, {6, 0, 10}}, {{{5.000001, 0, 11}, {6, 0, 11}}}},
      {"a big step in height only", {{0, 0, 10}, {1, 0, 90}}, {{{0, 0, 11}, {1, 0, 91}}}},
      {"pieces of one point between", {{0, 0, 10}, {20, 0, 10}, {40, 0, 10}, {41, 0, 10}}, {{{40, 0, 11}, {41, 0, 11}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OverlayRun run;
    // The level height 9.6 differs from the point height 10 on purpose. An altitude taken from the
    // level would be 10.6 and not the expected 11, so a mix-up of the two shows.
    run.plots().entry("A").alldata = one_sub_plot(0, {level(1, 9.6, c.outer)});
    run.run();
    const KmlXml kml(run.overlay());
    const auto coords = kml.texts("//k:Folder[k:name='Phân khu 0']/k:Placemark/k:LineString/k:coordinates");
    ASSERT_EQ(coords.size(), c.pieces.size());
    for (size_t i = 0; i < coords.size(); ++i) expect_coordinates(run, coords[i], c.pieces[i]);
    EXPECT_EQ(kml.texts("//k:Folder[k:name='Phân khu 0']/k:Placemark/k:LineString/k:altitudeMode"),
              std::vector<std::string>(c.pieces.size(), "absolute"));
    EXPECT_EQ(kml.count("//k:Folder[k:name='Phân khu 0']/k:Placemark/k:name"), 0u);  // edges have no name
    // The label stands at the first point of the first piece, also when
    // that piece has a single point.
    const auto label = kml.texts("//k:Folder[k:name='Label-Line-info']/k:Placemark/k:Point/k:coordinates");
    ASSERT_EQ(label.size(), 1u);
    // The label takes the very first outer point, also raised by 1 m, even where that point is
    // dropped from the lines. In "pieces of one point between" it stands at (0, 0), although the
    // only line starts at 40.
    expect_coordinates(run, label[0], {{c.outer[0].x, c.outer[0].y, c.outer[0].z + 1}});
  }
}

TEST(KmlOverlay, OnePointOuterEdgeGivesTheLabelOnly) {
  OverlayRun run;
  // One point makes no line, so the sub-plot's folder is there but stays empty. The height 77.25
  // is exact in binary and lies halfway between two decimals; it is rounded to the even digit,
  // giving 77.2 and not 77.3.
  run.plots().entry("A").alldata = one_sub_plot(3, {level(4, 77.25, {{12.5, -3.5, 80.25}})});
  run.run();
  const KmlXml kml(run.overlay());
  EXPECT_EQ(kml.outline(), kSharedStyles + std::string("Folder Label-Line-info\n"
                                                       "  Placemark Khu: A-Lô 3-T4-Z77.2m\n"
                                                       "Folder Đối tượng: A\n"
                                                       "  Folder Phân khu 3\n"));
  EXPECT_EQ(kml.texts("//k:Placemark/k:styleUrl"), (std::vector<std::string>{"#s_label"}));
  EXPECT_EQ(kml.texts("//k:Placemark/k:Point/k:altitudeMode"), (std::vector<std::string>{"absolute"}));
  expect_coordinates(run, kml.texts("//k:Placemark/k:Point/k:coordinates").at(0), {{12.5, -3.5, 81.25}});
}

TEST(KmlOverlay, InnerEdgeWithoutOuterEdgeHasNoLabel) {
  OverlayRun run;
  // The 26 m between x = 4 and x = 30 cut the inner edge in two by the same rule as an outer one.
  // Labels belong to the outer edge, so a level without one gets none, and the label folder stays
  // empty.
  run.plots().entry("A").alldata = one_sub_plot(0, {level(1, 50, {}, {{0, 0, 53}, {4, 0, 53}, {30, 0, 53}, {31, 0, 53}})});
  run.run();
  const KmlXml kml(run.overlay());
  EXPECT_EQ(kml.outline(), kSharedStyles + std::string("Folder Label-Line-info\n"
                                                       "Folder Đối tượng: A\n"
                                                       "  Folder Phân khu 0\n"
                                                       "    Placemark #s_inner\n"
                                                       "    Placemark #s_inner\n"));
  const auto coords = kml.texts("//k:Placemark/k:LineString/k:coordinates");
  ASSERT_EQ(coords.size(), 2u);
  expect_coordinates(run, coords[1], {{30, 0, 54}, {31, 0, 54}});
}

TEST(KmlOverlay, LevelLabelsRoundTheHeightToOneDecimal) {
  struct Case {
    double z;
    const char* label;
  };
  // The decimal is written for whole numbers too, as in 1005.0. A small negative height keeps its
  // sign after rounding: -0.04 becomes -0.0.
  for (const Case& c : {Case{123.46, "Khu: A-Lô 0-T2-Z123.5m"}, Case{123.44, "Khu: A-Lô 0-T2-Z123.4m"},
                        Case{-0.04, "Khu: A-Lô 0-T2-Z-0.0m"}, Case{1005, "Khu: A-Lô 0-T2-Z1005.0m"}}) {
    OverlayRun run;
    run.plots().entry("A").alldata = one_sub_plot(0, {level(2, c.z, {{0, 0, c.z + 3}, {1, 0, c.z + 3}})});
    run.run();
    EXPECT_EQ(KmlXml(run.overlay()).texts("//k:Folder[k:name='Label-Line-info']/k:Placemark/k:name"),
              std::vector<std::string>{c.label});
  }
}

TEST(KmlOverlay, ContourLinesCarryTheirLevelAndFloatThreeMetresAbove) {
  OverlayRun run;
  // The first level has a line of three points and one of a single point. The latter makes no
  // placemark, so four polylines give three placemarks. The third level, 1e-5, is there for the
  // number format.
  run.plots().entry("A").contour_cs =
      contour_set({125.0, 126.5, 1e-5}, {{{{0, 0}, {3, 4}, {0, 0}}, {{9, 9}}}, {{{1, 1}, {2, 2}}}, {{{7, 7}, {8, 8}}}});
  run.run();
  const KmlXml kml(run.overlay());
  // Unlike terrace labels, contour names are not rounded to one decimal. They show the value in
  // its short form, with ".0" for whole numbers and an exponent for very small ones.
  EXPECT_EQ(kml.texts("//k:Folder[k:name='Duong dong muc tu nhien A']/k:Placemark/k:name"),
            (std::vector<std::string>{"125.0m", "126.5m", "1e-05m"}));
  // styleUrl before name, as the overlay has always been written.
  EXPECT_EQ(kml.string("name(//k:Placemark[1]/*[1])"), "styleUrl");
  EXPECT_EQ(kml.texts("//k:Placemark/k:styleUrl"), std::vector<std::string>(3, "#s_contour"));
  const auto coords = kml.texts("//k:Placemark/k:LineString/k:coordinates");
  ASSERT_EQ(coords.size(), 3u);
  // The altitude is the level plus 3, so 125.0 becomes 128.0. The first line returns to its
  // starting point, and that repeated point must be kept.
  expect_coordinates(run, coords[0], {{0, 0, 128.0}, {3, 4, 128.0}, {0, 0, 128.0}});
  // Parsing would read 128 and 128.0 as the same number, so the text is searched for the form with
  // a decimal. The blank after it shows that this is the end of an entry.
  EXPECT_NE(coords[0].find(",128.0 "), std::string::npos);
  expect_coordinates(run, coords[1], {{1, 1, 129.5}, {2, 2, 129.5}});
  EXPECT_EQ(kml.texts("//k:Style[@id='s_contour']/k:LineStyle/*"), (std::vector<std::string>{"80ffffff", "1"}));
}

TEST(KmlOverlay, KmlColourTakesBlueGreenRedBehindOpaqueAlpha) {
  struct Case {
    const char* rgb;
    const char* kml;
  };
  // The leading # signs are dropped, then the text is cut by position into pairs that are put in
  // reverse behind ff. #1a2b3c splits into 1a, 2b, 3c and gives ff3c2b1a. Short input is not
  // padded: #abc splits into ab, c and nothing, which gives ffcab. Upper and lower case stay as
  // they are.
  for (const Case& c : {Case{"#1a2b3c", "ff3c2b1a"}, Case{"#00FF00", "ff00FF00"}, Case{"##ABCdef", "ffefCdAB"},
                        Case{"123456", "ff563412"}, Case{"#abc", "ffcab"}, Case{"", "ff"}, Case{"#", "ff"}}) {
    EXPECT_EQ(pipeline::kml_color_from_rgb(c.rgb), c.kml) << c.rgb;
  }
}

// ---------------------------------------------------------------- planting rows

pipeline::PlantingEntry parcel(std::string key, std::string name, geo::XY centre,
                               std::vector<design::PlantingRow> rows) {
  // Key and name serve different places. The key goes into the style id and the name of the label
  // folder; the name goes into the parcel's own folder and its label. They must differ in a test
  // that wants to tell the two apart.
  pipeline::PlantingEntry e;
  e.key = std::move(key);
  e.parcel.name = std::move(name);
  e.parcel.center_gps = centre;
  e.parcel.geoms = std::move(rows);
  return e;
}

// The label comes first here for readable calls, but PlantingRow holds the coordinates first,
// hence the swapped order in the braces.
design::PlantingRow row(std::string label, std::vector<geo::XY> coords) { return {std::move(coords), std::move(label)}; }

// The name of the folder around a planting batch. It ends in the timemask that OverlayRun sets, so
// the two must be changed together.
const std::string kPlantingStart = "PHÂN LUỐNG HÀNG LOẠT_2024-05-01-101500";

TEST(KmlOverlayPlanting, BedsGetOneLabelPerBedAndEveryRowItsLine) {
  OverlayRun run("generate_straight_rows");
  design::RowPlantingParams p_row;  // beds of 3 m
  p_row.kml_color = "#1a2b3c";
  p_row.kml_width = 2.5;
  run.ctx().p_row = p_row;
  std::vector<design::PlantingRow> bed3;
  // Twelve rows, so that L3-H10, L3-H11 and L3-H12 are among them. They begin with the same
  // characters as L3-H1, and a mere comparison of prefixes would label them too.
  for (int r = 1; r <= 12; ++r) bed3.push_back(row("L3-H" + std::to_string(r), {{0, r * 1.0}, {20, r * 1.0}}));
  // A row that the parcel cut in two: each piece is a row and gets a label.
  bed3.insert(bed3.begin() + 1, row("L3-H1", {{25, 1.0}, {30, 1.0}}));
  // The first centre has more digits than the shorter second one, to show that they survive. The
  // keys differ in their endings and the names in one mark, so each folder and style can be traced
  // to its parcel.
  run.ctx().batch_results = {
      parcel("Lô_1", "Lô 1", {105.80051234567891, 21.000123}, bed3),
      parcel("Lô_1_2", "Lô 1!", {105.81, 21.01}, {row("L13-H1", {{0, 50}, {9, 50}}), row("L13-H2", {{0, 51}, {9, 51}})}),
  };
  // No input was written, so the step reports that there is nothing to merge and still ends in
  // success. The line about the parcels comes before that of the merge.
  EXPECT_EQ(run.run(), (Items{{"log", kStarting}, {"log", "Đã tích hợp xong KML cho 2 lô đất."}, {"log", kNoInput},
                              {"log", kOverlayDone}}));
  const KmlXml kml(run.overlay());
  std::string rows1;
  // Row 1 appears twice because its second piece was inserted right behind the first. The order of
  // the rows in the parcel is the order in the file.
  for (int r = 1; r <= 12; ++r) rows1 += "      Placemark L3-H" + std::to_string(r) + "\n" + (r == 1 ? "      Placemark L3-H1\n" : "");
  // The labels of all parcels stand together in one folder at the front, and the styles of the
  // parcels come last, after the folders that refer to them. Bed L3 has two labels as its row H1
  // has two pieces; L13 has one.
  EXPECT_EQ(kml.outline(), kSharedStyles + "Folder " + kPlantingStart +
                               "\n"
                               "  Folder Nhãn Hàng - Luống (Points)\n"
                               "    Folder Nhãn Lô_1 (Points)\n"
                               "      Placemark L3\n"
                               "      Placemark L3\n"
                               "    Folder Nhãn Lô_1_2 (Points)\n"
                               "      Placemark L13\n"
                               "  Folder Lô: Lô 1\n"
                               "    Placemark TÊN LÔ: Lô 1\n"
                               "    Folder Hàng trồng (Lines)\n" +
                               rows1 +
                               "  Folder Lô: Lô 1!\n"
                               "    Placemark TÊN LÔ: Lô 1!\n"
                               "    Folder Hàng trồng (Lines)\n"
                               "      Placemark L13-H1\n"
                               "      Placemark L13-H2\n"
                               "Style style_rows_Lô_1\n"
                               "Style style_rows_Lô_1_2\n");
  // The parcel's name at its centroid as given, on the ground.
  EXPECT_EQ(kml.texts("//k:Folder[k:name='Lô: Lô 1']/k:Placemark/k:Point/k:coordinates"),
            (std::vector<std::string>{"105.80051234567891,21.000123,0"}));
  // Five points: three bed labels and two parcel names.
  EXPECT_EQ(kml.texts("//k:Placemark/k:Point/k:altitudeMode"), std::vector<std::string>(5, "clampToGround"));
  // Rows: styled by their parcel, draped on the ground.
  const std::string first_row = "//k:Folder[k:name='Lô: Lô 1']//k:Placemark[k:name='L3-H2']";
  EXPECT_EQ(kml.texts(first_row + "/k:styleUrl"), (std::vector<std::string>{"#style_rows_Lô_1"}));
  EXPECT_EQ(kml.texts(first_row + "/k:LineString/k:tessellate"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(kml.texts(first_row + "/k:LineString/k:altitudeMode"), (std::vector<std::string>{"clampToGround"}));
  const std::string coords = kml.texts(first_row + "/k:LineString/k:coordinates").at(0);
  expect_coordinates(run, coords, {{0, 2, 0}, {20, 2, 0}});
  // The altitude of a draped row is the bare text 0. A text ending in 0.0 would parse to the same
  // number and pass the check above, so its last two characters are looked at.
  EXPECT_EQ(coords.substr(coords.size() - 2), ",0");
  // Labels at the first point of their row piece.
  const auto labels = kml.texts("//k:Folder[k:name='Nhãn Lô_1 (Points)']/k:Placemark/k:Point/k:coordinates");
  ASSERT_EQ(labels.size(), 2u);
  expect_coordinates(run, labels[0], {{0, 1, 0}});
  expect_coordinates(run, labels[1], {{25, 1, 0}});
  // One colour and width for every parcel: alpha, blue, green, red.
  EXPECT_EQ(kml.texts("//k:Style[starts-with(@id, 'style_rows_')]/k:LineStyle/*"),
            (std::vector<std::string>{"ff3c2b1a", "2.5", "ff3c2b1a", "2.5"}));
}

TEST(KmlOverlayPlanting, WithoutBedsEveryRowIsLabelledWithItsOwnLabel) {
  // A bed width of zero or below means that there are no beds, so the rule of one label per bed
  // does not apply and each row is labelled.
  for (const double bed_width : {0.0, -1.0}) {
    OverlayRun run("generate_straight_rows");
    design::RowPlantingParams p_row;
    p_row.bed_width = bed_width;
    run.ctx().p_row = p_row;
    run.ctx().batch_results = {parcel("A", "A", {105.8, 21.0},
                                      {row("H1", {{0, 0}, {5, 0}}), row("H2", {{0, 1}, {5, 1}}),
                                       row(" H3 ", {{0, 2}, {5, 2}}), row("H4-x", {{0, 3}, {5, 3}})})};
    run.run();
    const KmlXml kml(run.overlay());
    // The label is the part before the first dash, with the blanks around it removed: " H3 "
    // becomes H3 and "H4-x" becomes H4.
    EXPECT_EQ(kml.texts("//k:Folder[k:name='Nhãn A (Points)']/k:Placemark/k:name"),
              (std::vector<std::string>{"H1", "H2", "H3", "H4"}));
    // The dialog's default colour and width.
    EXPECT_EQ(kml.texts("//k:Style[@id='style_rows_A']/k:LineStyle/*"), (std::vector<std::string>{"ff00FF00", "2.0"}));
  }
}

TEST(KmlOverlayPlanting, NoParcelsGiveTheBatchFolderWithItsEmptyLabelFolder) {
  OverlayRun run("generate_straight_rows");
  run.write_input(kUserKml);
  // An empty batch is not an error: the count is logged as 0 and the merge goes ahead as usual.
  EXPECT_EQ(run.run(), (Items{{"log", kStarting},
                              {"log", "Đã tích hợp xong KML cho 0 lô đất."},
                              {"log", kMerging},
                              {"log", kHybridDone},
                              {"log", kOverlayDone}}));
  EXPECT_EQ(KmlXml(run.overlay()).outline(),
            kSharedStyles + "Folder " + kPlantingStart + "\n  Folder Nhãn Hàng - Luống (Points)\n");
  // The two children are the folder's name and the label folder. The count catches elements that
  // the outline does not list.
  EXPECT_EQ(KmlXml(run.overlay()).count("//k:Folder[k:name='" + kPlantingStart + "']/*"), 2u);
}

// ---------------------------------------------------------------- the merged copy

TEST(KmlOverlay, MissingInputIsLoggedAndTheOverlayStillSucceeds) {
  OverlayRun run;
  EXPECT_EQ(run.run(), (Items{{"log", kStarting}, {"log", kNoInput}, {"log", kOverlayDone}}));
  EXPECT_EQ(base::read_file(run.overlay()).empty(), false);
  EXPECT_FALSE(fs::exists(run.hybrid()));
}

TEST(KmlOverlay, InputPathNamingAFolderCountsAsMissing) {
  OverlayRun run;
  // A check that merely asks whether the path exists would accept this folder and then fail to
  // copy it. The expected log is the same as for no file at all.
  fs::create_directory(run.input());
  EXPECT_EQ(run.run(), (Items{{"log", kStarting}, {"log", kNoInput}, {"log", kOverlayDone}}));
  EXPECT_FALSE(fs::exists(run.hybrid()));
}

// An input the merge leaves alone stays a byte-for-byte copy with the
// input's access and modification times.
TEST(KmlOverlay, InputWithoutDocumentInItsRootsNamespaceStaysAnExactCopy) {
  // Each of these parses as XML but has no element Document below the root in the root's own
  // namespace. The last one has CRLF line ends and a byte that is not UTF-8, so a copy that went
  // through the parser and was written anew would differ.
  const std::vector<std::string> inputs = {
      // Document in another namespace than the root's
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n <d:Document xmlns:d=\"urn:other\"/>\n</kml>\n",
      // the root itself is the only Document
      "<Document xmlns=\"http://www.opengis.net/kml/2.2\"><name>x</name></Document>",
      // a root without namespace
      "<kml><Document><name>x</name></Document></kml>",
      // no Document at all, in a Latin-1 file
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
      "<Placemark><name>L\xf4</name></Placemark></kml>",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    OverlayRun run;
    run.write_input(input);
    // Access and modification time differ both in seconds and in nanoseconds, so swapped or
    // truncated times would be noticed.
    const struct timespec times[2] = {{1'000'000'000, 123'456'789}, {1'100'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, run.input().c_str(), times, 0), 0);
    // The merge is announced but its success line is missing, as nothing was merged into the copy.
    // The overlay's own line still follows.
    EXPECT_EQ(run.run(), (Items{{"log", kStarting}, {"log", kMerging}, {"log", kOverlayDone}}));
    struct stat st {};
    // The times must be read before slurp() opens the copy, because reading a file may update its
    // access time.
    ASSERT_EQ(::stat(run.hybrid().c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(slurp(run.hybrid()), input);
  }
}

TEST(KmlOverlay, MalformedInputLeavesTheOverlayAndAnExactCopyAndOneError) {
  // The cut at 400 bytes leaves the root element open, so the parser has to reject the file
  // whatever stands at the cut.
  const std::string broken = std::string(kUserKml).substr(0, 400);
  OverlayRun run;
  run.plots().entry("A").contour_cs = contour_set({100.0}, {{{{0, 0}, {5, 0}}}});
  run.write_input(broken);
  const Items items = run.run();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"log", kStarting}));
  EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"log", kMerging}));
  // The error takes the place of both success lines, including the one for the overlay, although
  // that file is already complete. The message must give the line on which the parser stopped, so
  // that users can find the spot in their file.
  EXPECT_EQ(items[2].first, "error");
  EXPECT_EQ(items[2].second.rfind("Lỗi xuất KML: ", 0), 0u) << items[2].second;
  EXPECT_NE(items[2].second.find("line "), std::string::npos) << items[2].second;
  EXPECT_EQ(slurp(run.hybrid()), broken);
  EXPECT_EQ(KmlXml(run.overlay()).count("//k:Placemark"), 1u);
}

TEST(KmlOverlay, InputInAnotherKmlNamespaceKeepsBothNamespaces) {
  OverlayRun run;
  run.plots().entry("A").contour_cs = contour_set({100.0}, {{{{0, 0}, {5, 0}}}});
  run.write_input(
      "<kml xmlns=\"http://earth.google.com/kml/2.1\"><Document><name>cũ</name>"
      "<Placemark><name>P</name><Point><coordinates>105.8,21</coordinates></Point></Placemark></Document></kml>");
  EXPECT_EQ(run.run(), merged_ok());
  const KmlXml kml(run.hybrid());
  // In these paths g stands for the input's older namespace and k for the one the overlay is
  // written in. The new folder belongs to the user's Document and takes g, while the folders moved
  // into it keep k.
  EXPECT_EQ(kml.texts("/g:kml/g:Document/g:Folder/g:name"), (std::vector<std::string>{"QUY HOẠCH MỚI"}));
  EXPECT_EQ(kml.texts("/g:kml/g:Document/g:Folder/k:Folder/k:name"),
            (std::vector<std::string>{"Label-Line-info", "Duong dong muc tu nhien A"}));
  EXPECT_EQ(kml.count("/g:kml/g:Document/g:Folder/k:Folder//k:Placemark/k:LineString/k:coordinates"), 1u);
  EXPECT_EQ(kml.count("/g:kml/g:Document/k:Style"), 4u);
  // Four styles but three colours: s_outer, s_inner and s_contour have a LineStyle with a colour
  // and s_label has none.
  EXPECT_EQ(kml.count("/g:kml/g:Document/k:Style/k:LineStyle/k:color"), 3u);
  // An element that lost its namespace on the way from one tree to the other would be counted
  // here.
  EXPECT_EQ(kml.count("//*[namespace-uri()='']"), 0u);
  EXPECT_EQ(kml.texts("/g:kml/g:Document/g:Placemark/g:name"), (std::vector<std::string>{"P"}));
}

TEST(KmlOverlay, PrefixedInputAndDocumentBelowTheRootGetTheFolderInTheirNamespace) {
  OverlayRun run;
  // The first Document lies deeper, inside a folder, but comes before the one directly below the
  // root. This tells a search in document order from one that looks at the root's children first.
  run.write_input(
      "<k:kml xmlns:k=\"http://www.opengis.net/kml/2.2\"><k:Folder><k:name>vỏ</k:name>"
      "<k:Document><k:name>một</k:name></k:Document></k:Folder><k:Document><k:name>hai</k:name></k:Document></k:kml>");
  EXPECT_EQ(run.run(), merged_ok());
  const KmlXml kml(run.hybrid());
  // Only the first Document in document order gets the folder and the styles.
  EXPECT_EQ(kml.outline("/k:kml/k:Folder/k:Document"), "Folder QUY HOẠCH MỚI\n" + std::string(kSharedStyles));
  EXPECT_EQ(kml.outline("/k:kml/k:Document"), "");
  const std::string bytes = slurp(run.hybrid());
  // An equal namespace is not enough here: the new elements must also use the file's own prefix.
  // The blanks before the name show the depth, four levels below the root at two each.
  EXPECT_NE(bytes.find("<k:Folder>\n        <k:name>QUY HOẠCH MỚI</k:name>"), std::string::npos) << bytes;
}

// Below an element that rebinds the default namespace, the Document names
// the root's namespace with a prefix: the new folder takes that prefix.
TEST(KmlOverlay, RootNamespaceUnderAnotherPrefixAtTheDocument) {
  OverlayRun run;
  // At this Document a name without prefix would belong to urn:other. A new folder written as
  // plain Folder would thus end up in the wrong namespace, even though the root uses no prefix.
  run.write_input(
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><x:Wrap xmlns=\"urn:other\" xmlns:x=\"urn:x\">"
      "<k:Document xmlns:k=\"http://www.opengis.net/kml/2.2\"><k:name>d</k:name></k:Document></x:Wrap></kml>");
  EXPECT_EQ(run.run(), merged_ok());
  const KmlXml kml(run.hybrid());
  EXPECT_EQ(kml.texts("//k:Document/k:Folder/k:name"), (std::vector<std::string>{"QUY HOẠCH MỚI"}));
  EXPECT_EQ(kml.count("//k:Document/k:Style"), 3u);
  EXPECT_NE(slurp(run.hybrid()).find("<k:Folder>"), std::string::npos);
}

// The merged copy keeps what libxml2 has no reason to touch: comments,
// CDATA, processing instructions, the user's entities and style ids, and
// every feature; whitespace-only text between elements is dropped and the
// file indented afresh.
TEST(KmlOverlay, MergedCopyKeepsTheUsersContent) {
  OverlayRun run;
  std::string input = kUserKml;
  // The comment goes in front of the Document, outside the part that the merge adds to, to show
  // that the rest of the tree is carried over as well.
  input.insert(input.find("<Document>"), "<!-- ghi chú -->\n");
  run.write_input(input);
  run.run();
  const std::string bytes = slurp(run.hybrid());
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                        "  <!-- ghi chú -->\n  <Document>\n    <name>Khu đồi</name>\n",
                        0),
            0u)
      << bytes;
  // Inside CDATA the tags and the bare ampersand are plain text. Had the section been turned into
  // ordinary text, they would appear escaped and this search would fail.
  EXPECT_NE(bytes.find("<![CDATA[<b>Đồi chè</b> & cà phê]]>"), std::string::npos);
  // GDAL reads the copy as a second opinion, independent of the XML checks: the user's folder must
  // still be a layer with its three features in order, and the closed ring of Lô A must keep its
  // five points.
  const Json gdal = gdal_kml(run.hybrid());
  const Json* users = gdal_layer(gdal, "Ranh giới");
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->at("features").size(), 3u);
  EXPECT_EQ(users->at("features").at(0).at("name").get<std::string>(), "Lô A");
  EXPECT_EQ(users->at("features").at(0).at("type").get<std::string>(), "POLYGON");
  EXPECT_EQ(users->at("features").at(0).at("coords").size(), 5u);
  EXPECT_EQ(users->at("features").at(2).at("coords").at(0).at(0).get<double>(), 105.8005);
}

// ---------------------------------------------------------------- hostile input

TEST(KmlOverlay, ExternalEntitiesAndDtdsOfTheInputAreNeverRead) {
  OverlayRun run;
  // Both files exist and are readable, so that a resolved reference would leave its text in the
  // output. With missing files the searches below would pass for the wrong reason.
  write_text(run.dir() / "secret.txt", "BÍ-MẬT");
  write_text(run.dir() / "evil.dtd", "<!ENTITY fromdtd \"TỪ-DTD\">");
  const std::string input = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml SYSTEM \"file://" +
                            (run.dir() / "evil.dtd").string() + "\" [\n<!ENTITY ext SYSTEM \"file://" +
                            (run.dir() / "secret.txt").string() +
                            "\">\n]>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                            "<Placemark><name>A&ext;B</name><Point><coordinates>1,2</coordinates></Point>"
                            "</Placemark></Document></kml>";
  run.write_input(input);
  const Items items = run.run();
  // The references are no reason to refuse the file: the merge succeeds and leaves them
  // unresolved.
  EXPECT_EQ(items, merged_ok());
  const std::string bytes = slurp(run.hybrid());
  EXPECT_EQ(bytes.find("BÍ-MẬT"), std::string::npos);
  EXPECT_EQ(bytes.find("TỪ-DTD"), std::string::npos);
  EXPECT_NE(bytes.find("<name>A&ext;B</name>"), std::string::npos) << bytes;  // left as the user wrote it
  for (const auto& [kind, text] : items) EXPECT_EQ(text.find("BÍ-MẬT"), std::string::npos);
}

TEST(KmlOverlay, EntityExpansionBombEndsInTheErrorWithAnExactCopy) {
  std::string dtd = "<!ENTITY l0 \"lollollollollollollollollollol\">\n";
  // Each entity refers ten times to the one before it, so l9 stands for 10^9 copies of l0 although
  // the file itself is small. The reference in the name is what would set off the expansion.
  for (int i = 1; i < 10; ++i) {
    std::string body;
    for (int k = 0; k < 10; ++k) body += "&l" + std::to_string(i - 1) + ";";
    dtd += "<!ENTITY l" + std::to_string(i) + " \"" + body + "\">\n";
  }
  const std::string input = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n" + dtd +
                            "]>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>&l9;</name>"
                            "</Document></kml>";
  OverlayRun run;
  run.write_input(input);
  const Items items = run.run();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].first, "error");
  EXPECT_EQ(items[2].second.rfind("Lỗi xuất KML: ", 0), 0u);
  // As with malformed input, the copy made before parsing stays in place unchanged.
  EXPECT_EQ(slurp(run.hybrid()), input);
}

// ---------------------------------------------------------------- failed writes

TEST(KmlOverlay, UnwritableProjectFolderLeavesNeitherFile) {
  OverlayRun run;
  run.write_input(kUserKml);
  // This works without remove_all because the folder is still empty; the input lies beside it, not
  // in it. The overlay is the first file to be written, so the step fails there and never gets to
  // announce the merge.
  fs::remove(run.project());
  const Items items = run.run();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"log", kStarting}));
  EXPECT_EQ(items[1].first, "error");
  EXPECT_EQ(items[1].second.rfind("Lỗi xuất KML: Không ghi được tệp '", 0), 0u) << items[1].second;
  // The step must not create the missing folder by itself.
  EXPECT_FALSE(fs::exists(run.project()));
}

// The copy cannot be put in place (a folder holds its name): the overlay is
// whole, no temporary file is left, and no success line is logged.
TEST(KmlOverlay, RefusedCopyKeepsTheOverlayAndLeavesNoPartialFile) {
  OverlayRun run;
  run.write_input(kUserKml);
  // A file cannot be renamed over a folder, and the entry inside rules out that the folder is
  // simply replaced as an empty one. The message therefore speaks of replacing the file, where a
  // failed write has another wording.
  fs::create_directories(run.hybrid() / "x");
  const Items items = run.run();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"log", kMerging}));
  EXPECT_EQ(items[2].second.rfind("Lỗi xuất KML: Không thay được tệp '", 0), 0u) << items[2].second;
  EXPECT_EQ(KmlXml(run.overlay()).outline(), kSharedStyles);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(run.project())) names.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kHybridName, kOverlayName}));
}

// The merged copy cannot be written whole (a file size limit between the
// input's size and the merged copy's, as a disk that fills while it is
// written): nothing stands under its name, least of all the bare input, and
// the overlay written before it is whole.
TEST(KmlOverlay, MergedCopyThatCannotBeWrittenLeavesNoFileUnderItsName) {
  std::uintmax_t input_size = 0;
  std::uintmax_t overlay_size = 0;
  std::uintmax_t merged_size = 0;
  {
    // A first run without a limit measures the three files. It has its own scratch folder, so
    // nothing of it is left in the folder checked further down.
    OverlayRun whole;
    whole.write_input(kUserKml);
    ASSERT_EQ(whole.run(), merged_ok());
    input_size = fs::file_size(whole.input());
    overlay_size = fs::file_size(whole.overlay());
    merged_size = fs::file_size(whole.hybrid());
  }
  // One byte above the larger of the two, so that the input can be copied and the overlay written
  // in full. Only the merged copy, which holds the contents of both, goes past it.
  const rlim_t limit = static_cast<rlim_t>(std::max(input_size, overlay_size) + 1);
  ASSERT_GT(merged_size, limit) << "the fixture no longer separates the copy from the merge";

  OverlayRun run;
  run.write_input(kUserKml);
  Items items;
  {
    // Past the limit a write fails with EFBIG instead of ending the process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Only the soft limit is lowered. A process may raise it again up to the hard limit without
    // special rights, which the restore below depends on.
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Nothing but the run happens under the limit, which holds for the whole process. A failed
    // ASSERT in between would return with limit and signal handling still changed and disturb the
    // tests that follow, so the checks wait until both are restored.
    items = run.run();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
  }
  ASSERT_EQ(items.size(), 3u) << "items: " << items.size();
  EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"log", kMerging}));
  EXPECT_EQ(items[2].first, "error");
  EXPECT_EQ(items[2].second.rfind("Lỗi xuất KML: Không ghi được tệp '", 0), 0u) << items[2].second;
  // This differs from input that cannot be parsed, where an exact copy remains. Here a bare copy
  // of the input under the merged name could be taken for a finished merge.
  EXPECT_FALSE(fs::exists(run.hybrid())) << slurp(run.hybrid());
  EXPECT_EQ(KmlXml(run.overlay()).outline(), kSharedStyles);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(run.project())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{kOverlayName}));  // no partial file either
}

// A projection failure while the overlay is made writes nothing.
TEST(KmlOverlay, PointOutsideTheProjectionWritesNothing) {
  OverlayRun run;
  run.write_input(kUserKml);
  // PROJ cannot convert an easting of 1e30 m. The overlay's contents are put together before its
  // file is opened, so the failure leaves the project folder empty, and the merge is not reached
  // although an input is there.
  run.plots().entry("A").contour_cs = contour_set({100.0}, {{{{0, 0}, {1e30, 0}}}});
  const Items items = run.run();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].second.rfind("Lỗi xuất KML: PROJ: cannot transform", 0), 0u) << items[1].second;
  EXPECT_TRUE(fs::is_empty(run.project()));
}

}  // namespace
}  // namespace rc::test
