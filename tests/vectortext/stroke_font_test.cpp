/*
 * Checks the stroke font made from a TrueType file: which characters it holds, the exact vertices
 * of their outlines, and what building it leaves behind. Fixed numbers cover chosen glyphs, while
 * whole fonts are compared with the output of a Python reader, parsed into the same StrokeFont
 * type. Small fixture fonts exercise single rules of the contour walk. The last cases point the
 * build at a scratch folder, so that a temporary file left after success, failure or parallel
 * builds would show up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/unicode.h"
#include "rc_assets.h"
#include "support/test_support.h"
#include "vectortext/stroke_font.h"

namespace rc::vectortext {
namespace {

namespace fs = std::filesystem;
using geo::XY;

// The stroke font of the embedded font, made once for all cases that only read it.
const StrokeFont& embedded() {
  static const StrokeFont font = build_stroke_font();
  return font;
}

// Throws for a character the font does not hold, so a missing entry is told apart from one with no
// strokes, such as the blank. The result refers into font, which must outlive it.
const std::vector<Stroke>& strokes_of(const StrokeFont& font, char32_t c) {
  const auto* s = font.find(c);
  if (!s) throw std::runtime_error("character missing from the font: " + base::to_utf8(c));
  return *s;
}

void expect_points(const Stroke& got, const std::vector<XY>& want, const std::string& what) {
  // ASSERT leaves this helper alone, not the calling test; it keeps the loop from indexing past a
  // shorter stroke.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << what << " vertex " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << what << " vertex " << i;
  }
}

TEST(EmbeddedFont, HoldsTheDefaultCharacterSet) {
  const StrokeFont& font = embedded();
  EXPECT_EQ(font.size(), 40u);
  for (char32_t c : base::to_utf32(kDefaultFontChars)) EXPECT_TRUE(font.contains(c)) << base::to_utf8(c);
  // The blank has an entry with no strokes, and counts as one of the 40 characters.
  EXPECT_TRUE(strokes_of(font, U' ').empty());
  EXPECT_FALSE(font.contains(U'a'));
  EXPECT_FALSE(font.contains(U'_'));
}

TEST(EmbeddedFont, StrokeCountsPerCharacter) {
  const struct {
    const char* chars;
    size_t strokes;
  } table[] = {
      {"1235 7CIJLMNSTUVWXYZ-./", 1},
      {"0469ABDEFGOP", 2},
      {"HKQR", 3},
      {"8", 4},
  };
  size_t checked = 0;
  for (const auto& row : table) {
    for (char32_t c : base::to_utf32(row.chars)) {
      // The blank inside the first row's string has no strokes and is not counted.
      if (c == U' ') continue;
      EXPECT_EQ(strokes_of(embedded(), c).size(), row.strokes) << base::to_utf8(c);
      ++checked;
    }
  }
  // The rows hold 22 + 12 + 4 + 1 characters; without this total, one dropped from the table would
  // go unnoticed.
  EXPECT_EQ(checked, 39u);  // every character but the blank
}

TEST(EmbeddedFont, ExactOutlinesOfStraightGlyphs) {
  ASSERT_EQ(strokes_of(embedded(), U'I').size(), 1u);
  // Font units are divided by the capital height of 700, so a stem 20 units wide gets x = 20/700,
  // about 0.029. The walk goes up the left side first and ends where it began.
  expect_points(strokes_of(embedded(), U'I')[0], {{0, 0}, {0, 1}, {20.0 / 700, 1}, {20.0 / 700, 0}, {0, 0}}, "I");

  ASSERT_EQ(strokes_of(embedded(), U'-').size(), 1u);
  const double lo = 255.0 / 700, hi = 274.0 / 700, w = 250.0 / 700;
  expect_points(strokes_of(embedded(), U'-')[0], {{0, lo}, {0, hi}, {w, hi}, {w, lo}, {0, lo}}, "-");
}

TEST(EmbeddedFont, CurvesGiveEightPointsEach) {
  // Four on-curve points and eight control points: 4 + 8 * 8 + 1 closing vertex.
  ASSERT_EQ(strokes_of(embedded(), U'.').size(), 1u);
  EXPECT_EQ(strokes_of(embedded(), U'.')[0].size(), 69u);
}

TEST(EmbeddedFont, GlyphBoxIsCapitalHeight) {
  // Capitals with flat tops and feet span y 0 to 1 exactly; round letters
  // overshoot by 3/700 both ways; every glyph starts at x 0.
  auto y_range = [](char32_t c) {
    // The bounds start far outside any glyph, so the first vertex replaces them all.
    double lo = 1e9, hi = -1e9, left = 1e9;
    for (const Stroke& s : strokes_of(embedded(), c)) {
      for (const XY& p : s) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        left = std::min(left, p.x);
      }
    }
    return std::vector<double>{lo, hi, left};
  };
  // Exact comparison works here because 0/700 and 700/700 have exact doubles; the overshoots of
  // "O" do not, hence the tolerance below.
  EXPECT_EQ(y_range(U'H'), (std::vector<double>{0.0, 1.0, 0.0}));
  const auto o = y_range(U'O');
  EXPECT_NEAR(o[0], -3.0 / 700, 1e-12);
  EXPECT_NEAR(o[1], 703.0 / 700, 1e-12);
  // "W" is the widest letter, about 1.414 glyph-box units.
  double w_right = 0;
  for (const Stroke& s : strokes_of(embedded(), U'W')) {
    for (const XY& p : s) w_right = std::max(w_right, p.x);
  }
  EXPECT_NEAR(w_right, 1.414, 0.01);
}

TEST(EmbeddedFont, EveryStrokeIsClosed) {
  for (const auto& [c, strokes] : embedded().glyphs()) {
    for (const Stroke& s : strokes) {
      // A stroke of one vertex would pass the next check trivially, and an empty one has no
      // front() to read.
      ASSERT_GE(s.size(), 2u) << base::to_utf8(c);
      // The closing vertex must equal the first one exactly, without a tolerance.
      EXPECT_EQ(s.front(), s.back()) << base::to_utf8(c);
    }
  }
}

// The whole table against an independent reading of the font file (fontTools,
// not FreeType) walked the same way.
StrokeFont read_oracle(const fs::path& font, const std::string& chars) {
  const auto r = test::run_python_tool("vt_font_oracle.py", {font.string(), chars});
  if (r.exit_code != 0) throw std::runtime_error("oracle failed: " + r.err);
  StrokeFont out;
  std::istringstream in(r.out);
  std::string tag;
  std::vector<Stroke>* current = nullptr;
  std::vector<std::pair<char32_t, std::vector<Stroke>>> glyphs;
  // The output is a run of blank-separated records. "G 41 2" opens the glyph with hexadecimal code
  // 41, "A"; a record with another tag gives a vertex count and then that many x y pairs, and
  // belongs to the glyph opened last. A G record therefore has to come before its strokes.
  while (in >> tag) {
    if (tag == "G") {
      std::string hex;
      size_t n = 0;
      in >> hex >> n;
      glyphs.push_back({static_cast<char32_t>(std::stoul(hex, nullptr, 16)), {}});
      // push_back may move the earlier glyphs, so the pointer is taken again for each new one.
      current = &glyphs.back().second;
    } else {
      size_t n = 0;
      in >> n;
      Stroke s(n);
      for (auto& p : s) in >> p.x >> p.y;
      current->push_back(std::move(s));
    }
  }
  for (auto& [c, s] : glyphs) out.set(c, std::move(s));
  return out;
}

void expect_same_font(const StrokeFont& got, const StrokeFont& want) {
  // Equal sizes, together with every wanted character being found below, mean that both fonts hold
  // the same characters.
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [c, want_strokes] : want.glyphs()) {
    const auto* got_strokes = got.find(c);
    ASSERT_TRUE(got_strokes) << base::to_utf8(c);
    ASSERT_EQ(got_strokes->size(), want_strokes.size()) << base::to_utf8(c);
    for (size_t i = 0; i < want_strokes.size(); ++i) {
      expect_points((*got_strokes)[i], want_strokes[i], base::to_utf8(c) + " stroke " + std::to_string(i));
    }
  }
}

TEST(EmbeddedFont, MatchesAnIndependentReadingOfTheFontFile) {
  test::ScratchDir dir;
  const auto bytes = assets::montserrat_thin_ttf();
  // The Python reader takes a path, so the embedded bytes are first written to a file.
  base::write_file_atomic(dir / "embedded.ttf", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  expect_same_font(embedded(), read_oracle(dir / "embedded.ttf", std::string(kDefaultFontChars)));
}

// ------------------------------------------------------------ contour walk rules

const fs::path kCurves = test::data_path("vectortext/curves.ttf");

TEST(ContourWalk, FixtureFontMatchesTheIndependentReading) {
  expect_same_font(generate_vector_font_from_ttf(kCurves, "ABCDE"), read_oracle(kCurves, "ABCDE"));
}

TEST(ContourWalk, KindsOfContour) {
  // Capital A is 800 units high and starts at x 100: glyph-box point of a font
  // point (x, y) is ((x - 100) / 800, y / 800).
  const StrokeFont font = generate_vector_font_from_ttf(kCurves, "ABCDE");
  // For example (500, 800) becomes (0.5, 1).
  auto pt = [](double x, double y) { return XY{(x - 100) / 800, y / 800}; };
  // The point at t on a quadratic Bezier curve. At t = 1/8 the weights of start, control and end
  // are 49/64, 14/64 and 1/64. A curve's eight samples run from t = 1/8 to 1; its start, t = 0, is
  // not among them.
  auto quad = [](XY s, XY c, XY e, double t) {
    const double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
    return XY{a * s.x + b * c.x + d * e.x, a * s.y + b * c.y + d * e.y};
  };

  expect_points(strokes_of(font, U'A').at(0), {pt(100, 0), pt(100, 800), pt(500, 800), pt(500, 0), pt(100, 0)}, "A");

  {  // Begins with a control point: its curve starts at the contour's last
     // point, itself a control point, taken as it is.
    const Stroke& b = strokes_of(font, U'B').at(0);
    ASSERT_EQ(b.size(), 4u * 8 + 1);
    // The midpoint of (100, 400) and (300, 800) is (200, 600), which is (0.125, 0.75) in the glyph
    // box. With the start at (0.25, 0) and the control point at (0, 0.5), the first sample is
    // about (0.193, 0.121).
    const XY first_end = {(pt(100, 400).x + pt(300, 800).x) / 2, (pt(100, 400).y + pt(300, 800).y) / 2};
    expect_points({b[0]}, {quad(pt(300, 0), pt(100, 400), first_end, 1.0 / 8)}, "B first sample");
    expect_points({b[7]}, {first_end}, "B end of first curve");
    // No on-curve point opens this contour, so the stroke closes on its first sample.
    EXPECT_EQ(b.back(), b.front());
  }
  {  // A curve that ends on an on-curve point leaves it twice in a row.
    const Stroke& c = strokes_of(font, U'C').at(0);
    // The start, eight samples, the on-curve end point again, one more corner and the closing
    // vertex.
    ASSERT_EQ(c.size(), 1u + 8 + 1 + 1 + 1);
    expect_points({c[8], c[9]}, {pt(500, 800), pt(500, 800)}, "C end point twice");
    expect_points({c[10], c[11]}, {pt(500, 0), pt(100, 0)}, "C tail");
  }
  {  // The last point is a control point: its curve ends at the first point,
     // and the closing vertex repeats it once more.
    const Stroke& d = strokes_of(font, U'D').at(0);
    ASSERT_EQ(d.size(), 2u + 8 + 1);
    expect_points({d[2]}, {quad(pt(500, 0), pt(500, 800), pt(100, 0), 1.0 / 8)}, "D first sample");
    expect_points({d[9], d[10]}, {pt(100, 0), pt(100, 0)}, "D end and closing vertex");
  }
  {  // Two control points in a row meet at their midpoint.
    const Stroke& e = strokes_of(font, U'E').at(0);
    // The start, two curves of eight samples, the on-curve end point again and the closing vertex.
    // Index 8 is thus the last sample of the first curve, and 16 that of the second.
    ASSERT_EQ(e.size(), 1u + 8 + 8 + 1 + 1);
    expect_points({e[8]}, {pt(300, 800)}, "E implied on-curve point");
    expect_points({e[16], e[17]}, {pt(500, 0), pt(500, 0)}, "E second curve end and on-curve point");
  }
}

TEST(ContourWalk, RepeatedCharacterHasOneEntry) {
  const StrokeFont once = generate_vector_font_from_ttf(kCurves, "B");
  const StrokeFont twice = generate_vector_font_from_ttf(kCurves, "BAB");
  EXPECT_EQ(twice.size(), 2u);
  // Both fonts come from the same file, so the vertices must agree exactly, not just within a
  // tolerance.
  EXPECT_EQ(twice.glyphs().at(U'B'), once.glyphs().at(U'B'));
}

TEST(ContourWalk, CapitalAWithoutHeightKeepsFontUnits) {
  const StrokeFont font = generate_vector_font_from_ttf(test::data_path("vectortext/noa.ttf"), "AI ");
  EXPECT_TRUE(strokes_of(font, U'A').empty());
  EXPECT_TRUE(strokes_of(font, U' ').empty());
  // The "A" has no outline and so gives no height to divide by; the top of "I" stays at 700
  // instead of becoming 1.
  expect_points(strokes_of(font, U'I').at(0), {{0, 0}, {0, 700}, {20, 700}, {20, 0}, {0, 0}}, "I in font units");
}

// ------------------------------------------------------------ failures, temporary file

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

TEST(FontFailures, MissingFileAndNotAFontAreReported) {
  test::ScratchDir dir;
  try {
    generate_vector_font_from_ttf(dir / "không-có.ttf");
    // FAIL returns from the test rather than throwing, so the handler below does not see it.
    FAIL() << "a missing file must fail";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("Không mở được phông chữ"), std::string::npos) << e.what();
    // The message must carry the file name with its non-ASCII letters intact.
    EXPECT_NE(std::string(e.what()).find("không-có.ttf"), std::string::npos) << e.what();
  }
  base::write_file_atomic(dir / "text.ttf", "this is not a font");
  EXPECT_THROW(generate_vector_font_from_ttf(dir / "text.ttf"), FontError);
}

TEST(FontStep, TemporaryFileIsGoneAfterSuccessAndAfterFailure) {
  test::ScratchDir dir;
  const auto bytes = assets::montserrat_thin_ttf();
  // Handing over the scratch folder as the place for the temporary file lets files_in see anything
  // left there.
  const StrokeFont font = build_stroke_font(bytes, dir.path());
  EXPECT_EQ(font.size(), 40u);
  EXPECT_TRUE(files_in(dir.path()).empty());

  const std::string junk = "not a font at all";
  // The span only borrows the string's bytes, so junk has to stay alive during the call.
  const std::span<const unsigned char> junk_bytes(reinterpret_cast<const unsigned char*>(junk.data()), junk.size());
  EXPECT_THROW(build_stroke_font(junk_bytes, dir.path()), FontError);
  EXPECT_TRUE(files_in(dir.path()).empty());

  // A glyph that cannot be loaded fails after the file was written and opened.
  const std::string broken = base::read_file(test::data_path("vectortext/broken.ttf"));
  const std::span<const unsigned char> broken_bytes(reinterpret_cast<const unsigned char*>(broken.data()),
                                                    broken.size());
  try {
    build_stroke_font(broken_bytes, dir.path(), "AB");
    FAIL() << "a damaged glyph must fail";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("Không nạp được ký tự 'B'"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(FontStep, BuildsRunningAtOnceGetTheSameFont) {
  // Each build makes its font on its own thread, with its own FreeType
  // library and temporary file.
  test::ScratchDir dir;
  // The vector gets its full size before the threads start, so the references they hold stay valid
  // and each thread writes its own element.
  std::vector<StrokeFont> fonts(6);
  std::vector<std::thread> threads;
  for (auto& f : fonts) {
    threads.emplace_back([&f, &dir] {
      // Six threads with five builds each make 30 builds in one folder; temporary files sharing a
      // name could spoil each other.
      for (int i = 0; i < 5; ++i) f = build_stroke_font(assets::montserrat_thin_ttf(), dir.path());
    });
  }
  // The fonts may be read only once every thread has finished.
  for (auto& t : threads) t.join();
  for (const auto& f : fonts) EXPECT_EQ(f.glyphs(), embedded().glyphs());
  EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(FontStep, UsesTheSystemTemporaryFolder) {
  test::ScratchDir dir;
  const char* old = std::getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  StrokeFont font;
  // EXPECT rather than ASSERT: the test must go on to restore TMPDIR, which the whole process
  // shares.
  EXPECT_NO_THROW(font = build_stroke_font());
  // A variable that was not set is removed again, not left as an empty string.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(font.size(), 40u);
  EXPECT_TRUE(files_in(dir.path()).empty());

  const fs::path missing = dir / "gone";
  setenv("TMPDIR", missing.c_str(), 1);
  // An empty folder after success does not prove that TMPDIR was used; a build that fails when it
  // names a missing folder does.
  EXPECT_ANY_THROW(build_stroke_font());
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace rc::vectortext
