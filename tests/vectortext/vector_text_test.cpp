#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "vectortext/vector_text.h"

namespace rc::vectortext {
namespace {

using geo::XY;
using geo::XYZ;
using Polylines = std::vector<std::vector<XY>>;
constexpr double kPi = std::numbers::pi;

// A small font whose glyphs show where they stand and which way they turn:
// "A" is a hook (up the left side, then right along the top), "B" a bar along
// the baseline, "C" a single vertex (never drawn), the blank nothing.
StrokeFont hook_font() {
  StrokeFont f;
  f.set(U'A', {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}});
  f.set(U'B', {{{0, 0}, {1, 0}, {0, 0}}});
  f.set(U'C', {{{0.5, 0.5}}});
  f.set(U' ', {});
  return f;
}

// The strokes of glyph c placed at origin, turned by angle (radians).
Polylines placed(const StrokeFont& font, char32_t c, XY origin, double angle, double char_h) {
  Polylines out;
  for (const Stroke& s : *font.find(c)) {
    std::vector<XY> pts;
    for (const XY& p : s) {
      const double lx = p.x * char_h * 0.5, ly = p.y * char_h;
      pts.push_back({origin.x + lx * std::cos(angle) - ly * std::sin(angle),
                     origin.y + lx * std::sin(angle) + ly * std::cos(angle)});
    }
    out.push_back(pts);
  }
  return out;
}

Polylines concat(std::initializer_list<Polylines> parts) {
  Polylines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void expect_polylines(const Polylines& got, const Polylines& want, double tol = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size()) << "polyline " << i;
    for (size_t j = 0; j < want[i].size(); ++j) {
      EXPECT_NEAR(got[i][j].x, want[i][j].x, tol) << "polyline " << i << " vertex " << j;
      EXPECT_NEAR(got[i][j].y, want[i][j].y, tol) << "polyline " << i << " vertex " << j;
    }
  }
}

// ------------------------------------------------------------ straight text

TEST(VectorTextLayout, PlacementAndAdvance) {
  const StrokeFont f = hook_font();
  // Advance 0.7 x 2.0; a glyph-box point scales by 1.0 in x and 2.0 in y; z plays no part.
  expect_polylines(layout_vector_text(f, "AB", {10, 20, 7}, 2.0),
                   concat({placed(f, U'A', {10, 20}, 0, 2.0), placed(f, U'B', {11.4, 20}, 0, 2.0)}));
  expect_polylines(layout_vector_text(f, "AB", {10, 20, 7}, 2.0),
                   {{{10, 20}, {10, 22}, {11, 22}, {10, 20}}, {{11.4, 20}, {12.4, 20}, {11.4, 20}}});
}

TEST(VectorTextLayout, CharactersOutsideTheFontLeaveAGap) {
  const StrokeFont f = hook_font();
  const Polylines second_a_at_1_4 = concat({placed(f, U'A', {0, 0}, 0, 1.0), placed(f, U'A', {1.4, 0}, 0, 1.0)});
  for (const char* text : {"A A", "A_A", "A(A", "A:A", "AÔA"}) {
    SCOPED_TRACE(text);
    expect_polylines(layout_vector_text(f, text, {0, 0, 0}, 1.0), second_a_at_1_4);
  }
  // A single-vertex stroke draws nothing but its character still advances.
  expect_polylines(layout_vector_text(f, "CA", {0, 0, 0}, 1.0), placed(f, U'A', {0.7, 0}, 0, 1.0));
}

TEST(VectorTextLayout, UpperCasesWithTheFullMapping) {
  const StrokeFont f = hook_font();
  expect_polylines(layout_vector_text(f, "ab", {0, 0, 0}, 1.0), layout_vector_text(f, "AB", {0, 0, 0}, 1.0));
  // "ß" upper-cases to two characters, so "A" comes after two advances.
  expect_polylines(layout_vector_text(f, "ßa", {0, 0, 0}, 1.0), placed(f, U'A', {1.4, 0}, 0, 1.0));
  EXPECT_TRUE(layout_vector_text(f, "", {0, 0, 0}, 1.0).empty());
}

TEST(VectorTextLayout, EmbeddedFontExample) {
  const StrokeFont font = build_stroke_font();
  // "A" gives two polylines from x = 10, "B" two from x = 11.4.
  const Polylines got = layout_vector_text(font, "AB", {10, 20, 0}, 2.0);
  expect_polylines(got, concat({placed(font, U'A', {10, 20}, 0, 2.0), placed(font, U'B', {11.4, 20}, 0, 2.0)}));
  ASSERT_EQ(got.size(), 4u);
  auto min_x = [](const std::vector<XY>& pts) {
    double m = 1e9;
    for (const XY& p : pts) m = std::min(m, p.x);
    return m;
  };
  EXPECT_NEAR(std::min(min_x(got[0]), min_x(got[1])), 10.0, 1e-12);
  EXPECT_NEAR(std::min(min_x(got[2]), min_x(got[3])), 11.4, 1e-12);
  // "lô" is upper-cased to "LÔ", whose second letter the font lacks.
  expect_polylines(layout_vector_text(font, "lô", {0, 0, 0}, 1.0), placed(font, U'L', {0, 0}, 0, 1.0));
}

// ------------------------------------------------------------ text along a line

class PathLabelTest : public ::testing::Test {
 protected:
  geo::Geos geos;
  StrokeFont font = hook_font();

  geo::Geom line(std::vector<XY> pts) { return geos.line_string(pts); }
  geo::Geom line3(std::vector<XYZ> pts) { return geos.line_string(pts); }
};

TEST_F(PathLabelTest, StartsAtTheNearestPointAndFollowsTheLine) {
  const geo::Geom l = line({{0, 0}, {10, 0}, {10, 10}});
  // (2, 5) projects to (2, 0): characters every 0.7, 0.5 to the left (above).
  PathLabel a = layout_text_on_path(font, geos, "AB", l, {2, 5}, 0.0, 1.0, 0.5);
  EXPECT_EQ(a.clean_text, "AB");
  EXPECT_EQ(a.chars_placed, 2u);
  EXPECT_FALSE(a.reversed);
  expect_polylines(a.strokes, concat({placed(font, U'A', {2, 0.5}, 0, 1.0), placed(font, U'B', {2.7, 0.5}, 0, 1.0)}));

  // (12, 5) projects onto the northward leg at (10, 5): turned by 90 degrees,
  // standing 0.5 to the west.
  PathLabel b = layout_text_on_path(font, geos, "A", l, {12, 5}, 0.0, 1.0, 0.5);
  expect_polylines(b.strokes, placed(font, U'A', {9.5, 5}, kPi / 2, 1.0));
  expect_polylines(b.strokes, {{{9.5, 5}, {8.5, 5}, {8.5, 5.5}, {9.5, 5}}});
}

TEST_F(PathLabelTest, EachCharacterTurnsWithTheLine) {
  // Round the corner at (1, 0): the first character lies on the eastward leg,
  // the second (pen at 1.4) on the northward one.
  const geo::Geom l = line({{0, 0}, {1, 0}, {1, 5}});
  PathLabel p = layout_text_on_path(font, geos, "AA", l, {0, 0}, 0.0, 2.0, 0.0);
  expect_polylines(p.strokes, concat({placed(font, U'A', {0, 0}, 0, 2.0), placed(font, U'A', {1, 0.4}, kPi / 2, 2.0)}));
}

TEST_F(PathLabelTest, StopsPastTheEnd) {
  // Length 2, pen at 0, 0.7, 1.4, 2.1: the fourth character and all after it stay out.
  const geo::Geom l = line({{0, 0}, {2, 0}});
  PathLabel p = layout_text_on_path(font, geos, "AAAAAA", l, {0, 0}, 0.0, 1.0, 0.0);
  EXPECT_EQ(p.chars_placed, 3u);
  EXPECT_EQ(p.strokes.size(), 3u);
  // Blanks and unknown characters count as placed characters without strokes.
  PathLabel q = layout_text_on_path(font, geos, "A _A", l, {0, 0}, 0.0, 1.0, 0.0);
  EXPECT_EQ(q.chars_placed, 3u);
  EXPECT_EQ(q.strokes.size(), 1u);
}

TEST_F(PathLabelTest, DirectionAtTheVeryEnd) {
  // A northward line 1.4 long: the third character's pen stands exactly at the
  // end, where no line is left ahead; it follows the line's last piece.
  const geo::Geom l = line({{0, 0}, {0, 1.4}});
  PathLabel p = layout_text_on_path(font, geos, "AAA", l, {0, 0}, 0.0, 1.0, 0.5);
  ASSERT_EQ(p.chars_placed, 3u);
  expect_polylines(p.strokes, concat({placed(font, U'A', {-0.5, 0}, kPi / 2, 1.0),
                                      placed(font, U'A', {-0.5, 0.7}, kPi / 2, 1.0),
                                      placed(font, U'A', {-0.5, 1.4}, kPi / 2, 1.0)}));

  // A start beyond the end projects onto the end point: only the first
  // character fits, turned to the line's direction there.
  PathLabel q = layout_text_on_path(font, geos, "AB", l, {3, 9}, 0.0, 1.0, 0.5);
  EXPECT_EQ(q.chars_placed, 1u);
  expect_polylines(q.strokes, placed(font, U'A', {-0.5, 1.4}, kPi / 2, 1.0));
}

TEST_F(PathLabelTest, InsertHeight) {
  const geo::Geom flat = line({{0, 0}, {5, 0}});
  const geo::Geom raised = line3({{0, 0, 12.5}, {5, 0, 30}});
  EXPECT_EQ(layout_text_on_path(font, geos, "A", raised, {0, 0}, 5.0, 1.0, 0.5).z, 5.0);
  EXPECT_EQ(layout_text_on_path(font, geos, "A", raised, {0, 0}, kAutoHeight, 1.0, 0.5).z, 12.5);
  EXPECT_EQ(layout_text_on_path(font, geos, "A", flat, {0, 0}, kAutoHeight, 1.0, 0.5).z, 0.0);
  // A first vertex without a real height (NaN) counts as no height.
  const geo::Geom gap = line3({{0, 0, std::nan("")}, {5, 0, 30}});
  EXPECT_EQ(layout_text_on_path(font, geos, "A", gap, {0, 0}, kAutoHeight, 1.0, 0.5).z, 0.0);
  // The heights play no part in the plan position.
  expect_polylines(layout_text_on_path(font, geos, "A", raised, {0, 0}, kAutoHeight, 1.0, 0.5).strokes,
                   layout_text_on_path(font, geos, "A", flat, {0, 0}, kAutoHeight, 1.0, 0.5).strokes);
}

TEST_F(PathLabelTest, CleansTheText) {
  const geo::Geom l = line({{0, 0}, {50, 0}});
  PathLabel p = layout_text_on_path(font, geos, "bà ă", l, {0, 0}, 0.0, 1.0, 0.0);
  EXPECT_EQ(p.clean_text, "BA A");
  expect_polylines(p.strokes, concat({placed(font, U'B', {0, 0}, 0, 1.0), placed(font, U'A', {0.7, 0}, 0, 1.0),
                                      placed(font, U'A', {2.1, 0}, 0, 1.0)}));
  PathLabel empty = layout_text_on_path(font, geos, "", l, {0, 0}, 0.0, 1.0, 0.0);
  EXPECT_EQ(empty.chars_placed, 0u);
  EXPECT_TRUE(empty.strokes.empty());
}

TEST_F(PathLabelTest, LeftwardLineReadsUprightLeftToRight) {
  // Westward line; the label takes the cells it would take (pen at 10 and 9.3,
  // hanging below the line, 0.5 away) but reads upright and left to right:
  // "A" at x 8.6, "B" at x 9.3, baseline at y -1.5, top at y -0.5.
  const geo::Geom west = line({{10, 0}, {0, 0}});
  PathLabel p = layout_text_on_path(font, geos, "AB", west, {10, 0}, 0.0, 1.0, 0.5);
  EXPECT_TRUE(p.reversed);
  expect_polylines(p.strokes, concat({placed(font, U'B', {9.3, -1.5}, 0, 1.0), placed(font, U'A', {8.6, -1.5}, 0, 1.0)}));
  // The hook of "A" stands upright: up its left side, then right along its top.
  expect_polylines(placed(font, U'A', {8.6, -1.5}, 0, 1.0), {{{8.6, -1.5}, {8.6, -0.5}, {9.1, -0.5}, {8.6, -1.5}}});

  // Straight down is turned as well and reads upwards, standing east of the
  // line (to the left of its direction); straight up is not turned.
  const geo::Geom down = line({{0, 10}, {0, 0}});
  PathLabel d = layout_text_on_path(font, geos, "A", down, {0, 10}, 0.0, 1.0, 0.5);
  EXPECT_TRUE(d.reversed);
  expect_polylines(d.strokes, placed(font, U'A', {1.5, 9.3}, kPi / 2, 1.0));
  EXPECT_FALSE(layout_text_on_path(font, geos, "A", line({{0, 0}, {0, 10}}), {0, 0}, 0.0, 1.0, 0.5).reversed);

  // The choice is made once per label: along a line that turns from west to
  // north-west every character is turned.
  const geo::Geom bend = line({{10, 0}, {9, 0}, {0, 9}});
  PathLabel b = layout_text_on_path(font, geos, "AAAA", bend, {10, 0}, 0.0, 1.0, 0.5);
  EXPECT_TRUE(b.reversed);
  EXPECT_EQ(b.strokes.size(), 4u);
}

TEST_F(PathLabelTest, RefusesWhatIsNotALine) {
  const geo::Geom square = geos.polygon_closed(std::vector<XY>{{0, 0}, {1, 0}, {1, 1}});
  EXPECT_THROW(layout_text_on_path(font, geos, "A", square, {0, 0}, 0.0, 1.0, 0.5), std::invalid_argument);
  EXPECT_THROW(layout_text_on_path(font, geos, "A", geos.point({1, 1}), {0, 0}, 0.0, 1.0, 0.5),
               std::invalid_argument);
  EXPECT_THROW(layout_text_on_path(font, geos, "A", geos.from_wkt("LINESTRING EMPTY"), {0, 0}, 0.0, 1.0, 0.5),
               std::invalid_argument);
  geo::Geos other;
  EXPECT_THROW(layout_text_on_path(font, geos, "A", other.line_string(std::vector<XY>{{0, 0}, {1, 0}}), {0, 0}, 0.0,
                                   1.0, 0.5),
               std::invalid_argument);
}

// ------------------------------------------------------------ blocks and inserts

TEST_F(PathLabelTest, BlockNameAndInsert) {
  cad::Document doc;
  const geo::Geom l = line({{0, 0}, {20, 0}});
  const std::string name =
      draw_text_on_path(font, geos, "Hệ tọa độ 1.5", l, {0, 0}, 7.25, 1.0, 0.5, doc.modelspace(), doc, "NHAN");
  EXPECT_TRUE(std::regex_match(name, std::regex("GRP_HE_TOA_DO_1_5_[0-9a-f]{4}"))) << name;
  ASSERT_TRUE(doc.find_block(name));
  // Of "HE TOA DO 1.5" this font holds only the "A": one polyline.
  EXPECT_EQ(doc.find_block(name)->entity_count(), 1u);
  EXPECT_EQ(doc.modelspace().entity_count(), 1u);

  // An empty text still makes its block and inserts it.
  const std::string empty = draw_text_on_path(font, geos, "", l, {0, 0}, 0.0, 1.0, 0.5, doc.modelspace(), doc, "NHAN");
  EXPECT_TRUE(std::regex_match(empty, std::regex("GRP__[0-9a-f]{4}"))) << empty;
  ASSERT_TRUE(doc.find_block(empty));
  EXPECT_EQ(doc.find_block(empty)->entity_count(), 0u);
  EXPECT_EQ(doc.modelspace().entity_count(), 2u);

  // A path that is not a line adds nothing.
  const auto blocks_before = doc.block_names().size();
  EXPECT_THROW(draw_text_on_path(font, geos, "A", geos.point({0, 0}), {0, 0}, 0.0, 1.0, 0.5, doc.modelspace(), doc,
                                 "NHAN"),
               std::invalid_argument);
  EXPECT_EQ(doc.block_names().size(), blocks_before);
  EXPECT_EQ(doc.modelspace().entity_count(), 2u);
}

TEST_F(PathLabelTest, EqualTextsNeverCollide) {
  cad::Document doc;
  const geo::Geom l = line({{0, 0}, {20, 0}});
  // Take every name of the text "A" but one: the next label must find that one.
  const std::string last_free = "GRP_A_beef";
  for (unsigned v = 0; v < 0x10000u; ++v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "GRP_A_%04x", v);
    if (buf != last_free) doc.new_block(buf);
  }
  EXPECT_EQ(draw_text_on_path(font, geos, "a", l, {0, 0}, 0.0, 1.0, 0.5, doc.modelspace(), doc, "L"), last_free);
  // With none left the label fails plainly instead of searching for ever.
  EXPECT_THROW(draw_text_on_path(font, geos, "A", l, {0, 0}, 0.0, 1.0, 0.5, doc.modelspace(), doc, "L"),
               cad::DxfError);
  EXPECT_EQ(doc.modelspace().entity_count(), 1u);
}

TEST_F(PathLabelTest, ManyEqualLabelsGetTheirOwnBlocks) {
  cad::Document doc;
  const geo::Geom l = line({{0, 0}, {20, 0}});
  std::set<std::string> names;
  for (int i = 0; i < 600; ++i) {
    names.insert(draw_text_on_path(font, geos, "G1 T1", l, {0, 0}, 0.0, 1.0, 0.5, doc.modelspace(), doc, "L"));
  }
  EXPECT_EQ(names.size(), 600u);
  EXPECT_EQ(doc.modelspace().entity_count(), 600u);
}

}  // namespace
}  // namespace rc::vectortext
