// The DXF document model: names, case-blind lookups, layers that entities
// name, what each entity kind writes, and the inputs the writer refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/unicode.h"
#include "cad/dxf.h"
#include "cad/dxf_readers.h"
#include "cad/dxf_structure.h"
#include "support/test_support.h"

namespace rc::cad {
namespace {

using rc::test::DxfRecord;
using rc::test::DxfStructure;

Attribs on(std::string layer, std::optional<int> color = std::nullopt) {
  Attribs a;
  a.layer = std::move(layer);
  a.color = color;
  return a;
}

// True when a block draws something, itself or through the blocks it inserts.
bool draws_something(const DxfStructure& st, const std::string& block, int depth = 0) {
  for (const auto* e : st.entities_of(block)) {
    if (e->type != "INSERT" || (depth < 32 && draws_something(st, e->get(2), depth + 1))) return true;
  }
  return false;
}

// The drawing, saved and read back three ways: our structure check, ezdxf's
// audit (zero errors, zero fixes) and GDAL (one feature per model space
// entity; GDAL drops inserts of blocks that draw nothing).
DxfStructure read_back(const Document& doc) {
  rc::test::ScratchDir dir;
  const auto path = dir / "doc.dxf";
  doc.save(path);
  DxfStructure st(base::read_file(path));
  for (const auto& p : st.problems()) ADD_FAILURE() << p;

  const rc::test::Json sum = rc::test::ezdxf_summary(path);
  if (sum.contains("errors")) {
    EXPECT_EQ(sum.at("errors").size(), 0u) << rc::test::audit_text(sum);
    EXPECT_EQ(sum.at("fixes").size(), 0u) << rc::test::audit_text(sum);
    EXPECT_EQ(sum.at("modelspace").size(), st.entities_of().size());
  } else {
    ADD_FAILURE() << "ezdxf could not read the drawing";
  }

  long features = 0;
  for (const auto* e : st.entities_of()) {
    if (e->type != "INSERT" || draws_something(st, e->get(2))) ++features;
  }
  EXPECT_EQ(rc::test::ogr_feature_count(path), features);
  return st;
}

const DxfRecord* layer_record(const DxfStructure& st, const std::string& name) {
  for (const auto* r : st.of_type("LAYER", "TABLES")) {
    if (r->get(2) == name) return r;
  }
  return nullptr;
}

// ---------------------------------------------------------------- names

TEST(DxfNames, ForbiddenCharactersAndControlsAreRefusedEverywhere) {
  const std::vector<std::string> bad{"",        "a<b",     "a>b",      "a/b",      "a\\b",   "a\"b",
                                     "a:b",     "a;b",     "a?b",      "a*b",      "a|b",    "a=b",
                                     "a`b",     "tab\there", "line\nbreak", "del\x7f", "c1\xc2\x85x",
                                     "bad\xff\xfeutf8", "\xe1\xbb"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_valid_table_name(name));
    Document doc;
    EXPECT_THROW(doc.add_layer(name, 1), DxfError);
    EXPECT_THROW(doc.ensure_layer(name, 1), DxfError);
    EXPECT_THROW(doc.new_block(name), DxfError);
    EXPECT_THROW(doc.modelspace().add_line({0, 0, 0}, {1, 1, 0}, on(name)), DxfError);
    EXPECT_EQ(doc.modelspace().entity_count(), 0u);
    EXPECT_EQ(doc.layer_names(), (std::vector<std::string>{"0"}));
  }
}

// The controls DXF refuses in names are exactly Unicode's: C0 (up to U+001F),
// DEL and C1 (U+0080 to U+009F, the last one included); blank, "~", the
// no-break space after C1 and everything beyond stand in names.
TEST(DxfNames, ControlsRefusedAreExactlyTheUnicodeControls) {
  const std::u32string listed = U"<>/\\\":;?*|=`";
  size_t wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
    const bool want = base::general_category(c) == "Cc" || listed.find(c) != std::u32string::npos;
    if (is_forbidden_name_char(c) != want && ++wrong <= 5) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << (want ? " must" : " must not") << " be refused";
    }
  }
  EXPECT_EQ(wrong, 0u);
  struct Case {
    char32_t c;
    bool refused;
  };
  const Case edges[] = {{0x00, true},  {0x1F, true}, {0x20, false}, {0x7E, false}, {0x7F, true},
                        {0x80, true},  {0x9F, true}, {0xA0, false}, {0xA1, false}};
  for (const Case& e : edges) {
    const std::string name = "Lô" + base::to_utf8(e.c) + "A";
    EXPECT_EQ(is_valid_table_name(name), !e.refused) << std::hex << static_cast<uint32_t>(e.c);
  }
}

TEST(DxfNames, VietnameseAndOtherPrintableNamesAreKeptAsGiven) {
  const std::vector<std::string> good{"Lô số 1", "ĐỒI_CHÈ", "TAG_Lô_1_Bản 2", "3D-CONTOUR_3D_Ấp Mới",
                                      "2D-Plant-Bed-Label-A", "a.b,c#d(e)[f]{g}~!@$%^&+'", "日本"};
  Document doc;
  for (const std::string& name : good) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(is_valid_table_name(name));
    doc.add_layer(name, 3);
    doc.new_block(name);
  }
  const DxfStructure st = read_back(doc);
  std::vector<std::string> want{"0"};
  want.insert(want.end(), good.begin(), good.end());
  EXPECT_EQ(st.table_names("LAYER"), want);
  EXPECT_EQ(doc.block_names(), good);
}

// Lookups fold case the Unicode way: Vietnamese capitals, and "ß" against "SS".
TEST(DxfNames, LayerLookupIgnoresCaseWithUnicodeFolding) {
  Document doc;
  doc.add_layer("Lô_Đất_Đồi", 2, "DASHED", 35);
  doc.add_layer("straße", 4);
  EXPECT_TRUE(doc.has_layer("LÔ_ĐẤT_ĐỒI"));
  EXPECT_TRUE(doc.has_layer("lô_đất_đồi"));
  EXPECT_TRUE(doc.has_layer("STRASSE"));
  EXPECT_FALSE(doc.has_layer("Lo_Dat_Doi"));  // accents are letters, not case
  EXPECT_THROW(doc.add_layer("LÔ_ĐẤT_ĐỒI", 5), DxfError);

  doc.ensure_layer("LÔ_ĐẤT_ĐỒI", 5);  // exists: left unchanged
  const auto info = doc.layer("lô_đất_đồi");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "Lô_Đất_Đồi");
  EXPECT_EQ(info->color, 2);
  EXPECT_EQ(info->linetype, "DASHED");
  EXPECT_EQ(info->lineweight, 35);
  EXPECT_EQ(doc.layer_names(), (std::vector<std::string>{"0", "Lô_Đất_Đồi", "straße"}));

  // An entity naming the layer in another case lands on it, under its own spelling.
  doc.modelspace().add_line({0, 0, 0}, {1, 0, 0}, on("LÔ_ĐẤT_ĐỒI"));
  const DxfStructure st = read_back(doc);
  EXPECT_EQ(st.table_names("LAYER").size(), 3u);
  ASSERT_EQ(st.entities_of().size(), 1u);
  EXPECT_EQ(st.entities_of()[0]->get(8), "Lô_Đất_Đồi");
}

TEST(DxfNames, BlockLookupIgnoresCaseAndInsertsUseTheBlockSpelling) {
  Document doc;
  EntitySpace& blk = doc.new_block("Khối_Tên");
  EXPECT_EQ(blk.name(), "Khối_Tên");
  EXPECT_TRUE(doc.has_block("KHỐI_TÊN"));
  EXPECT_EQ(doc.find_block("khối_tên"), &blk);
  EXPECT_EQ(doc.find_block("Khoi_Ten"), nullptr);
  EXPECT_THROW(doc.new_block("KHỐI_TÊN"), DxfError);

  doc.modelspace().add_insert("KHỐI_TÊN", {1, 2, 3}, {});
  const DxfStructure st = read_back(doc);
  ASSERT_EQ(st.entities_of().size(), 1u);
  EXPECT_EQ(st.entities_of()[0]->get(2), "Khối_Tên");
}

// Names over 255 characters, the most CAD programs take, are written cut on
// a character boundary; a cut name that another entry already has (case
// aside) gets "_1", "_2"... The document still knows each entry by the name
// it was given.
TEST(DxfNames, LongNamesAreWrittenWithin255CharactersAndStayUnique) {
  const std::string a255(255, 'a');
  std::string viet;  // 300 letters of two bytes
  for (int i = 0; i < 300; ++i) viet += "Đ";
  std::string marks;  // 254 letters, then one written as e + circumflex + acute
  marks.append(254, 'x');
  marks += "e\xCC\x82\xCC\x81z";
  Document doc;
  doc.add_layer(a255, 1);                  // exactly 255: as given
  doc.add_layer(a255 + "b", 2);            // 256: cut, and then taken: "_1"
  doc.add_layer(a255 + "c", 3);            // "_2"
  doc.add_layer(viet, 4);                  // 255 letters of two bytes
  doc.add_layer(marks, 5);                 // cut before the letter, not between it and its marks
  doc.modelspace().add_line({0, 0, 0}, {1, 0, 0}, on(a255 + "b"));
  doc.new_block(a255 + "b");                    // tables apart: a block may take the cut name
  doc.new_block(std::string(255, 'A') + "c");   // cut, it is the first one but for case: "_1"
  doc.modelspace().add_insert(std::string(255, 'A') + "c", {0, 0, 0}, {});
  EXPECT_TRUE(doc.has_layer(a255 + "C"));
  ASSERT_GE(doc.layer_names().size(), 3u);
  EXPECT_EQ(doc.layer_names()[2], a255 + "b");

  const DxfStructure st = read_back(doc);
  const std::string cut253 = a255.substr(0, 253);
  EXPECT_EQ(st.table_names("LAYER"),
            (std::vector<std::string>{"0", a255, cut253 + "_1", cut253 + "_2", viet.substr(0, 510),
                                      std::string(254, 'x')}));
  ASSERT_EQ(st.entities_of().size(), 2u);
  EXPECT_EQ(st.entities_of()[0]->get(8), cut253 + "_1");
  EXPECT_EQ(st.entities_of()[1]->get(2), std::string(253, 'A') + "_1");
  EXPECT_EQ(st.table_names("BLOCK_RECORD"),
            (std::vector<std::string>{"*Model_Space", "*Paper_Space", a255, std::string(253, 'A') + "_1"}));
}

// ---------------------------------------------------------------- layers

TEST(DxfLayers, LayersThatOnlyEntitiesNameAreWrittenWithColour7) {
  Document doc;
  doc.modelspace().add_polyline3d(std::vector<Vec3>{{0, 0, 20}, {1, 0, 20}, {0, 0, 20}}, on("3D-SUB_PLOT_A_00", 1));
  doc.new_block("B").add_line({0, 0, 0}, {1, 1, 1}, on("trong_khối"));
  EXPECT_FALSE(doc.has_layer("3D-SUB_PLOT_A_00"));  // nobody created it

  const DxfStructure st = read_back(doc);
  for (const std::string name : {"3D-SUB_PLOT_A_00", "trong_khối"}) {
    const DxfRecord* l = layer_record(st, name);
    ASSERT_NE(l, nullptr) << name;
    EXPECT_EQ(l->get(62), "7");
    EXPECT_EQ(l->get(6), "Continuous");
    EXPECT_EQ(l->get(370), "-3");
  }
  // The entity keeps its own colour.
  ASSERT_EQ(st.entities_of().size(), 1u);
  EXPECT_EQ(st.entities_of()[0]->get(62), "1");
}

TEST(DxfLayers, CreatingALayerAfterEntitiesUsedItTakesTheCreatorsSettings) {
  Document doc;
  doc.modelspace().add_3dface({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, on("3d-mesh_3d_a"));
  doc.ensure_layer("3D-MESH_3D_A", 8);
  EXPECT_TRUE(doc.has_layer("3d-mesh_3d_a"));
  const DxfStructure st = read_back(doc);
  EXPECT_EQ(st.table_names("LAYER"), (std::vector<std::string>{"0", "3D-MESH_3D_A"}));
  ASSERT_NE(layer_record(st, "3D-MESH_3D_A"), nullptr);
  EXPECT_EQ(layer_record(st, "3D-MESH_3D_A")->get(62), "8");
  ASSERT_EQ(st.entities_of().size(), 1u);
  EXPECT_EQ(st.entities_of()[0]->get(8), "3D-MESH_3D_A");
}

TEST(DxfLayers, DashedLinetypeIsDefinedOnlyWhenALayerUsesIt) {
  Document plain;
  plain.add_layer("A", 1);
  EXPECT_EQ(read_back(plain).table_names("LTYPE"), (std::vector<std::string>{"ByBlock", "ByLayer", "Continuous"}));

  Document dashed;
  dashed.add_layer("RANH", 7, "dashed", 35);  // the linetype name is not case-sensitive
  const DxfStructure st = read_back(dashed);
  EXPECT_EQ(st.table_names("LTYPE"), (std::vector<std::string>{"ByBlock", "ByLayer", "Continuous", "DASHED"}));
  ASSERT_FALSE(st.of_type("LTYPE").empty());
  const auto* lt = st.of_type("LTYPE").back();
  EXPECT_EQ(lt->get(73), "2");
  const auto parts = lt->all(49);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_GT(std::stod(parts[0]), 0);
  EXPECT_LT(std::stod(parts[1]), 0);
  ASSERT_NE(layer_record(st, "RANH"), nullptr);
  EXPECT_EQ(layer_record(st, "RANH")->get(6), "DASHED");
  EXPECT_EQ(layer_record(st, "RANH")->get(370), "35");
}

TEST(DxfLayers, BadLayerSettingsAreRefused) {
  Document doc;
  EXPECT_THROW(doc.add_layer("A", 0), DxfError);
  EXPECT_THROW(doc.add_layer("A", 256), DxfError);
  EXPECT_THROW(doc.add_layer("A", -7), DxfError);
  EXPECT_THROW(doc.add_layer("A", 1, "DOTTED"), DxfError);
  EXPECT_THROW(doc.add_layer("A", 1, "Continuous", 36), DxfError);
  EXPECT_THROW(doc.add_layer("A", 1, "Continuous", -1), DxfError);
  EXPECT_FALSE(doc.has_layer("A"));
  doc.add_layer("A", 255, "Continuous", 211);
  EXPECT_TRUE(doc.has_layer("A"));
}

// ---------------------------------------------------------------- entities

TEST(DxfEntities, EachKindWritesItsCodes) {
  Document doc;
  auto& ms = doc.modelspace();
  ms.add_lwpolyline(std::vector<Vec2>{{1, 2}, {3, 4}, {5, 6}}, on("L", 2), true, 7.5);
  ms.add_lwpolyline(std::vector<Vec2>{{9, 8}}, on("L"));
  ms.add_polyline3d(std::vector<Vec3>{{0, 0, 1}, {1, 0, 2}, {1, 1, 3}}, on("P"), true);
  ms.add_polyline3d(std::vector<Vec3>{{0, 0, 1}, {1, 0, 2}}, on("P"), false);
  ms.add_3dface({0, 0, 1}, {2, 0, 1}, {0, 2, 3}, on("F"));
  ms.add_line({1, 2, 3}, {4, 5, 6}, on("X", 0));
  ms.add_arc({1, 1, 0}, 2, 10, 350, on("X", 256));
  ms.add_circle({0, 0, 5}, 10, on("X"));
  doc.new_block("B");
  ms.add_insert("B", {3, 4, 0.1}, on("X"));
  EXPECT_EQ(ms.entity_count(), 9u);

  const DxfStructure st = read_back(doc);
  const auto e = st.entities_of();
  ASSERT_EQ(e.size(), 9u);

  EXPECT_EQ(e[0]->type, "LWPOLYLINE");
  EXPECT_TRUE(e[0]->has_subclass("AcDbPolyline"));
  EXPECT_EQ(e[0]->get(90), "3");
  EXPECT_EQ(e[0]->get(70), "1");
  EXPECT_EQ(e[0]->get(38), "7.5");
  EXPECT_EQ(e[0]->all(10), (std::vector<std::string>{"1.0", "3.0", "5.0"}));
  EXPECT_EQ(e[0]->get(62), "2");
  EXPECT_EQ(e[1]->get(90), "1");  // one vertex is allowed
  EXPECT_EQ(e[1]->get(70), "0");
  EXPECT_EQ(e[1]->get(62), "");   // BYLAYER: no colour code

  // 3D polylines: flag 8 (3D) plus 1 when closed, VERTEX entities, SEQEND.
  EXPECT_EQ(e[2]->type, "POLYLINE");
  EXPECT_TRUE(e[2]->has_subclass("AcDb3dPolyline"));
  EXPECT_EQ(e[2]->get(70), "9");
  EXPECT_EQ(e[3]->get(70), "8");
  const auto vertices = st.of_type("VERTEX", "ENTITIES");
  ASSERT_EQ(vertices.size(), 5u);
  EXPECT_EQ(vertices[0]->get(70), "32");
  EXPECT_TRUE(vertices[0]->has_subclass("AcDb3dPolylineVertex"));
  EXPECT_EQ(vertices[2]->get(30), "3.0");
  EXPECT_EQ(st.of_type("SEQEND", "ENTITIES").size(), 2u);

  // The fourth corner of a triangle repeats the third.
  EXPECT_EQ(e[4]->type, "3DFACE");
  EXPECT_EQ(e[4]->get(13), e[4]->get(12));
  EXPECT_EQ(e[4]->get(23), e[4]->get(22));
  EXPECT_EQ(e[4]->get(33), "3.0");

  EXPECT_EQ(e[5]->type, "LINE");
  EXPECT_EQ(e[5]->get(62), "0");  // BYBLOCK given explicitly
  EXPECT_EQ(e[6]->type, "ARC");
  EXPECT_EQ(e[6]->get(50), "10.0");
  EXPECT_EQ(e[6]->get(51), "350.0");
  EXPECT_TRUE(e[6]->has_subclass("AcDbArc"));
  EXPECT_EQ(e[7]->type, "CIRCLE");
  EXPECT_EQ(e[7]->get(40), "10.0");

  // An insert at a point: no scale or rotation written.
  EXPECT_EQ(e[8]->type, "INSERT");
  EXPECT_EQ(e[8]->get(2), "B");
  EXPECT_EQ(e[8]->get(30), "0.1");
  for (int code : {41, 42, 43, 50}) EXPECT_EQ(e[8]->get(code), "") << code;
}

TEST(DxfEntities, BadEntitiesAreRefusedAndLeaveNothingBehind) {
  Document doc;
  auto& ms = doc.modelspace();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(ms.add_lwpolyline(std::vector<Vec2>{}, on("A")), DxfError);
  EXPECT_THROW(ms.add_polyline3d(std::vector<Vec3>{}, on("A")), DxfError);
  EXPECT_THROW(ms.add_lwpolyline(std::vector<Vec2>{{0, 0}, {nan, 1}}, on("A")), DxfError);
  EXPECT_THROW(ms.add_lwpolyline(std::vector<Vec2>{{0, 0}}, on("A"), false, inf), DxfError);
  EXPECT_THROW(ms.add_polyline3d(std::vector<Vec3>{{0, 0, -inf}}, on("A")), DxfError);
  EXPECT_THROW(ms.add_3dface({0, 0, 0}, {1, 0, 0}, {0, nan, 0}, on("A")), DxfError);
  EXPECT_THROW(ms.add_line({0, 0, 0}, {inf, 0, 0}, on("A")), DxfError);
  EXPECT_THROW(ms.add_arc({0, 0, 0}, 0, 0, 90, on("A")), DxfError);
  EXPECT_THROW(ms.add_arc({0, 0, 0}, 1, nan, 90, on("A")), DxfError);
  EXPECT_THROW(ms.add_circle({0, 0, 0}, -1, on("A")), DxfError);
  EXPECT_THROW(ms.add_circle({0, 0, 0}, nan, on("A")), DxfError);
  EXPECT_THROW(ms.add_line({0, 0, 0}, {1, 0, 0}, on("A", 257)), DxfError);
  EXPECT_THROW(ms.add_line({0, 0, 0}, {1, 0, 0}, on("A", -1)), DxfError);
  EXPECT_THROW(ms.add_insert("NO_SUCH_BLOCK", {0, 0, 0}, on("A")), DxfError);
  EXPECT_EQ(ms.entity_count(), 0u);
  const DxfStructure st = read_back(doc);
  EXPECT_EQ(st.table_names("LAYER"), (std::vector<std::string>{"0"}));
}

// A block that holds itself, directly or through others, has no finite drawing.
TEST(DxfEntities, InsertsThatMakeABlockHoldItselfAreRefused) {
  Document doc;
  auto& a = doc.new_block("A");
  auto& b = doc.new_block("B");
  auto& c = doc.new_block("C");
  EXPECT_THROW(a.add_insert("a", {0, 0, 0}, {}), DxfError);
  b.add_insert("A", {0, 0, 0}, {});
  c.add_insert("B", {0, 0, 0}, {});
  EXPECT_THROW(a.add_insert("C", {0, 0, 0}, {}), DxfError);
  EXPECT_THROW(a.add_insert("B", {0, 0, 0}, {}), DxfError);
  c.add_insert("A", {1, 0, 0}, {});  // a diamond is fine
  doc.modelspace().add_insert("C", {0, 0, 0}, {});
  EXPECT_EQ(a.entity_count(), 0u);
  read_back(doc);
}

// Entity spaces and their references live as long as the Document, moves included.
TEST(DxfEntities, SpacesStayValidWhenTheDocumentMoves) {
  Document first;
  EntitySpace& ms = first.modelspace();
  EntitySpace& blk = first.new_block("KHỐI");
  Document moved(std::move(first));
  blk.add_line({0, 0, 0}, {1, 1, 1}, on("A"));
  ms.add_insert("KHỐI", {0, 0, 0}, {});
  EXPECT_EQ(&moved.modelspace(), &ms);
  EXPECT_EQ(moved.find_block("khối"), &blk);
  const DxfStructure st = read_back(moved);
  EXPECT_EQ(st.entities_of("KHỐI").size(), 1u);
  EXPECT_EQ(st.entities_of().size(), 1u);
}

// Entities in a block are owned by that block's record; handles stay unique
// and below $HANDSEED whatever the mix (checked by read_back).
TEST(DxfEntities, OwnersFollowTheSpaceAnEntitySitsIn) {
  Document doc;
  auto& inner = doc.new_block("TRONG");
  inner.add_polyline3d(std::vector<Vec3>{{0, 0, 0}, {1, 1, 1}}, on("A"));
  auto& outer = doc.new_block("NGOÀI");
  outer.add_insert("TRONG", {1, 1, 0}, on("B"));
  doc.modelspace().add_insert("NGOÀI", {2, 2, 0}, {});
  const DxfStructure st = read_back(doc);

  std::string inner_record, outer_record;
  for (const auto* r : st.of_type("BLOCK_RECORD")) {
    if (r->get(2) == "TRONG") inner_record = r->handle;
    if (r->get(2) == "NGOÀI") outer_record = r->handle;
  }
  ASSERT_EQ(st.entities_of("TRONG").size(), 1u);
  ASSERT_EQ(st.entities_of("NGOÀI").size(), 1u);
  EXPECT_EQ(st.entities_of("TRONG")[0]->owner, inner_record);
  EXPECT_EQ(st.entities_of("NGOÀI")[0]->owner, outer_record);
  EXPECT_EQ(st.handseed(), st.max_handle() + 1);
}

// The structure check itself notices the faults it is there for.
TEST(DxfStructureCheck, FindsBrokenOwnersHandlesInsertsAndSeed) {
  Document doc;
  doc.new_block("B").add_line({0, 0, 0}, {1, 1, 1}, on("A"));
  doc.modelspace().add_insert("B", {0, 0, 0}, {});
  const std::string good = doc.to_dxf();
  ASSERT_TRUE(DxfStructure(good).problems().empty());

  auto replace_once = [](std::string s, const std::string& from, const std::string& to) {
    const auto pos = s.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) s.replace(pos, from.size(), to);
    return s;
  };
  const DxfStructure st(good);
  ASSERT_EQ(st.entities_of("B").size(), 1u);
  ASSERT_EQ(st.entities_of().size(), 1u);
  const auto* line = st.entities_of("B")[0];
  const auto* insert = st.entities_of()[0];
  const std::string line_head = "  0\nLINE\n  5\n" + line->handle + "\n330\n" + line->owner + "\n";
  const std::vector<std::string> broken{
      replace_once(good, line_head, "  0\nLINE\n  5\n" + line->handle + "\n330\nFFFFF\n"),
      replace_once(good, line_head, "  0\nLINE\n  5\n" + insert->handle + "\n330\n" + line->owner + "\n"),
      replace_once(good, "INSERT\n  5\n" + insert->handle, "INSERT\n  5\n" + insert->handle + "\n  2\nC"),
      replace_once(good, "$HANDSEED\n  5\n", "$HANDSEED\n  5\n1\n  9\n$X\n  5\n"),
      replace_once(good, "  8\nA\n", "  8\nMISSING\n"),
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    EXPECT_FALSE(DxfStructure(broken[i]).problems().empty()) << "case " << i;
  }
}

}  // namespace
}  // namespace rc::cad
