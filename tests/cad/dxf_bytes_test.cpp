// The bytes of a drawing: the same as the writer produced when its numbers
// came from std::to_chars, its reals now rounded to a millionth, whether the
// text is taken whole or streamed to a file in chunks.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "cad/dxf.h"
#include "cad/dxf_impl.h"
#include "cad/dxf_readers.h"
#include "cad/dxf_structure.h"
#include "cad/golden_drawing.h"
#include "support/drawing_compare.h"
#include "support/test_support.h"

namespace rc::cad {
namespace {

namespace fs = std::filesystem;

// Longer than the pieces (1 MiB) in which the writer hands out its text.
constexpr size_t kLongName = 1'500'000;

// A real as the writer writes it: rounded to a millionth while |v| < 2e9
// (the double nearest to round(v * 10^6) / 10^6, never -0), then
// std::to_chars's shortest text, with ".0" after a whole number.
std::string reference_real(double v) {
  if (std::abs(v) < 2e9) {
    v = std::nearbyint(v * 1e6) / 1e6;
    if (v == 0) v = 0;
  }
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  std::string s(buf, end);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

bool is_real_code(int code) {
  return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
         (code >= 1010 && code <= 1059);
}

// The group pairs of a DXF text, without trusting our own structure reader.
std::vector<std::pair<int, std::string_view>> pairs_of(std::string_view text) {
  std::vector<std::pair<int, std::string_view>> out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t a = text.find('\n', pos);
    const size_t b = text.find('\n', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) {
      ADD_FAILURE() << "the text ends inside a group at byte " << pos;
      break;
    }
    std::string_view code = text.substr(pos, a - pos);
    while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
    int c = -1;
    std::from_chars(code.data(), code.data() + code.size(), c);
    out.emplace_back(c, text.substr(a + 1, b - a - 1));
    pos = b + 1;
  }
  return out;
}

class StringSink : public DxfSink {
 public:
  void write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// Each space must take exactly the handles planned for it, or every pointer
// after it would name the wrong object: an entity that claims one handle
// more or fewer than it writes stops the text, in a block as in the model.
TEST(DxfBytes, HandlesWrittenMustBeTheHandlesPlanned) {
  struct Case {
    const char* what;
    bool in_block;
    std::uint64_t claimed;  // a LINE writes one
  };
  for (const Case& c : {Case{"model, one fewer", false, 0}, Case{"model, as written", false, 1},
                        Case{"model, one more", false, 2}, Case{"block, one fewer", true, 0},
                        Case{"block, as written", true, 1}, Case{"block, one more", true, 2}}) {
    SCOPED_TRACE(c.what);
    DocumentImpl doc;
    doc.add_block("B");
    doc.add_entity(c.in_block ? 1 : 0, EntKind::kLine, Attribs{}, false, 0, {0, 0, 0, 1, 1, 1}, nullptr, 0,
                   c.claimed);
    StringSink sink;
    if (c.claimed == 1) {
      EXPECT_NO_THROW(doc.serialize(sink));
      EXPECT_NE(sink.text.find("LINE"), std::string::npos);
    } else {
      EXPECT_THROW(doc.serialize(sink), std::logic_error);
    }
  }
}

// The golden text with each real replaced by its text rounded to a
// millionth; every other byte as it was.
std::string with_reals_rounded(std::string_view golden) {
  std::string out;
  out.reserve(golden.size());
  size_t pos = 0;
  while (pos < golden.size()) {
    const size_t a = golden.find('\n', pos);
    const size_t b = golden.find('\n', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) break;
    const std::string_view code_line = golden.substr(pos, a - pos + 1);
    const std::string_view value = golden.substr(a + 1, b - a - 1);
    std::string_view digits = code_line.substr(0, code_line.size() - 1);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    int code = -1;
    std::from_chars(digits.data(), digits.data() + digits.size(), code);
    out += code_line;
    double v = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (is_real_code(code) && r.ec == std::errc() && r.ptr == value.data() + value.size()) {
      out += reference_real(v);
    } else {
      out += value;
    }
    out += '\n';
    pos = b + 1;
  }
  return out;
}

// The drawing with every entity kind, as the writer produced it when its
// numbers came from std::to_chars, now with its reals rounded to a
// millionth: every other byte unchanged.
TEST(DxfBytes, GoldenDrawingIsWrittenByteForByteAsBefore) {
  const std::string golden_as_written = base::read_file(rc::test::data_path("cad/golden_every_kind.dxf"));
  const std::string golden = with_reals_rounded(golden_as_written);
  ASSERT_TRUE(golden != golden_as_written) << "the golden drawing holds reals finer than a millionth";
  const Document doc = rc::test::golden_drawing();
  const std::string text = doc.to_dxf();
  EXPECT_TRUE(rc::test::same_drawing(golden, text)) << "the text differs from the golden drawing";

  rc::test::ScratchDir dir;
  const fs::path path = dir / "vàng.dxf";
  doc.save(path);
  EXPECT_TRUE(rc::test::same_drawing(golden, base::read_file(path)))
      << "the saved file differs from the golden drawing";

  const rc::test::Json sum = rc::test::ezdxf_summary(path);
  EXPECT_EQ(sum.at("fixes").size(), 0u) << rc::test::audit_text(sum);
  EXPECT_EQ(sum.at("errors").size(), 0u) << rc::test::audit_text(sum);
}

// A drawing of several chunks, with numbers of every kind and a block named
// by a text longer than a chunk: every real reads as the standard shortest
// text of its value to the micrometre, the vertices come out in order, and
// the saved file is the text whole.
TEST(DxfBytes, LargeDrawingStreamsTheSameTextAsItsWholeText) {
  std::mt19937_64 rng(5);
  std::vector<double> numbers;
  for (int i = 0; i < 400000; ++i) {
    double v = 0;
    switch (i % 4) {
      case 0:
        do {
          v = std::bit_cast<double>(rng());
        } while (!std::isfinite(v));
        break;
      case 1: v = std::ldexp(static_cast<double>(rng() >> 11), -53) * 3000.0 - 1500.0; break;
      case 2: v = static_cast<double>(static_cast<std::int64_t>(rng() % 20001) - 10000); break;
      default: v = static_cast<double>(rng() % 100000) / 100.0; break;
    }
    numbers.push_back(v);
  }
  Document doc;
  doc.add_layer("ĐƯỜNG_Đồng mức", 3);
  const std::string long_name(kLongName, 'K');
  EntitySpace& blk = doc.new_block(long_name);
  blk.add_circle({1, 2, 3}, 4, {});
  std::vector<Vec2> pts;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    pts.push_back({numbers[i], numbers[i + 1]});
    if (pts.size() == 37) {
      doc.modelspace().add_lwpolyline(pts, Attribs{"ĐƯỜNG_Đồng mức", std::nullopt});
      pts.clear();
    }
  }
  doc.modelspace().add_lwpolyline(pts, Attribs{"ĐƯỜNG_Đồng mức", std::nullopt});
  doc.modelspace().add_insert(long_name, {0, 0, 0}, {});

  const std::string text = doc.to_dxf();
  ASSERT_GT(text.size(), 4u * 1024 * 1024) << "the drawing should span several chunks";

  std::vector<std::string_view> vertex_values;
  std::string first_bad;
  long bad = 0;
  bool in_entities = false;
  for (const auto& [code, value] : pairs_of(text)) {
    if (code == 2 && value == "ENTITIES") in_entities = true;
    if (code == 0 && value == "ENDSEC") in_entities = false;
    if (in_entities && (code == 10 || code == 20)) vertex_values.push_back(value);
    if (!is_real_code(code)) continue;
    double v = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size() || reference_real(v) != value) {
      if (bad++ == 0) first_bad = std::to_string(code) + ": " + std::string(value);
    }
  }
  EXPECT_EQ(bad, 0) << "first: " << first_bad;
  // Every vertex of the model space in order, then the insertion point.
  ASSERT_EQ(vertex_values.size(), numbers.size() + 2);
  for (size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(vertex_values[i], reference_real(numbers[i])) << "number " << i;
  }
  // The block is written under its first 255 characters, the most CAD
  // programs take, in its record, its definition and the insert.
  const std::string written = "  2\n" + long_name.substr(0, 255) + "\n";
  size_t uses = 0;
  for (size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) ++uses;
  EXPECT_EQ(uses, 3u);
  EXPECT_EQ(text.find(long_name.substr(0, 256)), std::string::npos);

  rc::test::ScratchDir dir;
  const fs::path path = dir / "lớn.dxf";
  doc.save(path);
  const std::string saved = base::read_file(path);
  EXPECT_TRUE(rc::test::same_drawing(text, saved)) << "the saved file differs from to_dxf()";
  const rc::test::DxfStructure st(saved);
  for (const auto& p : st.problems()) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace rc::cad
