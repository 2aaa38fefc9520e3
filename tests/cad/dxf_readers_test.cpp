// Drawings written by the DXF writer, read back by readers that are not ours:
// ezdxf (audit with zero errors and zero fixes, content as written) and GDAL
// (entity count and geometry), plus our own structure check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "cad/dxf.h"
#include "cad/dxf_readers.h"
#include "cad/dxf_structure.h"
#include "support/test_support.h"

namespace rc::cad {
namespace {

using rc::test::Json;

Attribs on(std::string layer) {
  Attribs a;
  a.layer = std::move(layer);
  return a;
}

// What one entity should read back as: its type, layer, colour (256 =
// BYLAYER) and its numbers in the order the ezdxf summary gives them.
struct Expect {
  std::string type;
  std::string layer;
  int color = 256;
  std::vector<double> nums;
  bool closed = false;
  std::string block;  // INSERT: block name
};

// Adds entities to a Document and records what each should read back as.
class Recorder {
 public:
  explicit Recorder(Document& doc) : doc_(doc) {}

  EntitySpace& block(const std::string& name) { return doc_.new_block(name); }

  void lwpolyline(EntitySpace& s, std::vector<Vec2> pts, Attribs a, bool closed = false, double elev = 0) {
    s.add_lwpolyline(pts, a, closed, elev);
    Expect e{"LWPOLYLINE", a.layer, a.color.value_or(256), {elev}, closed, ""};
    for (const auto& p : pts) e.nums.insert(e.nums.end(), {p.x, p.y});
    push(s, e);
  }
  void polyline3d(EntitySpace& s, std::vector<Vec3> pts, Attribs a, bool closed) {
    s.add_polyline3d(pts, a, closed);
    Expect e{"POLYLINE", a.layer, a.color.value_or(256), {}, closed, ""};
    for (const auto& p : pts) e.nums.insert(e.nums.end(), {p.x, p.y, p.z});
    push(s, e);
  }
  void face(EntitySpace& s, Vec3 p, Vec3 q, Vec3 r, Attribs a) {
    s.add_3dface(p, q, r, a);
    push(s, {"3DFACE", a.layer, a.color.value_or(256), {p.x, p.y, p.z, q.x, q.y, q.z, r.x, r.y, r.z, r.x, r.y, r.z}, false, ""});
  }
  void line(EntitySpace& s, Vec3 p, Vec3 q, Attribs a) {
    s.add_line(p, q, a);
    push(s, {"LINE", a.layer, a.color.value_or(256), {p.x, p.y, p.z, q.x, q.y, q.z}, false, ""});
  }
  void arc(EntitySpace& s, Vec3 c, double r, double a0, double a1, Attribs a) {
    s.add_arc(c, r, a0, a1, a);
    push(s, {"ARC", a.layer, a.color.value_or(256), {c.x, c.y, c.z, r, a0, a1}, false, ""});
  }
  void circle(EntitySpace& s, Vec3 c, double r, Attribs a) {
    s.add_circle(c, r, a);
    push(s, {"CIRCLE", a.layer, a.color.value_or(256), {c.x, c.y, c.z, r}, false, ""});
  }
  void insert(EntitySpace& s, const std::string& blk, Vec3 at, Attribs a) {
    s.add_insert(blk, at, a);
    push(s, {"INSERT", a.layer, a.color.value_or(256), {at.x, at.y, at.z, 1, 1, 1, 0}, false, blk});
  }

  std::map<std::string, std::vector<Expect>> spaces;  // "" = model space

 private:
  void push(EntitySpace& s, Expect e) {
    spaces[s.name() == "*Model_Space" ? "" : s.name()].push_back(std::move(e));
  }
  Document& doc_;
};

// The numbers of an ezdxf entity summary, in the order of Expect::nums.
std::vector<double> summary_nums(const Json& e) {
  std::vector<double> out;
  auto add_vec = [&](const Json& v) {
    for (const auto& c : v) out.push_back(c.get<double>());
  };
  const std::string t = e.at("type").get<std::string>();
  if (t == "LWPOLYLINE") {
    out.push_back(e.at("elevation").get<double>());
    for (const auto& p : e.at("points")) add_vec(p);
  } else if (t == "POLYLINE" || t == "3DFACE") {
    for (const auto& p : e.at("points")) add_vec(p);
  } else if (t == "LINE") {
    add_vec(e.at("start"));
    add_vec(e.at("end"));
  } else if (t == "ARC" || t == "CIRCLE") {
    add_vec(e.at("center"));
    out.push_back(e.at("radius").get<double>());
    if (t == "ARC") {
      out.push_back(e.at("start_angle").get<double>());
      out.push_back(e.at("end_angle").get<double>());
    }
  } else if (t == "INSERT") {
    add_vec(e.at("insert"));
    out.push_back(e.at("xscale").get<double>());
    out.push_back(e.at("yscale").get<double>());
    out.push_back(e.at("zscale").get<double>());
    out.push_back(e.at("rotation").get<double>());
  }
  return out;
}

void expect_entities(const Json& got, const std::vector<Expect>& want, const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < want.size(); ++i) {
    const Json& g = got.at(i);
    const Expect& w = want[i];
    SCOPED_TRACE(where + " entity " + std::to_string(i) + " " + w.type);
    EXPECT_EQ(g.at("type").get<std::string>(), w.type);
    EXPECT_EQ(g.at("layer").get<std::string>(), w.layer);
    EXPECT_EQ(g.at("color").get<int>(), w.color);
    EXPECT_EQ(summary_nums(g), w.nums);  // exact: shortest round-trip text
    if (w.type == "LWPOLYLINE" || w.type == "POLYLINE") {
      EXPECT_EQ(g.at("closed").get<bool>(), w.closed);
    }
    if (w.type == "POLYLINE") {
      EXPECT_TRUE(g.at("is_3d").get<bool>());
      ASSERT_EQ(g.at("vertex_layers").size(), 1u);
      EXPECT_EQ(g.at("vertex_layers").at(0).get<std::string>(), w.layer);
      ASSERT_EQ(g.at("vertex_owners").size(), 1u);
      EXPECT_EQ(g.at("vertex_owners").at(0).get<std::string>(), g.at("handle").get<std::string>());
    }
    if (w.type == "INSERT") {
      EXPECT_EQ(g.at("name").get<std::string>(), w.block);
    }
  }
}

// The sample: every entity kind, blocks three deep, Vietnamese names, a
// layer that nobody created, DASHED with a lineweight, case-blind lookups.
struct Sample {
  Document doc;
  Recorder rec{doc};
  std::vector<std::vector<std::string>> layers;  // name, colour, linetype, lineweight as written

  Sample() {
    doc.add_layer("VX_LÔ_SỐ_1_RANH", 7, "DASHED", 35);
    doc.add_layer("2D-VX_BANGTEN", 2);
    doc.add_layer("VX_DIEM_MARKER", 1, "Continuous", 18);
    doc.ensure_layer("3D-MESH_3D_Đồi_Chè", 8);
    doc.ensure_layer("3d-mesh_3d_đồi_chè", 3);  // same layer: left as it was
    doc.ensure_layer("2D_COMPASS_BASE", 7);

    // Tag: geometry and name sub-blocks inserted into the tag block.
    auto& geom = rec.block("TAG_Lô_1_Bản 2_GEOM");
    rec.arc(geom, {0, 0, 0}, 4.2, 5, 355, {"0", 2});
    rec.line(geom, {-2.94, 0, 0}, {2.94, 0, 0}, {"0", 2});
    auto& name = rec.block("TAG_Lô_1_Bản 2_NAME");
    rec.lwpolyline(name, {{-3.1, 0.441}, {-2.6845, 1.911}, {-2.269, 0.441}}, {"2D-VX_BANGTEN", 2});
    rec.lwpolyline(name, {{-2.9, 0.93}, {-2.47, 0.93}}, {"2D-VX_BANGTEN", 2});
    auto& tag = rec.block("TAG_Lô_1_Bản 2");
    rec.insert(tag, "TAG_Lô_1_Bản 2_GEOM", {0, 0, 0}, {});
    rec.insert(tag, "tag_lô_1_bản 2_name", {0, 0, 0}, {});  // any case finds the block
    rec.spaces["TAG_Lô_1_Bản 2"].back().block = "TAG_Lô_1_Bản 2_NAME";

    // Point marker with its name.
    auto& marker = rec.block("MARKER_ĐIỂM_A");
    rec.arc(marker, {0, 0, 0}, 2, 10, 350, {"0", 1});
    rec.line(marker, {-1.2, 0, 0}, {1.2, 0, 0}, {"0", 1});
    rec.line(marker, {0, -1.2, 0}, {0, 1.2, 0}, {"0", 1});
    rec.lwpolyline(marker, {{2.4, 9.0}, {3.2, 10.6}}, {"VX_DIEM_MARKER", 2});

    // Feature block: outline, the marker and the tag.
    auto& feature = rec.block("FEATURE_LÔ_SỐ_1_VX");
    rec.lwpolyline(feature,
                   {{0.1, 0.2}, {120.75, 0.2}, {120.75, 80.125}, {0.1, 80.125}}, on("VX_LÔ_SỐ_1_RANH"), true);
    rec.insert(feature, "MARKER_ĐIỂM_A", {15.5, 22.25, 0}, on("VX_DIEM_MARKER"));
    rec.insert(feature, "TAG_Lô_1_Bản 2", {60.425, 40.1625, 0.1}, on("2D-VX_BANGTEN"));

    // Model space.
    auto& ms = doc.modelspace();
    rec.insert(ms, "FEATURE_LÔ_SỐ_1_VX", {0, 0, 0}, {});
    rec.face(ms, {0.1, 0.2, 101.5}, {10.3, 0.2, 102.25}, {0.1, 9.7, 103.0625}, on("3D-MESH_3D_Đồi_Chè"));
    rec.face(ms, {10.3, 0.2, 102.25}, {10.3, 9.7, 104.0}, {0.1, 9.7, 103.0625}, on("3d-mesh_3d_đồi_chè"));
    rec.spaces[""].back().layer = "3D-MESH_3D_Đồi_Chè";  // written under the layer's own spelling
    rec.polyline3d(ms, {{0, 0, 121.5}, {50, 0, 121.5}, {50, 40, 121.5}, {0, 0, 121.5}},
                   {"3D-SUB_PLOT_Đồi_Chè_00", 1}, false);
    rec.polyline3d(ms, {{1.5, 2.5, 100.125}, {20.25, 3.75, 101.0}, {40.0, 1.0, 99.875}}, {"3D-ROAD_TIM", 5}, true);
    rec.circle(ms, {0.1, 0.2, 0}, 10, on("2D_COMPASS_BASE"));
    rec.line(ms, {0.1, -9.8, 0}, {0.1, 10.2, 0}, on("2D_COMPASS_BASE"));
    rec.arc(ms, {5, 5, 0}, 3.5, 300, 45, {"2D_COMPASS_BASE", 4});
    rec.lwpolyline(ms, {{7.25, -3.5}}, on("Điểm đơn"), false, 12.5);

    layers = {{"0", "7", "Continuous", "-3"},
              {"VX_LÔ_SỐ_1_RANH", "7", "DASHED", "35"},
              {"2D-VX_BANGTEN", "2", "Continuous", "-3"},
              {"VX_DIEM_MARKER", "1", "Continuous", "18"},
              {"3D-MESH_3D_Đồi_Chè", "8", "Continuous", "-3"},
              {"2D_COMPASS_BASE", "7", "Continuous", "-3"},
              {"3D-SUB_PLOT_Đồi_Chè_00", "7", "Continuous", "-3"},
              {"3D-ROAD_TIM", "7", "Continuous", "-3"},
              {"Điểm đơn", "7", "Continuous", "-3"}};
  }

  // Entities of the model space with inserts expanded, as GDAL gives them:
  // type, layer (an entity on layer "0" inside a block takes the layer of
  // its insert) and coordinates moved by the insertion points.
  struct Flat {
    std::string type;
    std::string layer;
    std::vector<double> nums;
    bool planar = false;  // an LWPOLYLINE at elevation 0: GDAL keeps it 2D even when an insert lifts it
  };
  void flatten(const std::string& space, double dx, double dy, double dz, const std::string& insert_layer,
               std::vector<Flat>& out) const {
    for (const Expect& e : rec.spaces.at(space)) {
      const std::string layer = (e.layer == "0" && !space.empty()) ? insert_layer : e.layer;
      if (e.type == "INSERT") {
        flatten(e.block, dx + e.nums[0], dy + e.nums[1], dz + e.nums[2], layer, out);
        continue;
      }
      Flat f{e.type, layer, e.nums, e.type == "LWPOLYLINE" && e.nums[0] == 0.0};
      if (e.type == "LWPOLYLINE") {
        std::vector<double> n;
        for (size_t i = 1; i + 1 < e.nums.size(); i += 2) n.insert(n.end(), {e.nums[i] + dx, e.nums[i + 1] + dy, e.nums[0] + dz});
        f.nums = n;
      } else if (e.type == "POLYLINE" || e.type == "3DFACE" || e.type == "LINE") {
        for (size_t i = 0; i < f.nums.size(); i += 3) {
          f.nums[i] += dx;
          f.nums[i + 1] += dy;
          f.nums[i + 2] += dz;
        }
      }
      out.push_back(f);
    }
  }
};

class DxfReadersTest : public ::testing::Test {
 protected:
  rc::test::ScratchDir dir;
};

TEST_F(DxfReadersTest, SampleDrawingReadsBackExactlyInEzdxfWithZeroFixes) {
  Sample s;
  const auto path = dir / "Bản vẽ mẫu.dxf";
  s.doc.save(path);

  const Json sum = rc::test::ezdxf_summary(path);
  ASSERT_FALSE(sum.contains("read_error"));
  EXPECT_EQ(sum.at("errors").size(), 0u) << rc::test::audit_text(sum);
  EXPECT_EQ(sum.at("fixes").size(), 0u) << rc::test::audit_text(sum);
  EXPECT_EQ(sum.at("version").get<std::string>(), "AC1032");
  EXPECT_EQ(sum.at("header").at("$DWGCODEPAGE").get<std::string>(), "ANSI_1252");
  EXPECT_EQ(sum.at("header").at("$INSUNITS").get<std::string>(), "6");

  // Layers: created ones as created, the unknown ones with colour 7.
  ASSERT_EQ(sum.at("layers").size(), s.layers.size());
  for (size_t i = 0; i < s.layers.size(); ++i) {
    const Json& l = sum.at("layers").at(i);
    EXPECT_EQ(l.at("name").get<std::string>(), s.layers[i][0]);
    EXPECT_EQ(std::to_string(l.at("color").get<int>()), s.layers[i][1]) << s.layers[i][0];
    EXPECT_EQ(l.at("linetype").get<std::string>(), s.layers[i][2]) << s.layers[i][0];
    EXPECT_EQ(std::to_string(l.at("lineweight").get<int>()), s.layers[i][3]) << s.layers[i][0];
  }
  // DASHED has a dash pattern: total length, dash, gap.
  bool dashed = false;
  for (const auto& lt : sum.at("linetypes")) {
    if (lt.at("name").get<std::string>() != "DASHED") continue;
    dashed = true;
    ASSERT_EQ(lt.at("pattern").size(), 3u);
    EXPECT_GT(lt.at("pattern").at(1).get<double>(), 0.0);
    EXPECT_LT(lt.at("pattern").at(2).get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(lt.at("pattern").at(0).get<double>(),
                     lt.at("pattern").at(1).get<double>() - lt.at("pattern").at(2).get<double>());
  }
  EXPECT_TRUE(dashed);

  // Blocks, in creation order, each with its entities.
  const std::vector<std::string> names = s.doc.block_names();
  ASSERT_EQ(sum.at("blocks").size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const Json& b = sum.at("blocks").at(i);
    EXPECT_EQ(b.at("name").get<std::string>(), names[i]);
    EXPECT_EQ(b.at("base_point").at(0).get<double>(), 0.0);
    EXPECT_EQ(b.at("base_point").at(1).get<double>(), 0.0);
    EXPECT_EQ(b.at("base_point").at(2).get<double>(), 0.0);
    expect_entities(b.at("entities"), s.rec.spaces.at(names[i]), names[i]);
  }
  expect_entities(sum.at("modelspace"), s.rec.spaces.at(""), "model space");

  // Nesting: model space -> feature -> marker, tag -> tag's sub-blocks.
  const Json& tree = sum.at("insert_tree");
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.at(0).at("name").get<std::string>(), "FEATURE_LÔ_SỐ_1_VX");
  ASSERT_EQ(tree.at(0).at("children").size(), 2u);
  EXPECT_EQ(tree.at(0).at("children").at(0).at("name").get<std::string>(), "MARKER_ĐIỂM_A");
  EXPECT_EQ(tree.at(0).at("children").at(0).at("layer").get<std::string>(), "VX_DIEM_MARKER");
  const Json& tag = tree.at(0).at("children").at(1);
  EXPECT_EQ(tag.at("name").get<std::string>(), "TAG_Lô_1_Bản 2");
  ASSERT_EQ(tag.at("children").size(), 2u);
  EXPECT_EQ(tag.at("children").at(0).at("name").get<std::string>(), "TAG_Lô_1_Bản 2_GEOM");
  EXPECT_EQ(tag.at("children").at(1).at("name").get<std::string>(), "TAG_Lô_1_Bản 2_NAME");

  EXPECT_EQ(sum.at("layouts").size(), 2u);
  EXPECT_EQ(sum.at("paperspace_count").get<int>(), 0);
}

TEST_F(DxfReadersTest, SampleDrawingPassesOurStructureCheck) {
  Sample s;
  const std::string text = s.doc.to_dxf();
  const rc::test::DxfStructure st(text);
  for (const auto& p : st.problems()) ADD_FAILURE() << p;
  EXPECT_GT(st.handseed(), st.max_handle());

  // The header names a model extent that covers every drawn point.
  EXPECT_LE(std::stod(st.header().at("$EXTMIN")), -7.5);   // circle reaches x = 0.1 - 10
  EXPECT_GE(std::stod(st.header().at("$EXTMAX")), 120.75);  // the outline's right edge
}

TEST_F(DxfReadersTest, SampleDrawingGeometryReadsBackInGdal) {
  Sample s;
  const auto path = dir / "mau.dxf";
  s.doc.save(path);

  // Merged blocks: one feature per model space entity.
  EXPECT_EQ(rc::test::ogr_feature_count(path), static_cast<long>(s.rec.spaces.at("").size()));

  // Blocks expanded: one feature per drawn entity, on the layer a CAD
  // program shows it on, at the place the nested inserts put it.
  std::vector<Sample::Flat> flat;
  s.flatten("", 0, 0, 0, "0", flat);
  const auto features = rc::test::ogr_features(path, false);
  ASSERT_EQ(features.size(), flat.size());

  std::multiset<std::string> want_layers, got_layers;
  for (const auto& f : flat) want_layers.insert(f.layer);
  for (const auto& f : features) got_layers.insert(f.layer);
  EXPECT_EQ(got_layers, want_layers);

  // Straight geometry (no tessellated arcs) matches point by point; GDAL
  // prints 15 significant digits, may repeat the first point of a closed
  // figure at its end, and gives flat figures (every z 0) in 2D; a 2D
  // polyline stays 2D when a nested insert lifts it.
  auto close = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::fabs(a[i] - b[i]) > 1e-9 * std::max(1.0, std::fabs(b[i]))) return false;
    }
    return true;
  };
  auto matches = [&](const std::vector<double>& got, const std::vector<double>& want, bool planar) {
    for (int closed = 0; closed < 2; ++closed) {
      std::vector<double> w = want;
      if (closed) w.insert(w.end(), {want[0], want[1], want[2]});
      if (close(got, w)) return true;
      std::vector<double> xy;
      bool flat = true;
      for (size_t i = 0; i + 2 < w.size(); i += 3) {
        xy.insert(xy.end(), {w[i], w[i + 1]});
        flat = flat && (planar || w[i + 2] == 0.0);
      }
      if (flat && close(got, xy)) return true;
    }
    return false;
  };
  for (const auto& f : flat) {
    if (f.type == "ARC" || f.type == "CIRCLE") continue;
    std::vector<double> want = f.nums;
    if (f.type == "3DFACE") want.resize(9);  // the repeated corner is one point
    const bool found = std::any_of(features.begin(), features.end(), [&](const rc::test::OgrFeature& g) {
      return g.layer == f.layer && matches(g.coords(), want, f.planar);
    });
    if (!found) {
      std::string seen;
      for (const auto& g : features) {
        if (g.layer == f.layer) seen += "\n  " + g.wkt;
      }
      ADD_FAILURE() << f.type << " on " << f.layer << " not found in GDAL's features; on that layer:" << seen;
    }
  }
}

TEST_F(DxfReadersTest, NewDocumentHoldsOnlyTheDefaultEntries) {
  Document doc;
  const auto path = dir / "new.dxf";
  doc.save(path);

  const std::string text = base::read_file(path);
  const rc::test::DxfStructure st(text);
  for (const auto& p : st.problems()) ADD_FAILURE() << p;
  EXPECT_EQ(st.table_names("LAYER"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(st.table_names("LTYPE"), (std::vector<std::string>{"ByBlock", "ByLayer", "Continuous"}));
  EXPECT_EQ(st.table_names("STYLE"), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(st.table_names("APPID"), (std::vector<std::string>{"ACAD"}));
  EXPECT_EQ(st.table_names("DIMSTYLE"), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(st.table_names("BLOCK_RECORD"), (std::vector<std::string>{"*Model_Space", "*Paper_Space"}));
  EXPECT_EQ(st.table_names("VPORT"), (std::vector<std::string>{"*Active"}));
  EXPECT_TRUE(st.entities_of().empty());
  std::set<std::string> layouts;
  for (const auto* r : st.of_type("LAYOUT")) layouts.insert(r->all(1).back());  // AcDbLayout's name
  EXPECT_EQ(layouts, (std::set<std::string>{"Model", "Layout1"}));

  const Json sum = rc::test::ezdxf_summary(path);
  EXPECT_EQ(sum.at("errors").size(), 0u) << rc::test::audit_text(sum);
  EXPECT_EQ(sum.at("fixes").size(), 0u) << rc::test::audit_text(sum);
  EXPECT_EQ(sum.at("layers").size(), 1u);
  EXPECT_EQ(sum.at("blocks").size(), 0u);
  EXPECT_EQ(sum.at("modelspace").size(), 0u);
  EXPECT_EQ(rc::test::ogr_feature_count(path), 0);
}

// Coordinates are written to the micrometre and read back as exactly that
// value (the double nearest to the rounded decimal); numbers beyond any site
// keep every bit; nothing reads back as -0.
// A drawing whose unit is a degree keeps every digit: a millionth of a
// degree would move a point by about 0.1 m.
TEST_F(DxfReadersTest, DrawingThatKeepsEveryDigitRoundTripsEveryBit) {
  const std::vector<double> values{0.00012345678901234, -0.1 / 3.0, 123.456789012345, 0.0};
  Document doc;
  doc.keep_every_digit();
  doc.modelspace().add_line({values[0], values[1], values[2]}, {values[3], values[0], values[1]}, on("SO"));
  const auto path = dir / "degrees.dxf";
  doc.save(path);
  const rc::test::DxfStructure st(base::read_file(path));
  for (const auto& p : st.problems()) ADD_FAILURE() << p;
  const auto lines = st.entities_of();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->real(10), values[0]);
  EXPECT_EQ(lines[0]->real(20), values[1]);
  EXPECT_EQ(lines[0]->real(30), values[2]);
  EXPECT_EQ(lines[0]->get(11), "0.0");
  EXPECT_EQ(lines[0]->get(30), "123.456789012345");
}

TEST_F(DxfReadersTest, NumbersRoundTripToTheMicrometre) {
  const std::vector<double> values{0.1,     1e-5,       -0.0,   1e20,  123456789.12345679, 5e-324,
                                   1.7976931348623157e308, -2.5e-300, 1.0 / 3.0, 652341.4012345678, 1234567.0};
  Document doc;
  auto& ms = doc.modelspace();
  for (size_t i = 0; i + 2 < values.size(); ++i) {
    ms.add_line({values[i], values[i + 1], values[i + 2]}, {values[i + 2], values[i], values[i + 1]}, on("SO"));
  }
  const auto path = dir / "numbers.dxf";
  doc.save(path);

  const rc::test::DxfStructure st(base::read_file(path));
  for (const auto& p : st.problems()) ADD_FAILURE() << p;
  const auto lines = st.entities_of();
  ASSERT_EQ(lines.size(), values.size() - 2);
  const auto written = [](double v) {
    if (!(std::abs(v) < 2e9)) return v;
    const double r = std::nearbyint(v * 1e6) / 1e6;
    return r == 0 ? 0.0 : r;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->real(10), written(values[i]));
    EXPECT_EQ(lines[i]->real(20), written(values[i + 1]));
    EXPECT_EQ(lines[i]->real(30), written(values[i + 2]));
    EXPECT_EQ(lines[i]->real(11), written(values[i + 2]));
  }
  // The texts: at most six decimals, no -0, whole numbers as reals, numbers
  // beyond 2e9 whole.
  EXPECT_EQ(lines[0]->get(10), "0.1");
  EXPECT_EQ(lines[0]->get(20), "1e-05");
  EXPECT_EQ(lines[1]->get(20), "0.0");
  EXPECT_EQ(lines[2]->get(20), "1e+20");
  EXPECT_EQ(lines[2]->get(30), "123456789.123457");
  EXPECT_EQ(lines[5]->get(30), "0.0");
  EXPECT_EQ(lines[5]->get(20), "1.7976931348623157e+308");
  EXPECT_EQ(lines[6]->get(30), "0.333333");
  EXPECT_EQ(lines[7]->get(30), "652341.401235");
  EXPECT_EQ(lines.back()->get(30), "1234567.0");

  const Json sum = rc::test::ezdxf_summary(path);
  EXPECT_EQ(sum.at("fixes").size(), 0u) << rc::test::audit_text(sum);
  ASSERT_EQ(sum.at("modelspace").size(), values.size() - 2);
  for (size_t i = 0; i + 2 < values.size(); ++i) {
    const Json& e = sum.at("modelspace").at(i);
    EXPECT_EQ(e.at("start").at(0).get<double>(), written(values[i]));
    EXPECT_EQ(e.at("start").at(1).get<double>(), written(values[i + 1]));
    EXPECT_EQ(e.at("start").at(2).get<double>(), written(values[i + 2]));
  }
}

}  // namespace
}  // namespace rc::cad
