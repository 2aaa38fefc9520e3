// Step 1: the lattice and its order, the ring's vertices, the line mode's
// count, refusals, the names of files and folders, the written KML (read back
// by GDAL's KML driver and by libxml2), and the batch's lines and box.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <numbers>
#include <regex>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "base/unicode.h"
#include "input/step1.h"
#include "input_test_util.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;
using geo::GeomKind;
using geo::Geometry;
using geo::XY;

const std::string kFolder = "Rải điểm";

Geometry polygon(std::vector<XY> ring) { return {GeomKind::Polygon, std::move(ring)}; }
Geometry line(std::vector<XY> pts) { return {GeomKind::LineString, std::move(pts)}; }
Geometry point(XY p) { return {GeomKind::Point, {p}}; }

// An L-shaped parcel of about 0.87 ha near 21° N.
const std::vector<XY> kLRing = {{105.800, 21.000}, {105.801, 21.000},  {105.801, 21.0005},
                                {105.8005, 21.0005}, {105.8005, 21.001}, {105.800, 21.001},
                                {105.800, 21.000}};

// Independent point-in-polygon (crossing count) and distance to the outline.
bool inside(const std::vector<XY>& ring, XY p) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 2; i + 1 < ring.size(); j = i++) {
    const XY a = ring[i], b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}
double outline_distance(const std::vector<XY>& ring, XY p) {
  double best = INFINITY;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const XY a = ring[i], b = ring[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}
// Area centroid by the shoelace formula, relative to the first vertex so
// that large coordinates lose no digits.
XY centroid(const std::vector<XY>& ring) {
  const XY o = ring[0];
  double a = 0, cx = 0, cy = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const double x0 = ring[i].x - o.x, y0 = ring[i].y - o.y, x1 = ring[i + 1].x - o.x, y1 = ring[i + 1].y - o.y;
    const double cross = x0 * y1 - x1 * y0;
    a += cross;
    cx += (x0 + x1) * cross;
    cy += (y0 + y1) * cross;
  }
  return {o.x + cx / (3 * a), o.y + cy / (3 * a)};
}

TEST(Step1Scatter, GridKeepsInteriorNodesSouthToNorthThenTheRing) {
  const double step = 10.0;
  const auto pts = input::scatter_grid(polygon(kLRing), step);
  ASSERT_GT(pts.size(), kLRing.size());
  const size_t n_inner = pts.size() - kLRing.size();

  // The ring's vertices close the list, in ring order, the first vertex twice.
  EXPECT_EQ(std::vector<XY>(pts.begin() + static_cast<long>(n_inner), pts.end()), kLRing);

  // Interior nodes: strictly inside, south to north, then west to east.
  for (size_t i = 0; i < n_inner; ++i) {
    EXPECT_TRUE(inside(kLRing, pts[i])) << i;
    if (i > 0) {
      const XY a = pts[i - 1], b = pts[i];
      EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x < b.x)) << i;
    }
  }

  // Every lattice node clearly inside is kept: the lattice starts one step
  // below the box and steps by the spacing in metres.
  const double lat_c = centroid(kLRing).y;
  const double s_lat = step / 111132.0, s_lon = step / (111320.0 * std::cos(lat_c * std::numbers::pi / 180));
  size_t expected = 0;
  for (int j = 0; 21.0 - s_lat + j * s_lat < 21.001 + s_lat; ++j) {
    for (int k = 0; 105.8 - s_lon + k * s_lon < 105.801 + s_lon; ++k) {
      const XY node{105.8 - s_lon + k * s_lon, 21.0 - s_lat + j * s_lat};
      if (outline_distance(kLRing, node) < 1e-9) continue;
      if (!inside(kLRing, node)) continue;
      ++expected;
      const bool found = std::any_of(pts.begin(), pts.begin() + static_cast<long>(n_inner), [&](XY p) {
        return std::abs(p.x - node.x) < 1e-12 && std::abs(p.y - node.y) < 1e-12;
      });
      EXPECT_TRUE(found) << base::format_real(node.x) << "," << base::format_real(node.y);
    }
  }
  EXPECT_EQ(n_inner, expected);
  EXPECT_GT(expected, 60u);  // about 0.87 ha at 10 m
}

TEST(Step1Scatter, GridOnAParcelSmallerThanOneSpacingGivesOnlyItsRing) {
  const std::vector<XY> ring = {{105.8, 21.0}, {105.80001, 21.0}, {105.80001, 21.00001}, {105.8, 21.0}};
  EXPECT_EQ(input::scatter_grid(polygon(ring), 50.0), ring);
}

// A strip 44 m wide and about 2 km long: at 50 m no lattice node falls inside
// it, so its heights would rest on its four corners. Step 1 says so and
// still writes the corners; at 10 m the lattice fills it and nothing is said.
TEST(Step1Scatter, GridWithNoNodeInsideWarnsAndGoesOn) {
  const double lat = 21.0, dlat = 44.0 / 111132.0, dlon = 2000.0 / (111320.0 * std::cos(lat * std::numbers::pi / 180));
  const std::vector<XY> strip = {{105.8, lat}, {105.8 + dlon, lat}, {105.8 + dlon, lat + dlat}, {105.8, lat + dlat},
                                 {105.8, lat}};
  // A square of 10 m: the lattice's nodes 12.5 m apart start on its edge.
  const double side = 10.0 / 111132.0;
  const std::vector<XY> square = {{105.8, lat}, {105.8 + side, lat}, {105.8 + side, lat + side}, {105.8, lat + side},
                                  {105.8, lat}};
  struct Case {
    const std::vector<XY>* ring;
    double step;
    size_t min_points;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {&strip, 50.0, 5, {"Cảnh báo: lưới 50 m không có điểm nào bên trong Lô Dài Hẹp (chỉ có các đỉnh); hãy rải dày hơn."}},
      {&square, 12.5, 5, {"Cảnh báo: lưới 12.5 m không có điểm nào bên trong Lô Dài Hẹp (chỉ có các đỉnh); hãy rải dày hơn."}},
      {&strip, 10.0, 600, {}},
      {&square, 2.5, 14, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const input::GridScatter g = input::scatter_grid_parts(polygon(*c.ring), c.step);
    EXPECT_EQ(g.points.size(), g.inner + c.ring->size());
    EXPECT_GE(g.points.size(), c.min_points);
    ScratchDir dir;
    LogRecorder log;
    EXPECT_TRUE(input::execute_step1_batch(u8(dir / "m.kml"), "Lô Dài Hẹp", polygon(*c.ring), "grid", c.step, log.sink()));
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(list_dir(dir.path() / base::path_from_utf8(kFolder)).size(), 1u);
  }
}

TEST(Step1Scatter, GridClosesALineStringIntoAnArea) {
  const std::vector<XY> open = {{105.800, 21.000}, {105.801, 21.000}, {105.801, 21.001}, {105.800, 21.001}};
  const auto pts = input::scatter_grid(line(open), 10.0);
  ASSERT_GT(pts.size(), 5u);
  std::vector<XY> ring = open;
  ring.push_back(open.front());
  EXPECT_EQ(std::vector<XY>(pts.end() - 5, pts.end()), ring);
  // Three vertices ending on the first are closed once more: a ring of four.
  const std::vector<XY> three = {{0, 0}, {0.001, 0}, {0, 0}};
  const auto p3 = input::scatter_grid(line(three), 10.0);
  EXPECT_EQ(p3, (std::vector<XY>{{0, 0}, {0.001, 0}, {0, 0}, {0, 0}}));
}

// A point is kept only when the lattice node next to it equals it exactly.
TEST(Step1Scatter, GridOnAPointKeepsItOnlyOnAnExactNode) {
  const double step = 10.0;
  const auto exact = [&](XY p) {
    const double s_lat = step / 111132.0;
    const double s_lon = step / (111320.0 * std::cos(p.y * (std::numbers::pi / 180.0)));
    return (p.x - s_lon) + s_lon == p.x && (p.y - s_lat) + s_lat == p.y;
  };
  // Far from zero the round trip (x - s) + s is exact; close to zero it often is not.
  std::optional<XY> on, off;
  for (int i = 1; i < 400 && (!on || !off); ++i) {
    const XY p{i * 0.0000123, i * 0.0000071};
    (exact(p) ? on : off) = p;
  }
  ASSERT_TRUE(on && off);
  EXPECT_EQ(input::scatter_grid(point(*on), step), std::vector<XY>{*on});
  EXPECT_TRUE(input::scatter_grid(point(*off), step).empty());

  ScratchDir dir;
  LogRecorder log;
  EXPECT_FALSE(input::execute_step1_batch(u8(dir / "m.kml"), "Mốc", point(*off), "grid", step, log.sink()));
  EXPECT_EQ(log.lines, std::vector<std::string>{"   ! Không tạo được điểm nào cho Mốc"});
  EXPECT_FALSE(fs::exists(dir.path() / base::path_from_utf8(kFolder)));
}

TEST(Step1Scatter, LineModeCountsAndSpacing) {
  const double step = 10.0;
  const double d_lat = 1000.5 / 111132.0;  // 1000.5 m north-south
  const auto ns = input::scatter_line(line({{105.8, 21.0}, {105.8, 21.0 + d_lat}}), step);
  ASSERT_EQ(ns.size(), 101u);
  EXPECT_EQ(ns.front(), (XY{105.8, 21.0}));
  EXPECT_NEAR(ns.back().y, 21.0 + d_lat, 1e-12);
  for (size_t i = 1; i < ns.size(); ++i) EXPECT_NEAR(ns[i].y - ns[i - 1].y, d_lat / 100, 1e-12);

  // The same ground length east-west gives more points: longitude degrees
  // count like latitude degrees here.
  const double d_lon = 1000.5 / (111320.0 * std::cos(21.0 * std::numbers::pi / 180));
  const auto ew = input::scatter_line(line({{105.8, 21.0}, {105.8 + d_lon, 21.0}}), step);
  EXPECT_EQ(ew.size(), static_cast<size_t>(std::floor(d_lon * 111132.0 / step)) + 1);
  EXPECT_GT(ew.size(), ns.size());

  // Shorter than one spacing: its two ends.
  const auto shorty = input::scatter_line(line({{105.8, 21.0}, {105.80001, 21.00001}, {105.8, 21.00002}}), step);
  EXPECT_EQ(shorty, (std::vector<XY>{{105.8, 21.0}, {105.8, 21.00002}}));

  // A polygon is walked along its whole ring, from its first vertex back to it.
  const auto ring = input::scatter_line(polygon(kLRing), step);
  EXPECT_EQ(ring.front(), kLRing.front());
  EXPECT_NEAR(ring.back().x, kLRing.front().x, 1e-12);
  EXPECT_NEAR(ring.back().y, kLRing.front().y, 1e-12);
  double perimeter = 0;
  for (size_t i = 0; i + 1 < kLRing.size(); ++i) {
    perimeter += std::hypot(kLRing[i + 1].x - kLRing[i].x, kLRing[i + 1].y - kLRing[i].y);
  }
  EXPECT_EQ(ring.size(), static_cast<size_t>(std::floor(perimeter * 111132.0 / step)) + 1);
}

// Each of these fails through the "LỖI: " line, with nothing on disk.
TEST(Step1Scatter, FailuresGoThroughTheErrorLine) {
  struct Case {
    const char* what;
    Geometry geom;
    const char* mode;
    double step;
    const char* must_say;
  };
  const Case cases[] = {
      // Ordinary mistakes are said in Vietnamese, not in GEOS's words.
      {"point along a line", point({105.8, 21.0}), "line", 10,
       "LỖI: Không rải được điểm cho F: đối tượng là một điểm (Point): chỉ rải dọc theo được một đường (LineString) "
       "hoặc ranh một vùng (Polygon)"},
      {"two-vertex line as an area", line({{105.8, 21.0}, {105.9, 21.0}}), "grid", 10,
       "LỖI: Không rải được điểm cho F: đường chỉ có 2 đỉnh: cần ít nhất 3 đỉnh để khép thành vùng rải lưới"},
      {"zero spacing, grid", polygon(kLRing), "grid", 0, ""},
      {"zero spacing, line", polygon(kLRing), "line", 0, ""},
      {"negative spacing", polygon(kLRing), "grid", -5, ""},
      {"not a number", polygon(kLRing), "line", NAN, ""},
      {"infinite", polygon(kLRing), "grid", INFINITY, ""},
      {"too many lattice nodes", polygon(kLRing), "grid", 0.02, "lớn hơn"},
      {"too many points along the line", line({{0, 0}, {1, 0}}), "line", 0.001, "lớn hơn"},
      // A vertex that is not a number has no place along the line: no file of
      // "nan" points is written and counted as done.
      {"vertex not a number, line", line({{105.8, 21.0}, {NAN, 21.0}, {105.9, 21.0}}), "line", 10,
       "không đo được chiều dài"},
      {"infinite vertex, line", line({{105.8, 21.0}, {105.8, INFINITY}}), "line", 10, "không đo được chiều dài"},
      {"vertex not a number, ring along its outline",
       polygon({{105.8, 21.0}, {105.9, 21.0}, {105.9, NAN}, {105.8, 21.0}}), "line", 10, "không đo được chiều dài"},
      {"vertex not a number, grid", polygon({{105.8, 21.0}, {105.9, 21.0}, {105.9, NAN}, {105.8, 21.0}}), "grid", 10,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    LogRecorder log;
    EXPECT_FALSE(input::execute_step1_batch(u8(dir / "m.kml"), "F", c.geom, c.mode, c.step, log.sink()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("LỖI: ", 0), 0u) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.must_say), std::string::npos) << log.lines[0];
    EXPECT_FALSE(fs::exists(dir.path() / base::path_from_utf8(kFolder)));
  }
}

TEST(Step1Scatter, RefusalSaysHowManyPoints) {
  const double count = input::grid_candidate_count(polygon(kLRing), 0.02);
  EXPECT_GT(count, input::kMaxStep1Points);
  try {
    input::scatter_grid(polygon(kLRing), 0.02);
    FAIL() << "expected a refusal";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(base::format_fixed(count, 0)), std::string::npos) << e.what();
  }
}

TEST(Step1Names, SafeNamesFileNamesAndFolderLabels) {
  struct Case {
    const char* name;
    const char* mode;
    double step;
    const char* file;   // with the time 123456
    const char* label;
  };
  const Case cases[] = {
      {"Lô số 1", "grid", 10.0, "Lô_số_1_STEP10.0_GRID_123456.kml", "Lô số 1_GRID_10m"},
      {"Lô  2", "line", 2.5, "Lô__2_STEP2.5_LINE_123456.kml", "Lô  2_LINE_2m"},
      {"", "grid", 5e-05, "_STEP5e-05_GRID_123456.kml", "_GRID_0m"},
      {"?!/..", "grid", 1.0, "_STEP1.0_GRID_123456.kml", "?!/.._GRID_1m"},
      {"  Ruộng-2 (mới)\t", "grid", 100.0, "Ruộng2_mới_STEP100.0_GRID_123456.kml", "  Ruộng-2 (mới)\t_GRID_100m"},
      {"a_b ½ ٣", "grid", 1e16, "a_b_½_٣_STEP1e+16_GRID_123456.kml", "a_b ½ ٣_GRID_10000000000000000m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input::step1_file_name(c.name, c.mode, c.step, "123456"), c.file) << c.name;
    EXPECT_EQ(input::step1_folder_label(c.name, c.mode, c.step), c.label) << c.name;
  }
}

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::vector<const xmlNode*> element_children(const xmlNode* n) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  }
  return out;
}
std::string name_of(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }
std::string content_of(const xmlNode* n) {
  xmlChar* s = xmlNodeGetContent(n);
  std::string out(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return out;
}

TEST(Step1File, WrittenKmlReadsBackWithGdalAndLibxml2) {
  ScratchDir dir;
  const std::string kml = u8(dir / "farm.kml");
  LogRecorder log;
  const std::string name = "Lô A & <B>";
  ASSERT_TRUE(input::execute_step1_batch(kml, name, polygon(kLRing), "grid", 10.0, log.sink()));
  EXPECT_TRUE(log.lines.empty());
  const fs::path folder = dir.path() / base::path_from_utf8(kFolder);
  const auto files = list_dir(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("Lô_A__B_STEP10\\.0_GRID_[0-9]{6}\\.kml"))) << files[0];
  const fs::path file = folder / base::path_from_utf8(files[0]);
  const std::string bytes = read_text(file);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                        "  <Document>\n    <Folder>\n",
                        0),
            0u)
      << bytes.substr(0, 200);

  // libxml2: exactly kml / Document / Folder / (name, Placemark / Point / coordinates ...).
  std::unique_ptr<xmlDoc, XmlDocFree> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
  ASSERT_TRUE(doc);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(name_of(root), "kml");
  ASSERT_TRUE(root->ns);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root->ns->href)), "http://www.opengis.net/kml/2.2");
  EXPECT_FALSE(root->ns->prefix);
  EXPECT_FALSE(root->properties);
  const auto docs = element_children(root);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(name_of(docs[0]), "Document");
  const auto folders = element_children(docs[0]);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(name_of(folders[0]), "Folder");
  const auto items = element_children(folders[0]);
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(name_of(items[0]), "name");
  EXPECT_EQ(content_of(items[0]), "Lô A & <B>_GRID_10m");
  const auto expected_points = input::scatter_grid(polygon(kLRing), 10.0);
  ASSERT_EQ(items.size() - 1, expected_points.size());
  std::vector<std::string> written;
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_EQ(name_of(items[i]), "Placemark");
    const auto pt = element_children(items[i]);
    ASSERT_EQ(pt.size(), 1u);
    EXPECT_EQ(name_of(pt[0]), "Point");
    const auto co = element_children(pt[0]);
    ASSERT_EQ(co.size(), 1u);
    EXPECT_EQ(name_of(co[0]), "coordinates");
    written.push_back(content_of(co[0]));
    const XY& p = expected_points[i - 1];
    EXPECT_EQ(written.back(), base::format_real(p.x) + "," + base::format_real(p.y) + ",0");
  }

  // GDAL's KML driver: one point per sample, at the coordinates written.
  const auto r = run_python_tool("input_kml_points.py", {u8(file)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = base::split(std::string(base::rstrip(r.out)), "\n");
  ASSERT_EQ(lines.size(), written.size() + 1);
  EXPECT_EQ(lines[0], "layer\tLô A & <B>_GRID_10m");
  for (size_t i = 0; i < written.size(); ++i) {
    const std::string w = written[i];
    EXPECT_EQ(lines[i + 1], "Point\t" + w.substr(0, w.size() - 2) + ",0.0");
  }
}

// The Placemarks go to the file in chunks of text: a file of more than two
// chunks holds every point exactly once, in order, with nothing lost at a
// chunk's end and nothing carried over into the next.
TEST(Step1File, PointsOfSeveralChunksAreEachWrittenOnce) {
  ScratchDir dir;
  LogRecorder log;
  // 1,300 m north-south at 1 m: 1,301 points, about 145 kB of Placemarks.
  const Geometry track = line({{105.8, 21.0}, {105.8, 21.0 + 1300.5 / 111132.0}});
  const auto expected = input::scatter_line(track, 1.0);
  ASSERT_EQ(expected.size(), 1301u);
  ASSERT_TRUE(input::execute_step1_batch(u8(dir / "farm.kml"), "Tuyến dài", track, "line", 1.0, log.sink()));
  const fs::path folder = dir.path() / base::path_from_utf8(kFolder);
  const auto files = list_dir(folder);
  ASSERT_EQ(files.size(), 1u);
  const fs::path file = folder / base::path_from_utf8(files[0]);
  const std::string bytes = read_text(file);
  ASSERT_GT(bytes.size(), 2u * 65536);

  std::unique_ptr<xmlDoc, XmlDocFree> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
  ASSERT_TRUE(doc);
  const auto items = element_children(element_children(element_children(xmlDocGetRootElement(doc.get()))[0])[0]);
  ASSERT_EQ(items.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    const XY& p = expected[i];
    ASSERT_EQ(content_of(items[i + 1]), base::format_real(p.x) + "," + base::format_real(p.y) + ",0") << i;
  }
  // The pretty-printing runs on across the chunks: every Placemark line is
  // indented alike and the Folder closes at its own depth.
  size_t placemarks = 0;
  for (size_t at = bytes.find("<Placemark>"); at != std::string::npos; at = bytes.find("<Placemark>", at + 1)) {
    ASSERT_EQ(bytes.compare(at - 7, 7, "\n      "), 0) << at;
    ++placemarks;
  }
  EXPECT_EQ(placemarks, expected.size());
  EXPECT_TRUE(bytes.ends_with("\n      </Placemark>\n    </Folder>\n  </Document>\n</kml>\n"))
      << bytes.substr(bytes.size() - 80);

  // GDAL's KML driver finds the same number of points.
  const auto r = run_python_tool("input_kml_points.py", {u8(file)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(base::split(std::string(base::rstrip(r.out)), "\n").size(), expected.size() + 1);
}

TEST(Step1File, DocumentTextIsPrettyPrintedAndEscaped) {
  EXPECT_EQ(input::sample_points_kml("A & <B>_GRID_10m", {{1.5, 2.0}, {5e-05, -0.25}}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
            "  <Document>\n"
            "    <Folder>\n"
            "      <name>A &amp; &lt;B&gt;_GRID_10m</name>\n"
            "      <Placemark>\n"
            "        <Point>\n"
            "          <coordinates>1.5,2.0,0</coordinates>\n"
            "        </Point>\n"
            "      </Placemark>\n"
            "      <Placemark>\n"
            "        <Point>\n"
            "          <coordinates>5e-05,-0.25,0</coordinates>\n"
            "        </Point>\n"
            "      </Placemark>\n"
            "    </Folder>\n"
            "  </Document>\n"
            "</kml>\n");
}

TEST(Step1File, SameNameWithinABatchGetsASuffixAndOtherFilesStay) {
  ScratchDir dir;
  const fs::path folder = dir.path() / base::path_from_utf8(kFolder);
  fs::create_directories(folder);
  write_text(folder / "khác.txt", "giữ nguyên");
  const std::vector<geo::KmlFeature> features(3, geo::KmlFeature{"Layer", polygon(kLRing), ""});
  // Retry when the clock's second changes during the batch (the names then differ anyway).
  for (int attempt = 0; attempt < 5; ++attempt) {
    for (const auto& f : list_dir(folder)) {
      if (f != "khác.txt") fs::remove(folder / base::path_from_utf8(f));
    }
    const std::string before = base::local_time_text("%H%M%S");
    LogRecorder log;
    const auto r = input::run_step1_batch(u8(dir / "m.kml"), features, {0, 1, 2}, "line", 25.0, log.sink());
    const std::string after = base::local_time_text("%H%M%S");
    EXPECT_EQ(r.done, 3);
    if (before != after) continue;
    const std::string stem = "Layer_STEP25.0_LINE_" + before;
    EXPECT_EQ(list_dir(folder), (std::vector<std::string>{stem + ".kml", stem + "_2.kml", stem + "_3.kml", "khác.txt"}));
    EXPECT_EQ(read_text(folder / "khác.txt"), "giữ nguyên");
    return;
  }
  FAIL() << "the clock kept changing second";
}

// A 300-letter name is cut so the file name holds 255 bytes at most, on a
// character boundary; equal long names in one batch still get their own
// files.
TEST(Step1File, LongNamesAreCutAndStillToldApart) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "Đồ";
  const std::string tail = "_STEP10.0_GRID_123456.kml";  // 25 bytes: 230 left for the name
  const std::string file = input::step1_file_name(name, "grid", 10.0, "123456");
  EXPECT_LE(file.size(), base::kMaxFileNameBytes);
  EXPECT_TRUE(base::is_valid_utf8(file));
  EXPECT_EQ(file, name.substr(0, 230 / 5 * 5) + tail);  // whole "Đồ" pairs of 5 bytes: 46 of them
  // Eleven bytes spare: 219 for the name, which ends on a whole letter (217 bytes).
  EXPECT_EQ(input::step1_file_name(name, "grid", 10.0, "123456", 11), name.substr(0, 217) + tail);

  ScratchDir dir;
  const std::vector<geo::KmlFeature> features(2, geo::KmlFeature{name, polygon(kLRing), ""});
  for (int attempt = 0; attempt < 5; ++attempt) {
    const fs::path folder = dir.path() / base::path_from_utf8(kFolder);
    fs::remove_all(folder);
    const std::string before = base::local_time_text("%H%M%S");
    LogRecorder log;
    const auto r = input::run_step1_batch(u8(dir / "m.kml"), features, {0, 1}, "grid", 10.0, log.sink());
    EXPECT_EQ(r.done, 2) << base::join(log.lines, "\n");
    if (before != base::local_time_text("%H%M%S")) continue;
    const auto files = list_dir(folder);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) EXPECT_LE(f.size(), base::kMaxFileNameBytes) << f;
    EXPECT_NE(files[0], files[1]);
    return;
  }
  FAIL() << "the clock kept changing second";
}

TEST(Step1File, AFolderThatCannotBeMadeFailsThatFeatureOnly) {
  ScratchDir dir;
  write_text(dir.path() / base::path_from_utf8(kFolder), "một tệp, không phải thư mục");
  LogRecorder log;
  EXPECT_FALSE(input::execute_step1_batch(u8(dir / "m.kml"), "A", polygon(kLRing), "grid", 10.0, log.sink()));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("LỖI: ", 0), 0u);
}

TEST(Step1Batch, RowsInTableOrderProgressLinesAndTheClosingBox) {
  ScratchDir dir;
  const std::vector<geo::KmlFeature> features = {
      {"Lô 1", polygon(kLRing), ""},
      {"Mốc", point({105.8, 21.0}), ""},
      {"Tuyến", line({{105.8, 21.0}, {105.801, 21.0}}), ""},
  };
  const auto rows = input::rows_in_table_order({2, 0, 2});
  EXPECT_EQ(rows, (std::vector<int>{0, 2}));
  LogRecorder log;
  const auto r = input::run_step1_batch(u8(dir / "m.kml"), features, rows, "grid", 10.0, log.sink());
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.total, 2);
  ASSERT_EQ(log.lines.size(), 7u);
  EXPECT_EQ(log.lines[0], "--- BẮT ĐẦU XỬ LÝ BATCH RẢI ĐIỂM (2 ĐỐI TƯỢNG) ---");
  EXPECT_EQ(log.lines[1], "[1/2] Đang rải điểm cho: Lô 1...");
  EXPECT_EQ(log.lines[2], "   > THÀNH CÔNG");
  EXPECT_EQ(log.lines[3], "[2/2] Đang rải điểm cho: Tuyến...");
  EXPECT_EQ(log.lines[4].rfind("LỖI: ", 0), 0u);  // a two-vertex line makes no area
  EXPECT_EQ(log.lines[5], "   > THẤT BẠI");
  EXPECT_EQ(log.lines[6], "--- HOÀN THÀNH: 1/2 file đã xuất ---");
  EXPECT_EQ(r.alert, input::info_alert("Xong", "Đã rải xong 1 đối tượng."));

  LogRecorder none;
  const auto r0 = input::run_step1_batch(u8(dir / "m.kml"), features, {2}, "grid", 10.0, none.sink());
  EXPECT_EQ(r0.done, 0);
  ASSERT_FALSE(none.lines.empty());
  EXPECT_EQ(none.lines.back(), "--- HOÀN THÀNH: 0/1 file đã xuất ---");
  EXPECT_EQ(r0.alert, input::info_alert("Xong", "Đã rải xong 0 đối tượng."));
}

TEST(Step1Window, SelectionAndSpacingAnswers) {
  EXPECT_EQ(input::step1_selection_alert({}),
            input::warning_alert("Chú ý", "Vui lòng chọn ít nhất một đối tượng trên bảng."));
  EXPECT_FALSE(input::step1_selection_alert({0}));

  using K = input::Step1Spacing::Kind;
  struct Case {
    std::optional<std::string> answer;
    K kind;
    double metres;
  };
  const Case cases[] = {
      {std::nullopt, K::Silent, 0}, {"", K::Silent, 0},      {"10", K::Ok, 10},     {" 2.5 ", K::Ok, 2.5},
      {"1e-3", K::Ok, 0.001},       {"0,5", K::Refused, 0},  {"mười", K::Refused, 0}, {"0", K::Refused, 0},
      {"-3", K::Refused, 0},        {"nan", K::Refused, 0},  {"inf", K::Refused, 0},  {"   ", K::Refused, 0},
  };
  for (const Case& c : cases) {
    const auto s = input::read_step1_spacing(c.answer);
    EXPECT_EQ(s.kind, c.kind) << c.answer.value_or("<none>");
    if (c.kind == K::Ok) {
      EXPECT_EQ(s.metres, c.metres);
    }
    if (c.kind == K::Refused) {
      EXPECT_EQ(s.alert, input::error_alert("Lỗi", "Vui lòng nhập con số hợp lệ."));
    } else {
      EXPECT_FALSE(s.alert);
    }
  }
}

}  // namespace
}  // namespace rc::test
