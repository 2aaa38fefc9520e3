/*
 * Checks the exact text the number formatters write and which texts the parsers accept. Most tests
 * walk a table of inputs and expected results, so a new case is one more row. Formatting and
 * parsing meet in the round-trip test, which feeds format_real's output to parse_real and demands
 * the same double back. Many expected texts depend on the binary value a double stores, not on the
 * decimal literal in the source.
 */
#include "base/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rc::base {
namespace {

struct RealCase {
  double value;
  const char* text;
};

TEST(FormatReal, ShortestDigitsPlainOrExponent) {
  // Comparing text rather than doubles tells -0.0 from 0.0, which are equal as numbers, and lets
  // nan have a row. The rows on either side of each switch fix the range of plain notation: 0.0001
  // is plain but 1e-05 is not, 9999999999999998.0 is plain but 1e16 becomes 1e+16.
  const RealCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {10.0, "10.0"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {1.0 / 3.0, "0.3333333333333333"},
      {105.85, "105.85"},
      {0.0001, "0.0001"},
      {1e-05, "1e-05"},
      {5e-05, "5e-05"},
      {-1e-07, "-1e-07"},
      {123.456e-10, "1.23456e-08"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {1e22, "1e+22"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_real(c.value), c.text) << "value " << c.text;
  }
  // append_real adds the same text after what the string holds.
  std::string joined = "x";
  for (const auto& c : cases) {
    append_real(joined, c.value);
    joined += ',';
  }
  // The leading x shows that existing content survives, and the commas keep a character from
  // slipping unnoticed between neighbouring values.
  std::string expected = "x";
  for (const auto& c : cases) expected += std::string(c.text) + ",";
  EXPECT_EQ(joined, expected);
}

TEST(FormatReal, RoundTripsEveryValue) {
  const double values[] = {105.8123456789012, 21.000000000000004, 2.675, 1e-300, 6.02214076e23, 0.1 + 0.2};
  for (double v : values) {
    auto back = parse_real(format_real(v));
    ASSERT_TRUE(back.has_value());
    // Exact equality, no tolerance: 0.1 + 0.2 shortened to 0.3 would read back as a different
    // double.
    EXPECT_EQ(*back, v);
  }
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(FormatFixed, RoundsTheExactBinaryValue) {
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digits 2 and 8.
  // A negative value that rounds to zero keeps its sign, and 1e16 gets no exponent here.
  const FixedCase cases[] = {
      {2.675, 2, "2.67"},        // the double lies just below 2.675
      {1.005, 2, "1.00"},        // likewise below 1.005
      {0.125, 2, "0.12"},        // exact tie: round half to even
      {0.375, 2, "0.38"},
      {105.85, 1, "105.8"},      // 105.85 is stored as 105.8499999...
      {9999.995, 2, "10000.00"},   // stored just above 9999.995
      {10000.0, 2, "10000.00"},
      {-0.001, 2, "-0.00"},
      {0.0, 2, "0.00"},
      {123456.789, 0, "123457"},
      {1e16, 1, "10000000000000000.0"},
      {3.0, 1, "3.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
}

struct ParseCase {
  const char* text;
  // The accepting test dereferences this unchecked, so each of its rows must hold a number.
  std::optional<double> value;
};

// Unlike format_fixed, the decimals limit precision without padding: 120.0 at 2 gives 120.0, not
// 120.00.
TEST(FormatRounded, RoundsTheExactBinaryValueThenWritesTheShortestText) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Expected texts are those of Python's repr(round(value, decimals)).
  const Case cases[] = {
      {2.675, 2, "2.67"},       // the double lies just below 2.675
      {100.945, 2, "100.94"},   // likewise
      {0.125, 2, "0.12"},       // an exact tie goes to the even digit
      {0.375, 2, "0.38"},
      {120.0, 2, "120.0"},      // a whole value keeps its ".0"
      {6442.2000001, 2, "6442.2"},
      {123.456, 2, "123.46"},
      {1.23456789, 4, "1.2346"},
      {0.00015, 4, "0.0001"},
      {1e-05, 4, "0.0"},
      {-0.001, 2, "-0.0"},
      {5e-324, 2, "0.0"},
      {1e20, 2, "1e+20"},
      {0.5, 0, "0.0"},
      {1.5, 0, "2.0"},
      {2.5, 0, "2.0"},
      {std::numeric_limits<double>::infinity(), 2, "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_rounded(c.value, c.decimals), c.text) << c.value;
}

TEST(FormatInt, ZerosInFrontUpToTheWidth) {
  struct Case {
    std::int64_t v;
    // A minimum count of digits that leaves out the sign: -3 at 2 gives -03, and 100 at 2 is not
    // cut.
    int digits;
    const char* want;
  };
  const Case cases[] = {{0, 2, "00"}, {7, 2, "07"}, {10, 2, "10"}, {100, 2, "100"},
                        {-3, 2, "-03"}, {42, 1, "42"}, {5, 0, "5"}};
  for (const Case& c : cases) EXPECT_EQ(format_int(c.v, c.digits), c.want) << c.v << " " << c.digits;
}

TEST(ParseReal, AcceptsWhatAUserTypes) {
  // Overflow reads as infinity instead of being refused. The no-break space literal is split
  // before the 7 because a hex escape would otherwise take that digit in.
  const ParseCase cases[] = {
      {"10", 10.0},
      {" 2.5 ", 2.5},
      {"\t-3\n", -3.0},
      {"+4", 4.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"-2.5e+1", -25.0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"inf", std::numeric_limits<double>::infinity()},
      {"-Infinity", -std::numeric_limits<double>::infinity()},
      {"\xC2\xA0" "7\xE3\x80\x80", 7.0},  // no-break space and ideographic space around it
  };
  for (const auto& c : cases) {
    auto v = parse_real(c.text);
    ASSERT_TRUE(v.has_value()) << "'" << c.text << "'";
    EXPECT_EQ(*v, *c.value) << "'" << c.text << "'";
  }
}

TEST(ParseReal, RefusesWhatIsNotANumber) {
  // Several entries begin with a valid number, such as 5m and 1 2, so parsing a prefix is not
  // enough.
  const char* refused[] = {"", "   ", "0,5", "1,000", "abc", "1.2.3", "e5", "1e", "1e+", "--1", "+-1",
                           "0x10", "1 2", "5m", ".", "-", "+", "1_000"};
  for (const char* t : refused) {
    EXPECT_FALSE(parse_real(t).has_value()) << "'" << t << "'";
  }
}

TEST(ParseReal, NanReadsAsNan) {
  auto v = parse_real(" NaN ");
  ASSERT_TRUE(v.has_value());
  // NaN is unequal to itself, so it cannot be a row in the table compared with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(*v));
}

TEST(ParseInt, WholeNumbersOnly) {
  EXPECT_EQ(parse_int(" 42 "), 42);
  EXPECT_EQ(parse_int("-7"), -7);
  EXPECT_EQ(parse_int("+3"), 3);
  // The lowest value has a magnitude one above the largest positive one, so the same digits
  // without the minus are refused below.
  EXPECT_EQ(parse_int("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(parse_int("9223372036854775808").has_value());
  EXPECT_FALSE(parse_int("3.0").has_value());
  EXPECT_FALSE(parse_int("").has_value());
  EXPECT_FALSE(parse_int("1e3").has_value());
}

}  // namespace
}  // namespace rc::base
