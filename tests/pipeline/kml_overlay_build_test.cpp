// Whole builds through the headless driver, a terrain build with adaptive
// terraces on the two-summit hill and a planting build of two parcels, their
// KML outputs read back by GDAL's KML driver and by libxml2 and held against
// the 3D drawing that the same build wrote (read by GDAL's DXF driver): every
// point of the overlay is a point of the drawing taken back to WGS84 by the
// build's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "design/local_frame.h"
#include "geo/geos.h"
#include "geo/proj.h"
#include "pipeline/build_fixture.h"
#include "pipeline/kml_readback.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// In degrees, about 0.1 mm on the ground (1e-9 times roughly 111 km per degree of latitude). It
// leaves room for rounding when a point goes from the frame's metres to WGS84 and through the KML
// text, yet keeps neighbouring vertices apart.
constexpr double kDegreeTolerance = 1e-9;

// WGS84 points of a drawing (lon, lat, the altitude the overlay must give),
// looked up by position within kDegreeTolerance.
class GeoPoints {
 public:
  // Points are appended unordered, with the altitude already raised by whatever the overlay adds.
  // Call sort() after the last add() and before the first has(), which does a binary search.
  void add(const geo::XY& lonlat, double alt) { pts_.push_back({lonlat.x, lonlat.y, alt}); }
  // Ordering by longitude alone is enough: has() scans the whole longitude window, so the order of
  // points sharing a longitude doesn't matter.
  void sort() {
    std::sort(pts_.begin(), pts_.end(), [](const geo::XYZ& a, const geo::XYZ& b) { return a.x < b.x; });
  }
  size_t size() const { return pts_.size(); }
  // Jumps to the first point with longitude at least lon - 1e-9, then walks on while the longitude
  // is at most lon + 1e-9, testing latitude and altitude on the way. An empty set gives false. A
  // hit is not used up, so the same point can be found twice; the tests therefore also compare
  // point counts.
  bool has(double lon, double lat, double alt) const {
    auto it = std::lower_bound(pts_.begin(), pts_.end(), lon - kDegreeTolerance,
                               [](const geo::XYZ& p, double v) { return p.x < v; });
    for (; it != pts_.end() && it->x <= lon + kDegreeTolerance; ++it) {
      if (std::abs(it->y - lat) <= kDegreeTolerance && std::abs(it->z - alt) <= 1e-9) return true;
    }
    return false;
  }

 private:
  std::vector<geo::XYZ> pts_;
};

// One build of the headless driver in a scratch folder.
struct DriverBuild {
  ScratchDir dir;
  CommandResult out;
  fs::path kml;
  fs::path project;
  std::string namemask;
  Json drawing;  // lines of the 3D drawing, as GDAL's DXF driver reads them
  Json overlay;  // both KML files, as GDAL reads them
  Json hybrid;
  Json input;

  // Runs the driver to its end but checks nothing, since a constructor can't use gtest's ASSERT
  // macros; the suite asserts out.exit_code before it goes on to read_outputs(). The project path
  // is only composed here, so project_name has to equal the folder name the driver forms from the
  // KML's name, the selected features and the time mask.
  DriverBuild(const std::string& kml_name, const std::string& kml_text, const std::vector<std::string>& args,
              const std::string& project_name) {
    kml = dir / kml_name;
    base::write_file_atomic(kml, kml_text);
    std::vector<std::string> argv{RC_CLI_PATH, "launch", kml.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    out = run_command(argv);
    project = dir.path() / base::path_from_utf8(project_name);
    namemask = project_name;
    input = gdal_kml(kml);
  }
  // The overlay, the merged copy, and the lines of the drawing's layers
  // whose names begin with one of the prefixes.
  void read_outputs(const std::string& drawing_name, const std::vector<std::string>& layer_prefixes) {
    // Call this only after a successful build, because the three files it reads are the build's
    // outputs. The tool gets the drawing's path first, then the layer prefixes.
    std::vector<std::string> args{(project / base::path_from_utf8(drawing_name)).string()};
    args.insert(args.end(), layer_prefixes.begin(), layer_prefixes.end());
    const CommandResult r = run_python_tool("pipeline_dxf_lines.py", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    drawing = Json::parse(r.out);
    overlay = gdal_kml(overlay_file());
    hybrid = gdal_kml(hybrid_file());
  }
  // The project folder's name is repeated in both KML file names, so one wrong namemask makes both
  // files impossible to find.
  fs::path overlay_file() const { return project / base::path_from_utf8("ZELK_3D_KML_" + namemask + ".kml"); }
  fs::path hybrid_file() const { return project / base::path_from_utf8("HYBRID_ORIGINAL_PLUS_" + namemask + ".kml"); }

  std::vector<std::string> lines() const { return base::split(out.out, "\n"); }
  std::vector<std::string> logs() const {
    std::vector<std::string> texts;
    for (const std::string& l : lines()) {
      // Matches the raw start of the line, so it relies on "type" coming before "text" with no
      // spaces between. Only matching lines are parsed as JSON; other item kinds and plain output
      // are passed over.
      if (l.rfind(R"({"type":"log","text":")", 0) == 0) texts.push_back(Json::parse(l).at("text").get<std::string>());
    }
    return texts;
  }
  // The lines from the closing box on.
  std::vector<std::string> end_of_run() const {
    std::vector<std::string> out_lines;
    // Once the success box is seen the flag stays set, and the box's own line is kept too. That
    // makes it element 0 of the result, which is why the tests compare from index 1. Without a box
    // the result is empty and their size assertion fails.
    bool in = false;
    for (const std::string& l : lines()) {
      if (l.rfind(R"({"type":"info_box","title":"Thành công")", 0) == 0) in = true;
      if (in && !l.empty()) out_lines.push_back(l);
    }
    return out_lines;
  }
};

// The text goes in without JSON escaping, so this suits only texts free of quotes and backslashes.
// Accented letters are expected in the output as plain UTF-8.
std::string log_line(const std::string& text) { return R"({"type":"log","text":")" + text + "\"}"; }

// The layers GDAL read, by name, with their feature counts.
std::map<std::string, size_t> layer_counts(const Json& kml) {
  std::map<std::string, size_t> out;
  // Layers sharing a name would collapse into one entry, so a check on the map's size also shows
  // that the layer names are distinct.
  for (const Json& l : kml.at("layers")) out[l.at("name").get<std::string>()] = l.at("features").size();
  return out;
}

// Every layer of `part` is in `whole` with the same features, names and
// coordinates.
void expect_layers_within(const Json& part, const Json& whole) {
  // The check runs one way: `whole` may hold further layers, but a shared layer may not hold
  // further features. Features are paired by index, so their order counts as well. A failed ASSERT
  // leaves only this helper, and the calling test carries on.
  for (const Json& l : part.at("layers")) {
    const Json* same = gdal_layer(whole, l.at("name").get<std::string>());
    ASSERT_NE(same, nullptr) << l.at("name").get<std::string>();
    ASSERT_EQ(same->at("features").size(), l.at("features").size()) << l.at("name").get<std::string>();
    for (size_t i = 0; i < l.at("features").size(); ++i) {
      const Json& a = l.at("features").at(i);
      const Json& b = same->at("features").at(i);
      EXPECT_EQ(a.at("name").get<std::string>(), b.at("name").get<std::string>());
      EXPECT_EQ(a.at("type").get<std::string>(), b.at("type").get<std::string>());
      ASSERT_EQ(a.at("coords").size(), b.at("coords").size()) << a.at("name").get<std::string>();
      for (size_t k = 0; k < a.at("coords").size(); ++k) {
        // Longitude, latitude and altitude are compared exactly, without a tolerance: both sides
        // were read from KML text by the same reader, so a faithful copy gives identical doubles.
        for (size_t c = 0; c < 3; ++c)
          EXPECT_EQ(a.at("coords").at(k).at(c).get<double>(), b.at("coords").at(k).at(c).get<double>());
      }
    }
  }
}

// ---------------------------------------------------------------- terraces and contours

// The hill fixture with a fixed mark at its south-west corner, so that the
// test knows the frame's origin.
std::string hill_with_mark() {
  std::string kml = base::read_file(data_path("pipeline/hill.kml"));
  // The mark's longitude and latitude are the ones given to set_anchor() in the suite's setup.
  // Change them together, or every drawing point converted back to WGS84 is shifted.
  const std::string mark =
      "<Placemark><name>MOC_00</name><Point><coordinates>105.80004811,21.00005420,0</coordinates></Point>"
      "</Placemark>\n</Document>";
  // The inserted text ends with its own closing tag, so the document stays well formed with the
  // mark as its last child. If the fixture had no such tag, find() would return npos and replace()
  // would throw.
  kml.replace(kml.find("</Document>"), std::string("</Document>").size(), mark);
  return kml;
}

// One build serves all the tests of this suite, since running the driver and both readers for each
// would repeat the same work. The tests only read the shared members and so can run in any order.
class KmlOverlayContourBuild : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Đồi_Chè_2";

  static void SetUpTestSuite() {
    // The answers are consumed as the build's questions come, so their order matters. The fixed
    // time mask makes the folder and file names predictable. The first answer, 3405, must also be
    // the zone of the frame that converts the drawing back.
    build_ = new DriverBuild("hill.kml", hill_with_mark(),
                             {"--rows", "1", "--mode", "contour", "--elevation", data_path("pipeline/hill_heights.txt").string(),
                              "--timemask", "2024-05-01-101500", "--answer", "3405", "--answer", "V1", "--answer", "no",
                              "--answer", "1", "--answer", "no", "--answer", "yes", "--answer", "<default>"},
                             "hill_Đồi_Chè_2_2024-05-01-101500");
    ASSERT_EQ(build_->out.exit_code, 0) << build_->out.err;
    build_->read_outputs("3D_Result_contour_hill_Đồi_Chè_2_2024-05-01-101500__wb-3.0-ws-3.0-A-60.0-ZO-3.0.dxf",
                         {"3D-TERRACE_ADAPTIVE_", "3D-CONTOUR_3D_"});

    // The drawing's terrace edges and contours back in WGS84.
    geo::ProjContext proj;
    design::LocalFrame frame(proj, "3405");
    frame.set_anchor(105.80004811, 21.00005420);
    edges_ = new GeoPoints;
    contours_ = new GeoPoints;
    for (const Json& line : build_->drawing.at("lines")) {
      const std::string layer = line.at("layer").get<std::string>();
      const Json& pts = line.at("coords");
      // The contour layer also holds the boundary at its terrain heights.
      bool level = true;
      // Heights are compared exactly with the first vertex's: a line at 102, 102, 102 counts as a
      // contour, while one at 102, 102.4 is taken for the boundary and left out. One differing
      // vertex is enough.
      for (const Json& p : pts) level = level && p.at(2).get<double>() == pts.at(0).at(2).get<double>();
      // Edge layers carry a further suffix after the key, hence the prefix test; the contour layer
      // is matched by its full name.
      const bool edge = layer.rfind(std::string("3D-TERRACE_ADAPTIVE_") + kKey + "_", 0) == 0;
      const bool contour = layer == std::string("3D-CONTOUR_3D_") + kKey && level;
      if (contour) ++contour_lines_;
      for (const Json& p : pts) {
        const geo::XY g = frame.to_geo(p.at(0).get<double>(), p.at(1).get<double>());
        // The overlay lifts terrace edges 1 m and contours 3 m above the drawing. An edge drawn at
        // 104 is looked up at 105, a contour drawn at 104 at 107.
        if (edge) edges_->add(g, p.at(2).get<double>() + 1.0);
        if (contour) contours_->add(g, p.at(2).get<double>() + 3.0);
      }
    }
    edges_->sort();
    contours_->sort();
  }
  static void TearDownTestSuite() {
    delete edges_;
    delete contours_;
    delete build_;
  }

  static DriverBuild* build_;
  static GeoPoints* edges_;
  static GeoPoints* contours_;
  static size_t contour_lines_;
};
// Static pointers start as null, so the teardown's deletes do no harm when setup stops at its
// assertion before the point sets are created.
DriverBuild* KmlOverlayContourBuild::build_;
GeoPoints* KmlOverlayContourBuild::edges_;
GeoPoints* KmlOverlayContourBuild::contours_;
size_t KmlOverlayContourBuild::contour_lines_ = 0;

TEST_F(KmlOverlayContourBuild, OverlayFollowsTheClosingBoxAndPrecedesTheFinalItem) {
  const std::string overlay_name = "ZELK_3D_KML_" + build_->namemask + ".kml";
  const std::string hybrid_name = "HYBRID_ORIGINAL_PLUS_" + build_->namemask + ".kml";
  const auto end = build_->end_of_run();
  // The box, four log lines and the final item: the exact count also rules out any extra line
  // between them.
  ASSERT_EQ(end.size(), 6u) << build_->out.out;
  EXPECT_EQ(end[1], log_line("Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng..."));
  EXPECT_EQ(end[2], log_line("Đang sao chép và trộn dữ liệu vào nền KML gốc..."));
  EXPECT_EQ(end[3], log_line("--- XUẤT KML HYBRID THÀNH CÔNG: " + hybrid_name + " ---"));
  EXPECT_EQ(end[4], log_line("--- XUẤT KML THÀNH CÔNG: " + overlay_name + " ---"));
  EXPECT_EQ(end[5], R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
  // Searches the whole output, not just the closing lines, so an error item earlier in the build
  // fails the test too.
  EXPECT_EQ(build_->out.out.find(R"({"type":"error")"), std::string::npos);
}

// One label per accepted level, in the order the levels were cut; the edges
// of every level; every contour line of the drawing.
TEST_F(KmlOverlayContourBuild, GdalReadsOneLabelPerLevelTheEdgesAndTheContours) {
  const Json& kml = build_->overlay;
  std::vector<std::string> expected_labels;
  // The log gives sub-plot and level as a pair: "tầng 1_3" for this key becomes the expected label
  // "Khu: Đồi_Chè_2-Lô 1-T3". The overlay's labels add the height, as in "-Z104.0m", which the
  // second pattern strips before the comparison.
  const std::regex cut(std::string(kKey) + R"( : Đang vẽ tầng (\d+)_(\d+) \(Z=[-0-9.]+\))");
  for (const std::string& l : build_->logs()) {
    std::smatch m;
    if (std::regex_match(l, m, cut)) expected_labels.push_back("Khu: " + std::string(kKey) + "-Lô " + m[1].str() + "-T" + m[2].str());
  }
  // A lower bound, so that the comparisons below can't pass on an empty or nearly empty list.
  ASSERT_GE(expected_labels.size(), 5u);
  const Json* labels = gdal_layer(kml, "Label-Line-info");
  ASSERT_NE(labels, nullptr);
  ASSERT_EQ(labels->at("features").size(), expected_labels.size());
  const std::regex label(R"(Khu: (.*)-Z-?\d+\.\dm)");
  for (size_t i = 0; i < expected_labels.size(); ++i) {
    const Json& f = labels->at("features").at(i);
    std::smatch m;
    const std::string name = f.at("name").get<std::string>();
    ASSERT_TRUE(std::regex_match(name, m, label)) << name;
    EXPECT_EQ("Khu: " + m[1].str(), expected_labels[i]);
    EXPECT_EQ(f.at("type").get<std::string>(), "POINT");
    // A label has to sit on a vertex of a drawn terrace edge, at that edge's raised altitude.
    EXPECT_TRUE(edges_->has(f.at("coords").at(0).at(0).get<double>(), f.at("coords").at(0).at(1).get<double>(),
                            f.at("coords").at(0).at(2).get<double>()))
        << name;
  }

  size_t edge_points = 0, sub_plot_layers = 0, contour_points = 0;
  for (const Json& l : kml.at("layers")) {
    const std::string name = l.at("name").get<std::string>();
    const bool sub_plot = name.rfind("Phân khu ", 0) == 0;
    const bool contour = name == std::string("Duong dong muc tu nhien ") + kKey;
    // Sub-plots, contours and labels are the only layers allowed; an unexpected layer stops the
    // test here.
    ASSERT_TRUE(sub_plot || contour || name == "Label-Line-info") << name;
    sub_plot_layers += sub_plot;
    if (contour) {
      EXPECT_EQ(l.at("features").size(), contour_lines_);
    }
    for (const Json& f : l.at("features")) {
      if (name == "Label-Line-info") continue;
      EXPECT_EQ(f.at("type").get<std::string>(), "LINESTRING");
      for (const Json& p : f.at("coords")) {
        const GeoPoints& drawn = sub_plot ? *edges_ : *contours_;
        EXPECT_TRUE(drawn.has(p.at(0).get<double>(), p.at(1).get<double>(), p.at(2).get<double>()))
            << name << " " << base::format_real(p.at(0).get<double>()) << ","
            << base::format_real(p.at(1).get<double>()) << "," << base::format_real(p.at(2).get<double>());
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // lands on the one that fits the layer.
        ++(sub_plot ? edge_points : contour_points);
      }
      if (contour) {
        // Named by its level, 3 m below the line.
        const std::string level = f.at("name").get<std::string>();
        ASSERT_EQ(level.back(), 'm');
        // A name that isn't a number before its "m" becomes NAN, and a comparison with NAN fails.
        // A line named 104.0m must lie at 107.
        EXPECT_NEAR(base::parse_real(level.substr(0, level.size() - 1)).value_or(NAN) + 3.0,
                    f.at("coords").at(0).at(2).get<double>(), 1e-9);
      }
    }
  }
  EXPECT_EQ(sub_plot_layers, 2u);
  // Every point of every edge and contour of the drawing, none twice.
  EXPECT_EQ(edge_points, edges_->size());
  EXPECT_EQ(contour_points, contours_->size());
}

TEST_F(KmlOverlayContourBuild, MergedCopyHoldsEveryInputFeatureAndTheWholeOverlay) {
  expect_layers_within(build_->input, build_->hybrid);
  expect_layers_within(build_->overlay, build_->hybrid);
  // Holds only if no input layer shares its name with an overlay layer; a clash would make the map
  // smaller than the sum.
  EXPECT_EQ(layer_counts(build_->hybrid).size(),
            build_->input.at("layers").size() + build_->overlay.at("layers").size());
  const Json* input_layer = gdal_layer(build_->hybrid, "Đồi hai đỉnh");
  ASSERT_NE(input_layer, nullptr);
  ASSERT_EQ(input_layer->at("features").size(), 2u);
  EXPECT_EQ(input_layer->at("features").at(0).at("name").get<std::string>(), "Đồi Chè 2");
  EXPECT_EQ(input_layer->at("features").at(1).at("name").get<std::string>(), "MOC_00");

  const KmlXml overlay(build_->overlay_file());
  const KmlXml hybrid(build_->hybrid_file());
  // The count takes placemarks at any depth under the new folder, so it doesn't depend on how the
  // overlay's folders nest.
  EXPECT_EQ(hybrid.count("//k:Folder[k:name='QUY HOẠCH MỚI']//k:Placemark"), overlay.count("//k:Placemark"));
  EXPECT_EQ(hybrid.count("//k:Folder[k:name='QUY HOẠCH MỚI']//k:coordinates"), overlay.count("//k:coordinates"));
  // The new folder, then the overlay's four styles, end the Document.
  const std::string outline = hybrid.outline();
  const std::string styles = "Style s_outer\nStyle s_inner\nStyle s_label\nStyle s_contour\n";
  // Guards the subtraction below: with a shorter outline the unsigned difference would wrap round
  // and substr() would throw.
  ASSERT_GT(outline.size(), styles.size());
  EXPECT_EQ(outline.substr(outline.size() - styles.size()), styles) << outline;
  EXPECT_EQ(hybrid.string("name(/k:kml/k:Document/*[last()])"), "Style");
  EXPECT_EQ(hybrid.string("/k:kml/k:Document/*[last()]/@id"), "s_contour");
  // The four styles take positions last()-3 to last(), so the element just before them is the new
  // folder.
  EXPECT_EQ(hybrid.string("/k:kml/k:Document/*[last()-4]/k:name"), "QUY HOẠCH MỚI");
}

// ---------------------------------------------------------------- planting rows

class KmlOverlayPlantingBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    build_ = new DriverBuild("planting.kml", base::read_file(data_path("pipeline/planting.kml")),
                             {"--rows", "2,3", "--mode", "generate_straight_rows", "--timemask", "2024-05-01-101500",
                              "--answer", "3405", "--answer", "V1", "--answer", "<default>"},
                             "planting_Lô_Chè_1-Lô_chữ_U_2024-05-01-101500");
    ASSERT_EQ(build_->out.exit_code, 0) << build_->out.err;
    build_->read_outputs("3D_Result_generate_straight_rows_planting_Lô_Chè_1-Lô_chữ_U_2024-05-01-101500_.dxf",
                         {"2D_PLANT_ROWS_"});
    // Kept on the heap because the tests still convert points after setup ends. The frame is built
    // on the projection context, so the teardown deletes the frame first.
    proj_ = new geo::ProjContext;
    frame_ = new design::LocalFrame(*proj_, "3405");
    frame_->set_anchor(105.7995, 20.9995);  // MOC_00 of the fixture
  }
  static void TearDownTestSuite() {
    delete frame_;
    delete proj_;
    delete build_;
  }

  // The rows of a parcel as the drawing holds them, in WGS84 on the ground.
  static GeoPoints drawn_rows(const std::string& key, size_t* count) {
    GeoPoints out;
    *count = 0;
    for (const Json& line : build_->drawing.at("lines")) {
      // The layer name is compared in full, so one parcel's rows don't mix with the other's. The
      // count is of lines, while the returned set holds their points, already sorted for has().
      if (line.at("layer").get<std::string>() != "2D_PLANT_ROWS_" + key) continue;
      ++*count;
      for (const Json& p : line.at("coords"))
        out.add(frame_->to_geo(p.at(0).get<double>(), p.at(1).get<double>()), p.at(2).get<double>());
    }
    out.sort();
    return out;
  }

  static DriverBuild* build_;
  static geo::ProjContext* proj_;
  static design::LocalFrame* frame_;
};
DriverBuild* KmlOverlayPlantingBuild::build_;
geo::ProjContext* KmlOverlayPlantingBuild::proj_;
design::LocalFrame* KmlOverlayPlantingBuild::frame_;

TEST_F(KmlOverlayPlantingBuild, OverlayFollowsTheClosingBoxAndPrecedesTheFinalItem) {
  const auto end = build_->end_of_run();
  // One line more than the terrain build prints: the planting build also reports how many parcels
  // it integrated.
  ASSERT_EQ(end.size(), 7u) << build_->out.out;
  EXPECT_EQ(end[1], log_line("Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng..."));
  EXPECT_EQ(end[2], log_line("Đã tích hợp xong KML cho 2 lô đất."));
  EXPECT_EQ(end[3], log_line("Đang sao chép và trộn dữ liệu vào nền KML gốc..."));
  EXPECT_EQ(end[4], log_line("--- XUẤT KML HYBRID THÀNH CÔNG: HYBRID_ORIGINAL_PLUS_" + build_->namemask + ".kml ---"));
  EXPECT_EQ(end[5], log_line("--- XUẤT KML THÀNH CÔNG: ZELK_3D_KML_" + build_->namemask + ".kml ---"));
  EXPECT_EQ(end[6], R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})");
}

// Per parcel: its name at the centroid of its polygon, every row of the
// drawing on the ground, and one label per bed at the start of its first row.
TEST_F(KmlOverlayPlantingBuild, GdalReadsEachParcelsNameRowsAndBedLabels) {
  const Json& kml = build_->overlay;
  // Three layers for each of the two parcels: its name, its rows and its bed labels.
  EXPECT_EQ(layer_counts(kml).size(), 6u);
  const KmlXml input(build_->kml);
  struct Parcel {
    const char* name;
    const char* key;
    const char* rows_layer;
  };
  // Both parcels' row layers have the same name in the overlay; the second is read back with
  // "(#2)" added, so this table has to follow the order of the parcels.
  for (const Parcel& p : {Parcel{"Lô Chè 1", "Lô_Chè_1", "Hàng trồng (Lines)"},
                          Parcel{"Lô chữ U", "Lô_chữ_U", "Hàng trồng (Lines) (#2)"}}) {
    SCOPED_TRACE(p.name);
    // The centroid of the parcel polygon in the frame, back in WGS84.
    geo::Geos geos;
    // The centroid is taken in the frame's metres and only then turned back into degrees, since a
    // centroid computed directly on longitudes and latitudes need not be the same point.
    std::vector<geo::XY> ring;
    for (const geo::XYZ& v : kml_points(input.texts(std::string("//k:Placemark[k:name='") + p.name + "']//k:coordinates").at(0))) {
      ring.push_back(frame_->tr(v.x, v.y));
    }
    const geo::XY c = frame_->to_geo(geos.polygon(ring).centroid().x, geos.polygon(ring).centroid().y);
    const Json* name = gdal_layer(kml, std::string("Lô: ") + p.name);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->at("features").size(), 1u);
    EXPECT_EQ(name->at("features").at(0).at("name").get<std::string>(), std::string("TÊN LÔ: ") + p.name);
    EXPECT_NEAR(name->at("features").at(0).at("coords").at(0).at(0).get<double>(), c.x, kDegreeTolerance);
    EXPECT_NEAR(name->at("features").at(0).at("coords").at(0).at(1).get<double>(), c.y, kDegreeTolerance);

    size_t drawn_count = 0;
    const GeoPoints drawn = drawn_rows(p.key, &drawn_count);
    const Json* rows = gdal_layer(kml, p.rows_layer);
    ASSERT_NE(rows, nullptr);
    ASSERT_GT(drawn_count, 10u);
    EXPECT_EQ(rows->at("features").size(), drawn_count);
    size_t points = 0;
    std::vector<std::pair<std::string, std::vector<double>>> first_rows;
    for (const Json& r : rows->at("features")) {
      // A row's name gives its bed and its place in the bed, one of three: L12-H1 is the first row
      // of bed 12.
      EXPECT_TRUE(std::regex_match(r.at("name").get<std::string>(), std::regex(R"(L\d+-H[123])")))
          << r.at("name").get<std::string>();
      for (const Json& q : r.at("coords")) {
        EXPECT_TRUE(drawn.has(q.at(0).get<double>(), q.at(1).get<double>(), q.at(2).get<double>()));
        ++points;
      }
      const std::string label = r.at("name").get<std::string>();
      // For "L12-H1" this stores "L12" with the row's starting point; "L12-H2" is skipped. The
      // list ends up with one entry per bed, in the order of the rows.
      if (label.substr(label.size() - 3) == "-H1") {
        first_rows.push_back({label.substr(0, label.find('-')),
                              {r.at("coords").at(0).at(0).get<double>(), r.at("coords").at(0).at(1).get<double>()}});
      }
    }
    // Together with the lookups above, this shows that the overlay left out none of the drawing's
    // row points.
    EXPECT_EQ(points, drawn.size());

    const Json* labels = gdal_layer(kml, std::string("Nhãn ") + p.key + " (Points)");
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->at("features").size(), first_rows.size());
    for (size_t i = 0; i < first_rows.size(); ++i) {
      const Json& l = labels->at("features").at(i);
      EXPECT_EQ(l.at("name").get<std::string>(), first_rows[i].first);
      // Exact equality: the label has to repeat the very coordinates of the row's start.
      EXPECT_EQ(l.at("coords").at(0).at(0).get<double>(), first_rows[i].second[0]);
      EXPECT_EQ(l.at("coords").at(0).at(1).get<double>(), first_rows[i].second[1]);
      EXPECT_EQ(l.at("coords").at(0).at(2).get<double>(), 0.0);
    }
  }
}

TEST_F(KmlOverlayPlantingBuild, MergedCopyHoldsEveryInputFeatureTheRowsAndTheirStyles) {
  expect_layers_within(build_->input, build_->hybrid);
  expect_layers_within(build_->overlay, build_->hybrid);
  const Json* farm = gdal_layer(build_->hybrid, "Nông trại");
  ASSERT_NE(farm, nullptr);
  // The build selected only rows 2 and 3, yet the folder must still hold three features: the
  // merged copy keeps what was not selected.
  EXPECT_EQ(farm->at("features").size(), 3u);

  const KmlXml hybrid(build_->hybrid_file());
  EXPECT_NE(hybrid.outline().find("Folder QUY HOẠCH MỚI\n  Folder PHÂN LUỐNG HÀNG LOẠT_2024-05-01-101500\n"),
            std::string::npos)
      << hybrid.outline();
  // The ids are compared in document order, which fixes the shared styles first, then one row
  // style per parcel. The terrain build's s_contour is absent here.
  EXPECT_EQ(hybrid.texts("/k:kml/k:Document/k:Style/@id"),
            (std::vector<std::string>{"s_outer", "s_inner", "s_label", "style_rows_Lô_Chè_1", "style_rows_Lô_chữ_U"}));
  // The result is flat, colour then width for one parcel and the same pair for the next. KML
  // writes colours as alpha, blue, green, red, so ff00FF00 is opaque green.
  EXPECT_EQ(hybrid.texts("/k:kml/k:Document/k:Style[starts-with(@id, 'style_rows_')]/k:LineStyle/*"),
            (std::vector<std::string>{"ff00FF00", "2.0", "ff00FF00", "2.0"}));
  EXPECT_EQ(hybrid.count("//k:Folder[k:name='QUY HOẠCH MỚI']//k:Placemark"),
            KmlXml(build_->overlay_file()).count("//k:Placemark"));
}

}  // namespace
}  // namespace rc::test
