/*
 * Checks how text becomes CSV fields and rows, and how columns are padded with blanks. Quoting and
 * guarding against formulas are separate steps: csv_field leaves formula text alone, and
 * csv_user_text leaves quotes undoubled. User text therefore has to be guarded first and quoted
 * afterwards.
 */
#include "base/csv.h"

#include <gtest/gtest.h>

#include "base/unicode.h"

namespace rc::base {
namespace {

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"Lô A", "Lô A"},
      {" Số luống", " Số luống"},   // blanks need no quotes
      {"a,b", "\"a,b\""},
      {"ghi \"chú\"", "\"ghi \"\"chú\"\"\""},
      {"dòng 1\ndòng 2", "\"dòng 1\ndòng 2\""},
      {"cr\r", "\"cr\r\""},
      {"'=1", "'=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_field(c.in), c.out) << c.in;
}

TEST(Csv, RowsEndInCrLfAndALoneEmptyFieldStaysAField) {
  EXPECT_EQ(csv_row({}), "\r\n");
  // Written bare, a single empty field would look just like the row without fields above; with two
  // fields the comma already tells them apart.
  EXPECT_EQ(csv_row({""}), "\"\"\r\n");
  EXPECT_EQ(csv_row({"", ""}), ",\r\n");
  EXPECT_EQ(csv_row({"TỔNG CỘNG", "", "1.5", "a,b"}), "TỔNG CỘNG,,1.5,\"a,b\"\r\n");
}

TEST(Csv, UserTextThatASpreadsheetWouldRunIsGuarded) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"", ""},
      {"Lô =1", "Lô =1"},       // only the first character counts
      {" =1", " =1"},
      {"'=1", "'=1"},
      {"Chè", "Chè"},
      {"#1", "#1"},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_user_text(c.in), c.out) << c.in;
}

TEST(Padding, CountsCodePointsAndNeverCuts) {
  EXPECT_EQ(pad_right("STT", 8), "STT     ");
  EXPECT_EQ(pad_right("CHIỀU DÀI (m)", 15), "CHIỀU DÀI (m)  ");  // 13 code points, 17 bytes
  // The text has 26 code points against a width of 18 and comes back whole.
  EXPECT_EQ(pad_right("TỔNG CHIỀU DÀI CÁC HÀNG(m)", 18), "TỔNG CHIỀU DÀI CÁC HÀNG(m)");
  EXPECT_EQ(pad_right("12345", 5), "12345");
  EXPECT_EQ(pad_right("", 3), "   ");
  EXPECT_EQ(pad_left("12", 5), "   12");
  EXPECT_EQ(pad_left("Không", 5), "Không");
  // Two code points but three bytes: counting bytes would add no blank here.
  EXPECT_EQ(pad_left("Lô", 3), " Lô");
}

}  // namespace
}  // namespace rc::base
