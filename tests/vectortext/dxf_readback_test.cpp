// A drawing full of labels, saved and read back by ezdxf (audit and contents).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cad/dxf_readers.h"
#include "geo/geos.h"
#include "support/json.h"
#include "support/test_support.h"
#include "vectortext/vector_text.h"

namespace rc::vectortext {
namespace {

using geo::XY;
using geo::XYZ;
using Polylines = std::vector<std::vector<XY>>;

test::Json read_back(const std::filesystem::path& dxf) {
  const auto r = test::run_python_tool("dxf_check.py", {dxf.string()});
  if (r.exit_code != 0) throw std::runtime_error("dxf_check.py failed: " + r.out + r.err);
  return test::Json::parse(r.out);
}

const test::Json* find_named(const test::Json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item.at("name").get<std::string>() == name) return &item;
  }
  return nullptr;
}

// The block's entities are exactly the given polylines, as open LWPOLYLINEs at
// elevation 0 on layer with colour 2.
void expect_block_holds(const test::Json& block, const Polylines& want, const std::string& layer) {
  const auto& ents = block.at("entities");
  ASSERT_EQ(ents.size(), want.size()) << block.at("name").get<std::string>();
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& e = ents.at(i);
    EXPECT_EQ(e.at("type").get<std::string>(), "LWPOLYLINE");
    EXPECT_EQ(e.at("layer").get<std::string>(), layer);
    EXPECT_EQ(e.at("color").get<int>(), 2);
    EXPECT_FALSE(e.at("closed").get<bool>());
    EXPECT_EQ(e.at("elevation").get<double>(), 0.0);
    const auto& pts = e.at("points");
    ASSERT_EQ(pts.size(), want[i].size());
    for (size_t j = 0; j < want[i].size(); ++j) {
      EXPECT_NEAR(pts.at(j).at(0).get<double>(), want[i][j].x, test::kDrawnTolerance);
      EXPECT_NEAR(pts.at(j).at(1).get<double>(), want[i][j].y, test::kDrawnTolerance);
    }
  }
}

TEST(LabelDrawing, ReadBackByEzdxfWithoutAuditFindings) {
  const StrokeFont font = build_stroke_font();
  geo::Geos geos;
  cad::Document doc;
  cad::EntitySpace& msp = doc.modelspace();
  doc.ensure_layer("2D_TEN_LO_1", 3);

  // A name tag as the plan draws it: straight text into a block of its own,
  // placed by the caller.
  const std::string tag_text = remove_vietnamese_accents("Lô số 1 (mới)");
  cad::EntitySpace& tag = doc.new_block("TAG_LO_SO_1_NAME");
  draw_vector_text(font, tag_text, {-4.2, 0.6, 0}, 2.0, tag, "2D_TEN_LO_1");
  msp.add_insert("TAG_LO_SO_1_NAME", {100, 200, 0}, {"2D_TEN_LO_1", std::nullopt});

  // Labels along lines: auto height from a 3D line, a leftward line, an empty
  // text, and two labels of equal text.
  const geo::Geom rising = geos.line_string(std::vector<XYZ>{{0, 0, 12.5}, {30, 10, 14}, {60, 0, 15}});
  const geo::Geom westward = geos.line_string(std::vector<XY>{{80, 5}, {20, 5}});
  struct Label {
    const char* text;
    const geo::Geom* line;
    XY start;
    DrawZ z;
    double char_h, offset_h;
    const char* layer;
    std::string block;
  };
  std::vector<Label> labels = {
      {"Hệ tọa độ G1 T2 Z12.5_OUT ", &rising, {1, -1}, kAutoHeight, 0.7, 0.5, "3D_LINE_INFO", ""},
      {"(!) Đồi Chè : KHONG CO TALUY-BANG", &westward, {78, 9}, 5.0, 0.8, 1.2, "3D_DEBUG_WARNING", ""},
      {"", &rising, {0, 0}, 3.0, 0.8, 1.2, "3D_DEBUG_WARNING", ""},
      {"L1", &rising, {10, 3}, 0.0, 1.0, 0.1, "2D-Plant-Bed-Label-A", ""},
      {"L1", &rising, {10, 3}, 0.0, 1.0, 0.1, "2D-Plant-Bed-Label-A", ""},
  };
  for (Label& l : labels) {
    l.block = draw_text_on_path(font, geos, l.text, *l.line, l.start, l.z, l.char_h, l.offset_h, msp, doc, l.layer);
  }
  EXPECT_NE(labels[3].block, labels[4].block);

  test::ScratchDir dir;
  const auto path = dir / "nhan.dxf";
  doc.save(path);
  const test::Json j = read_back(path);
  ASSERT_FALSE(j.contains("read_error")) << j.at("read_error").get<std::string>();
  EXPECT_EQ(j.at("errors").size(), 0u);
  EXPECT_EQ(j.at("fixes").size(), 0u);

  // The tag block and its insert.
  const test::Json* tag_block = find_named(j.at("blocks"), "TAG_LO_SO_1_NAME");
  ASSERT_TRUE(tag_block);
  expect_block_holds(*tag_block, layout_vector_text(font, tag_text, {-4.2, 0.6, 0}, 2.0), "2D_TEN_LO_1");

  // Every label block holds its polylines; its insert lies at (0, 0, z) on the
  // label's layer, unscaled and unturned.
  std::map<std::string, const test::Json*> inserts;
  for (const auto& e : j.at("modelspace")) {
    if (e.at("type").get<std::string>() == "INSERT") inserts[e.at("name").get<std::string>()] = &e;
  }
  EXPECT_EQ(inserts.size(), labels.size() + 1);
  for (const Label& l : labels) {
    SCOPED_TRACE(l.text);
    const PathLabel want = layout_text_on_path(font, geos, l.text, *l.line, l.start, l.z, l.char_h, l.offset_h);
    const test::Json* block = find_named(j.at("blocks"), l.block);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->at("base_point").at(0).get<double>(), 0.0);
    EXPECT_EQ(block->at("base_point").at(2).get<double>(), 0.0);
    expect_block_holds(*block, want.strokes, l.layer);
    ASSERT_TRUE(inserts.count(l.block));
    const test::Json& ins = *inserts[l.block];
    EXPECT_EQ(ins.at("layer").get<std::string>(), l.layer);
    EXPECT_EQ(ins.at("insert").at(0).get<double>(), 0.0);
    EXPECT_EQ(ins.at("insert").at(1).get<double>(), 0.0);
    EXPECT_EQ(ins.at("insert").at(2).get<double>(), want.z);
    EXPECT_EQ(ins.at("xscale").get<double>(), 1.0);
    EXPECT_EQ(ins.at("rotation").get<double>(), 0.0);
  }
  // The cases the labels stand for: auto height from the first vertex, a
  // leftward label laid upright, an empty text with its empty block.
  EXPECT_EQ(inserts[labels[0].block]->at("insert").at(2).get<double>(), 12.5);
  EXPECT_TRUE(layout_text_on_path(font, geos, labels[1].text, westward, labels[1].start, 5.0, 0.8, 1.2).reversed);
  EXPECT_EQ((*find_named(j.at("blocks"), labels[2].block)).at("entities").size(), 0u);
}

}  // namespace
}  // namespace rc::vectortext
