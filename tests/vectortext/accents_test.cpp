#include <gtest/gtest.h>

#include "vectortext/vector_text.h"

namespace rc::vectortext {
namespace {

TEST(RemoveVietnameseAccents, Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Hệ tọa độ", "HE TOA DO"},
      {"Thiết kế Đường", "THIET KE DUONG"},
      {"", ""},
      {"Lô số 1 (mới)", "LO SO 1 (MOI)"},
      {"Ưỡng ơi ẵm ấp", "UONG OI AM AP"},  // horn, breve and circumflex go with the tones
      {"đĐ", "DD"},                         // no decomposition of their own
      {"e\xCC\xA3\xCC\x82", "E"},           // already decomposed: e, dot below, circumflex
      {"moc_00 điểm", "MOC_00 DIEM"},
      {"straße", "STRASSE"},                 // full upper-case mapping
      {"ñ Ø 日本", "N Ø 日本"},               // other letters keep what has no mark to drop
      {"A1-/.: ", "A1-/.: "},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_vietnamese_accents(c.in), c.out) << c.in;
}

TEST(LabelBlockStem, KeepsOnlyAsciiLettersDigitsAndUnderscore) {
  EXPECT_EQ(label_block_stem("G1 T2 Z12.5_OUT "), "G1_T2_Z12_5_OUT_");
  EXPECT_EQ(label_block_stem(""), "");
  // One "_" per character, also for a character of several bytes.
  EXPECT_EQ(label_block_stem("Ø日(!)"), "_____");
}

}  // namespace
}  // namespace rc::vectortext
