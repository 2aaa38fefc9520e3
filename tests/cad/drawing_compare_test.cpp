// The drawing comparison the tests use on whole drawings: silent on equal
// drawings, and on different ones a few lines that name the first
// difference by section, record, handle and layer, with both values.
#include "support/drawing_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "cad/dxf.h"
#include "cad/dxf_structure.h"

namespace rc::cad {
namespace {

using rc::test::same_drawing;

// A mesh of faces, a 3D polyline and a block, as a build draws them; `twist`
// moves one corner of face `at`, `extra` adds a line after the faces.
Document mesh_drawing(int faces, int at = -1, double twist = 0, bool extra = false) {
  Document doc;
  doc.add_layer("3D-MESH_3D_Đồi_A", 8);
  const Attribs mesh{"3D-MESH_3D_Đồi_A", std::nullopt};
  for (int i = 0; i < faces; ++i) {
    const double x = i;
    doc.modelspace().add_3dface({x, 0, 100}, {x + 1, i == at ? twist : 0.0, 101}, {x, 1, 102}, mesh);
  }
  if (extra) doc.modelspace().add_line({0, 0, 0}, {1, 1, 1}, mesh);
  const std::vector<Vec3> ring{{0, 0, 100}, {5, 0, 101}, {5, 5, 102}};
  doc.modelspace().add_polyline3d(ring, Attribs{"3D-BOUNDARY", std::nullopt}, true);
  doc.new_block("Nhãn").add_line({0, 0, 0}, {2, 0, 0}, Attribs{"TEN", std::nullopt});
  return doc;
}

std::string message_of(const ::testing::AssertionResult& r) { return r.message(); }

TEST(SameDrawing, EqualDrawingsPass) {
  const std::string text = mesh_drawing(50).to_dxf();
  EXPECT_TRUE(same_drawing(text, std::string(text)));
}

TEST(SameDrawing, NamesTheFirstDifferingEntityItsHandleLayerAndValues) {
  const std::string a = mesh_drawing(2000).to_dxf();
  const std::string b = mesh_drawing(2000, 1234, 0.25).to_dxf();
  const auto r = same_drawing(a, b);
  ASSERT_FALSE(r);
  const std::string handle = rc::test::DxfStructure(a).entities_of().at(1234)->handle;
  const std::string m = message_of(r);
  EXPECT_NE(m.find("in ENTITIES, record 1235: 3DFACE, handle " + handle + ", layer \"3D-MESH_3D_Đồi_A\"\n"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("expected group 21 = \"0.0\"\n  actual   group 21 = \"0.25\""), std::string::npos) << m;
  // A few lines, not the drawings.
  EXPECT_LT(m.size(), 600u) << m;
}

TEST(SameDrawing, AnEntityMoreShowsBothRecordsAtThatPlace) {
  const auto r = same_drawing(mesh_drawing(10).to_dxf(), mesh_drawing(10, -1, 0, true).to_dxf());
  ASSERT_FALSE(r);
  const std::string m = message_of(r);
  EXPECT_NE(m.find("in ENTITIES, record 11:\n    expected: POLYLINE"), std::string::npos) << m;
  EXPECT_NE(m.find("\n    actual:   LINE, handle "), std::string::npos) << m;
  EXPECT_NE(m.find("expected group 0 = \"POLYLINE\"\n  actual   group 0 = \"LINE\""), std::string::npos) << m;
  // The header's extents follow from the entities: named after them, briefly.
  EXPECT_NE(m.find("\n  HEADER differs too, first at $EXTMIN"), std::string::npos) << m;
}

TEST(SameDrawing, AVertexIsNamedWithItsPolylineAndABlockEntityWithItsBlock) {
  const std::string a = mesh_drawing(3).to_dxf();
  // The boundary's third vertex lies 5 units north (so do the extents in
  // the header, found first): move it.
  std::string b = a;
  const size_t third = b.rfind(" 20\n5.0\n 30\n102.0\n");
  ASSERT_NE(third, std::string::npos);
  b.replace(third, 9, " 20\n5.5\n");
  const std::string m = message_of(same_drawing(a, b));
  EXPECT_NE(m.find("VERTEX, handle "), std::string::npos) << m;
  EXPECT_NE(m.find("(vertex 3 of POLYLINE, handle "), std::string::npos) << m;
  EXPECT_NE(m.find("layer \"3D-BOUNDARY\")"), std::string::npos) << m;

  std::string c = a;
  const size_t block_line = c.find(" 11\n2.0\n");
  ASSERT_NE(block_line, std::string::npos);
  c.replace(block_line, 8, " 11\n3.0\n");
  const std::string n = message_of(same_drawing(a, c));
  EXPECT_NE(n.find("in BLOCKS, block Nhãn, record "), std::string::npos) << n;
  EXPECT_NE(n.find("LINE, handle "), std::string::npos) << n;
}

TEST(SameDrawing, AShorterTextAndOtherLineEndsAreNamed) {
  const std::string a = mesh_drawing(3).to_dxf();
  const std::string cut = a.substr(0, a.find("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS"));
  const std::string m = message_of(same_drawing(a, cut));
  EXPECT_NE(m.find("expected group 0 = \"ENDSEC\"\n  actual   (the text has ended)"), std::string::npos) << m;

  const std::string crlf = base::replace_all(a, "\n", "\r\n");
  EXPECT_NE(message_of(same_drawing(a, crlf)).find("the drawings hold the same groups but differ at byte"),
            std::string::npos);
}

}  // namespace
}  // namespace rc::cad
