#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/strings.h"
#include "base/unicode.h"

namespace rc::base {
namespace {

TEST(Strip, RemovesAsciiAndUnicodeBlanks) {
  EXPECT_EQ(strip("  a b \t\r\n"), "a b");
  EXPECT_EQ(strip("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break and ideographic spaces
  EXPECT_EQ(strip("\xE2\x80\xA8y\x1C"), "y");       // line separator, file separator
  EXPECT_EQ(strip("   "), "");
  EXPECT_EQ(strip("Lô A"), "Lô A");
  EXPECT_EQ(lstrip("  x "), "x ");
  EXPECT_EQ(rstrip("  x "), "  x");
}

// Every character that counts as blank, one at a time: at either end it is
// stripped, between two letters it stays (and splits them); the characters
// next to each blank in the code table are not blank and stay everywhere.
TEST(Strip, EachBlankOneByOneAndItsNeighboursStay) {
  const char32_t blanks[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,
                             0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                             0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
                             0x205F, 0x3000};
  for (const char32_t b : blanks) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(b));
    const std::string s = to_utf8(b);
    EXPECT_EQ(strip(s + "x" + s), "x");
    EXPECT_EQ(strip(s + s + "Lô" + s + s), "Lô");
    EXPECT_EQ(strip(s), "");
    EXPECT_EQ(lstrip(s + "x" + s), "x" + s);
    EXPECT_EQ(rstrip(s + "x" + s), s + "x");
    EXPECT_EQ(strip("a" + s + "b"), "a" + s + "b");
    EXPECT_EQ(split_ws("a" + s + "b" + s), (std::vector<std::string>{"a", "b"}));
  }
  // Not blank: the neighbours of every run above, the zero-width characters,
  // the byte-order mark and the Mongolian vowel separator (no longer a space).
  const char32_t others[] = {0x08,   0x0E,   0x1B,   0x21,   0x7F,   0x84,   0x86,   0x9F,   0xA1,
                             0x167F, 0x1681, 0x180E, 0x1FFF, 0x200B, 0x200C, 0x200D, 0x2027, 0x202A,
                             0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0x1F600};
  for (const char32_t o : others) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(o));
    const std::string s = to_utf8(o);
    EXPECT_EQ(strip(s + "x" + s), s + "x" + s);
    EXPECT_EQ(strip(" " + s + " "), s);
    EXPECT_EQ(split_ws("a" + s + "b"), std::vector<std::string>{"a" + s + "b"});
  }
  // A blank right after a four-byte character, and a lone continuation byte.
  EXPECT_EQ(rstrip(to_utf8(0x1F600) + to_utf8(0x3000)), to_utf8(0x1F600));
  EXPECT_EQ(rstrip("x\x80"), "x\x80");
}

TEST(Split, WhiteSpaceRunsAndSeparators) {
  EXPECT_EQ(split_ws("  1,2,0 \n\t 3,4,0  "), (std::vector<std::string>{"1,2,0", "3,4,0"}));
  EXPECT_TRUE(split_ws(" \n ").empty());
  EXPECT_EQ(split("a\t\tb", "\t"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split("", ","), (std::vector<std::string>{""}));
  EXPECT_EQ(join({"A", "B", "C"}, "-"), "A-B-C");
  EXPECT_EQ(replace_all("a.kml.kml", ".kml", ""), "a");
}

TEST(Unicode, NormalFormsAndUpperCase) {
  const std::string composed = "\xE1\xBB\x87";      // ệ as one code point
  const std::string decomposed = "e\xCC\xA3\xCC\x82";  // e, dot below, circumflex
  EXPECT_EQ(to_nfd(composed), decomposed);
  EXPECT_EQ(to_nfc(decomposed), composed);
  EXPECT_EQ(to_upper("hệ tọa độ"), "HỆ TỌA ĐỘ");
  EXPECT_EQ(to_upper("straße"), "STRASSE");  // full mapping, not one-to-one
  EXPECT_EQ(code_point_count("Lô số 1"), 7u);
  EXPECT_TRUE(is_valid_utf8("Đồi"));
  EXPECT_FALSE(is_valid_utf8("\xC3("));
}

TEST(Unicode, CharacterClasses) {
  struct Case {
    char32_t c;
    const char* category;
    bool letter, digit, numeric;
  };
  const Case cases[] = {
      {U'a', "Ll", true, false, false},      {U'Đ', "Lu", true, false, false},
      {U'ệ', "Ll", true, false, false},      {U'7', "Nd", false, true, true},
      {U'\u0663', "Nd", false, true, true},  // Arabic-Indic three
      {U'\u00BD', "No", false, false, true}, // one half
      {U'\u2167', "Nl", false, false, true}, // Roman numeral eight
      {U'\u0301', "Mn", false, false, false},
      {U'_', "Pc", false, false, false},     {U' ', "Zs", false, false, false},
      {U'中', "Lo", true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(general_category(c.c), c.category) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(is_letter(c.c), c.letter) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(is_decimal_digit(c.c), c.digit) << static_cast<uint32_t>(c.c);
    EXPECT_EQ(is_numeric(c.c), c.numeric) << static_cast<uint32_t>(c.c);
  }
  EXPECT_TRUE(is_nonspacing_mark(U'\u0323'));
}

TEST(Unicode, ControlCharactersBecomeUnderscores) {
  EXPECT_TRUE(is_control(U'\t'));
  EXPECT_TRUE(is_control(U'\x7F'));
  EXPECT_TRUE(is_control(U'\x85'));  // a C1 control
  EXPECT_FALSE(is_control(U' '));
  EXPECT_FALSE(is_control(U'ô'));
  EXPECT_EQ(replace_controls("Lô\tA\r\nB\x7F" "C\x01\xC2\x85" "D"), "Lô_A__B_C__D");
  EXPECT_EQ(replace_controls("Đồi chè"), "Đồi chè");
}

// Cutting a text on a character boundary: never inside a UTF-8 sequence and
// never between a letter and the accent marks written after it.
TEST(Unicode, CutOnACharacterBoundary) {
  const std::string decomposed = "e\xCC\x82\xCC\x81";  // e + circumflex + acute: 5 bytes, one letter
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 3, "abc"},               // fits exactly
      {"abcd", 3, "abc"},              // one byte over
      {"", 0, ""},
      {"abc", 0, ""},
      {"aô", 2, "a"},                  // ô takes two bytes: cut before it
      {"aô", 3, "aô"},
      {"ệ", 2, ""},                    // a three-byte letter does not fit in two
      {"a" + decomposed, 5, "a"},      // the marks stay with their letter
      {"a" + decomposed + "b", 6, "a" + decomposed},
      {"a" + decomposed + "b", 7, "a" + decomposed + "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cut_utf8(c.text, c.max), c.expected) << c.text << " / " << c.max;
    EXPECT_LE(cut_utf8(c.text, c.max).size(), c.max);
    EXPECT_TRUE(is_valid_utf8(cut_utf8(c.text, c.max)));
  }
}

TEST(Base64, RoundTripAndErrors) {
  const std::string text = "Montserrat\x00\xFF";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t n = 0; n <= text.size(); ++n) {
    const std::string enc = base64_encode({p, n});
    EXPECT_EQ(base64_decode(enc), text.substr(0, n));
  }
  EXPECT_EQ(base64_encode({reinterpret_cast<const unsigned char*>("Ma"), 2}), "TWE=");
  EXPECT_EQ(base64_decode(" TW\nE= "), "Ma");
  EXPECT_THROW(base64_decode("TW!="), std::runtime_error);
  EXPECT_THROW(base64_decode("TWE"), std::runtime_error);
}

}  // namespace
}  // namespace rc::base
