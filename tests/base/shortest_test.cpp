// The fast shortest formatter against the standard library: the same text as
// std::to_chars for every kind of double, digits and exponent the same as
// its scientific form, and every text reading back to the same bits.
#include "base/shortest.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "base/numtext.h"

namespace rc::base {
namespace {

std::string ours(double v) {
  char buf[kShortestBufferSize];
  return std::string(buf, write_shortest(buf, v));
}

std::string standard(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Compares one value; stops reporting after a few differences so that a
// broken build does not print millions of lines.
class Checker {
 public:
  void operator()(double v) {
    ++count_;
    char a[64];
    char b[kShortestBufferSize + 16];
    std::memset(b + kShortestBufferSize, '#', 16);
    const char* ea = std::to_chars(a, a + sizeof a, v).ptr;
    const char* eb = write_shortest(b, v);
    const std::string_view sa(a, static_cast<size_t>(ea - a));
    const std::string_view sb(b, static_cast<size_t>(eb - b));
    if (sa != sb && ++mismatches_ <= 10) {
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(v) << ": std::to_chars gives " << sa
                    << ", ours " << sb;
    }
    if (std::string_view(b + kShortestBufferSize, 16) != "################" && ++mismatches_ <= 10) {
      ADD_FAILURE() << sb << ": wrote past the room it may use";
    }
    if (std::isfinite(v)) {
      double back = 0;
      const auto r = std::from_chars(sb.data(), sb.data() + sb.size(), back);
      if ((r.ec != std::errc() || r.ptr != sb.data() + sb.size() ||
           std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(v)) &&
          ++mismatches_ <= 10) {
        ADD_FAILURE() << sb << " does not read back as the double it came from";
      }
    }
  }
  long count() const { return count_; }
  long mismatches() const { return mismatches_; }

 private:
  long count_ = 0;
  long mismatches_ = 0;
};

struct TextCase {
  double value;
  const char* text;
};

// Known texts, written out rather than taken from the library, for the values
// where formatters most often go wrong.
TEST(Shortest, BoundaryValuesHaveTheirKnownText) {
  const double inf = std::numeric_limits<double>::infinity();
  const TextCase cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {2.0 / 3.0, "0.6666666666666666"},
      {1e23, "1e+23"},                          // the double is 99999999999999991611392
      {8.41e21, "8.41e+21"},
      {1e22, "1e+22"},
      {1e21, "1e+21"},
      {123456.0, "123456"},
      {100000.0, "1e+05"},                      // shorter than 100000
      {10000.0, "10000"},                       // as long as 1e+04: plain wins
      {0.001, "0.001"},
      {0.0001, "1e-04"},
      {0.00012, "0.00012"},
      {1.2e-05, "1.2e-05"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {9007199254740993.0, "9007199254740992"},  // rounds to 2^53
      {1180591620717411303424.0, "1180591620717411303424"},  // 2^70: exact, not 1180591620717411300000
      {123456789012345680000.0, "123456789012345683968"},
      {1.2345678901234567e21, "1234567890123456774144"},
      {1e16, "1e+16"},
      {5e-324, "5e-324"},
      {1e-323, "1e-323"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // smallest normal
      {2.225073858507201e-308, "2.225073858507201e-308"},    // largest subnormal
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-1.7976931348623157e308, "-1.7976931348623157e+308"},
      {4.940656458412465e-324 * 3, "1.5e-323"},
      {9.5367431640625e-07, "9.5367431640625e-07"},  // 2^-20
      {1099511627776.0, "1099511627776"},           // 2^40
      {5.0e-01, "0.5"},
      {105.85, "105.85"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ours(c.value), c.text) << "expected " << c.text;
    EXPECT_EQ(standard(c.value), c.text) << "the library itself, for " << c.text;
  }
}

TEST(Shortest, RandomBitPatternsOfAllMagnitudesMatchTheLibrary) {
  std::mt19937_64 rng(20240501);
  Checker check;
  for (int i = 0; i < 6'000'000; ++i) check(std::bit_cast<double>(rng()));
  EXPECT_EQ(check.mismatches(), 0) << "of " << check.count();
}

// Every binary exponent, with the significands at and near its ends and a
// few inside; both signs.
TEST(Shortest, EveryBinaryExponentAtItsEdgesMatchesTheLibrary) {
  std::mt19937_64 rng(7);
  Checker check;
  const std::uint64_t top = (std::uint64_t{1} << 52) - 1;
  for (std::uint64_t be = 0; be < 0x7FF; ++be) {
    const std::uint64_t fixed[] = {0, 1, 2, 3, 4, 5, top, top - 1, top - 2, top / 2, top / 2 + 1, std::uint64_t{1} << 51};
    for (std::uint64_t f : fixed) {
      const std::uint64_t bits = (be << 52) | f;
      check(std::bit_cast<double>(bits));
      check(-std::bit_cast<double>(bits));
    }
    for (int i = 0; i < 200; ++i) check(std::bit_cast<double>((be << 52) | (rng() & top)));
  }
  // The non-finite ones: infinities and NaNs of both signs.
  check(std::bit_cast<double>(std::uint64_t{0x7FF} << 52));
  check(std::bit_cast<double>((std::uint64_t{0x7FF} << 52) | 1));
  check(-std::bit_cast<double>((std::uint64_t{0x7FF} << 52) | (std::uint64_t{1} << 51)));
  EXPECT_EQ(check.mismatches(), 0) << "of " << check.count();
}

// Doubles nearest to decimals of 1 to 17 digits at every decade, and their
// neighbours: the values whose shortest form is short, where the shorter
// candidates and the nearest-of-equals rule decide.
TEST(Shortest, ShortDecimalsAndTheirNeighboursMatchTheLibrary) {
  std::mt19937_64 rng(99);
  Checker check;
  for (int i = 0; i < 1'500'000; ++i) {
    const int ndigits = 1 + static_cast<int>(rng() % 17);
    std::uint64_t digits = rng() % 100000000000000000u;
    std::uint64_t limit = 1;
    for (int k = 0; k < ndigits; ++k) limit *= 10;
    digits %= limit;
    const int exp10 = static_cast<int>(rng() % 650) - 340;
    const std::string text = std::to_string(digits) + "e" + std::to_string(exp10);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc()) continue;  // out of range
    check(v);
    check(std::nextafter(v, 0.0));
    check(std::nextafter(v, std::numeric_limits<double>::infinity()));
  }
  EXPECT_EQ(check.mismatches(), 0) << "of " << check.count();
}

// Digits of a decimal with a few decimals written without the search: the
// text std::to_chars gives for the double nearest to the decimal, for
// millionths below 2e9 (the DXF writer's reals), hundredths, and whole
// numbers given with zeros; every store within the room allowed.
TEST(Shortest, WriteDecimalIsTheLibrarysTextOfTheNearestDouble) {
  const auto decimal_text = [](std::uint64_t digits, int exponent, bool negative) {
    char buf[kShortestBufferSize + 16];
    std::memset(buf + kShortestBufferSize, '#', 16);
    char* end = write_decimal(buf, {digits, exponent, negative});
    EXPECT_EQ(std::string_view(buf + kShortestBufferSize, 16), "################");
    return std::string(buf, static_cast<size_t>(end - buf));
  };
  const auto nearest = [](std::uint64_t digits, int exponent, bool negative) {
    double scale = 1;
    for (int i = 0; i < -exponent; ++i) scale *= 10;
    const double v = static_cast<double>(digits) / scale;  // both exact: one rounding
    return standard(negative ? -v : v);
  };
  const TextCase known[] = {{1e-6, "1e-06"},     {1e-5, "1e-05"},       {1e-4, "1e-04"},
                            {0.000123, "0.000123"}, {652341.401235, "652341.401235"}, {1999999999.999999, "1999999999.999999"}};
  EXPECT_EQ(decimal_text(1, -6, false), known[0].text);
  EXPECT_EQ(decimal_text(10, -6, false), known[1].text);
  EXPECT_EQ(decimal_text(100, -6, false), known[2].text);
  EXPECT_EQ(decimal_text(123, -6, false), known[3].text);
  EXPECT_EQ(decimal_text(652341401235, -6, false), known[4].text);
  EXPECT_EQ(decimal_text(1999999999999999, -6, false), known[5].text);
  EXPECT_EQ(decimal_text(1500000, -6, true), "-1.5");
  EXPECT_EQ(decimal_text(12000000, -6, false), "12");  // a whole number
  EXPECT_EQ(decimal_text(8000000, 0, false), "8e+06");
  // A zero with any exponent allowed, of either sign.
  EXPECT_EQ(decimal_text(0, -6, false), "0");
  EXPECT_EQ(decimal_text(0, -6, true), "-0");
  EXPECT_EQ(decimal_text(0, -300, false), "0");
  EXPECT_EQ(decimal_text(0, 0, true), "-0");
  EXPECT_EQ(decimal_text(1234, -6, false), "0.001234");

  std::mt19937_64 rng(17);
  long mismatches = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const bool negative = (rng() & 1) != 0;
    const int exponent = -static_cast<int>(rng() % 7);  // 0 .. -6
    std::uint64_t digits = rng() % 2'000'000'000'000'000u;
    if (i % 3 == 0) digits %= 100000000;   // small values: 1e-06 and the like
    if (i % 5 == 0) digits -= digits % 1000;  // trailing zeros
    if (exponent == 0) digits %= 9'000'000'000'000'000u;
    const std::string got = decimal_text(digits, exponent, negative && digits != 0);
    const std::string want = nearest(digits, exponent, negative && digits != 0);
    if (got != want && ++mismatches <= 10) {
      ADD_FAILURE() << digits << "e" << exponent << ": std::to_chars gives " << want << ", ours " << got;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Shortest, WholeNumbersSubnormalsAndPowersMatchTheLibrary) {
  Checker check;
  // Every whole number up to 2^20, and spread ones up to 2^53 and beyond it,
  // where doubles skip whole numbers.
  for (std::uint64_t i = 0; i <= (1u << 20); ++i) check(static_cast<double>(i));
  std::mt19937_64 rng(3);
  for (int shift = 0; shift < 64; ++shift) {
    for (int i = 0; i < 5000; ++i) check(static_cast<double>(rng() >> shift));
  }
  // The smallest subnormals one by one (they take a path of their own).
  for (std::uint64_t c = 1; c <= 200000; ++c) check(std::bit_cast<double>(c));
  // Powers of two and of ten, and one step either side of each.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, std::numeric_limits<double>::infinity()));
  }
  for (int e = -325; e <= 309; ++e) {
    const std::string text = "1e" + std::to_string(e);
    double p = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), p).ec != std::errc()) continue;
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, std::numeric_limits<double>::infinity()));
  }
  EXPECT_EQ(check.mismatches(), 0) << "of " << check.count();
}

// The low-level digits and exponent: the same as the library's scientific
// form, without trailing zeros, and they rebuild the value.
TEST(Shortest, DigitsAndExponentAreTheScientificDigits) {
  std::mt19937_64 rng(11);
  long mismatches = 0;
  for (int i = 0; i < 500'000; ++i) {
    double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    // A quarter of them short decimals and round numbers, whose digits end
    // in zeros before they are stripped.
    if (i % 4 == 1) v = static_cast<double>(rng() % 1000000) / 1000.0;
    if (i % 4 == 2) v = static_cast<double>(rng() % 1000) * 1e6;
    const DecimalParts p = shortest_decimal(v);
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    std::string sci(buf, end);
    const bool neg = sci[0] == '-';
    if (neg) sci.erase(0, 1);
    const size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos)) {
      if (c != '.') digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int sci_exp = std::stoi(sci.substr(epos + 1));
    const int expect_exp = v == 0 ? 0 : sci_exp - static_cast<int>(digits.size()) + 1;
    const bool ok = p.negative == neg && std::to_string(p.digits) == digits && p.exponent == expect_exp &&
                    (p.digits == 0 || p.digits % 10 != 0);
    if (!ok && ++mismatches <= 10) {
      ADD_FAILURE() << sci << ": digits " << p.digits << " exponent " << p.exponent;
    }
    // The parts read back as the value.
    const std::string rebuilt = std::string(p.negative ? "-" : "") + std::to_string(p.digits) + "e" +
                                std::to_string(p.exponent);
    double back = 0;
    std::from_chars(rebuilt.data(), rebuilt.data() + rebuilt.size(), back);
    if (std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(v) && ++mismatches <= 10) {
      ADD_FAILURE() << rebuilt << " does not rebuild " << sci;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Shortest, ToCharsReportsATooSmallBufferLikeTheLibrary) {
  // The longest text, and one whose digits are moved around the point
  // (sixteen before it, one after) with copies wider than the text.
  for (const double v : {-1.2345678901234567e-100, -1234567890123456.8}) {
    const std::string text = standard(v);
    char buf[kShortestBufferSize + 8];
    for (size_t room = 0; room < kShortestBufferSize + 8; ++room) {
      std::memset(buf, '#', sizeof buf);
      const auto r = to_chars_shortest(buf, buf + room, v);
      if (room < text.size()) {
        EXPECT_EQ(r.ec, std::errc::value_too_large) << room;
        EXPECT_EQ(r.ptr, buf + room);
      } else {
        ASSERT_EQ(r.ec, std::errc());
        EXPECT_EQ(std::string(buf, r.ptr), text);
      }
      if (room < kShortestBufferSize) {
        EXPECT_EQ(std::string(buf + room, sizeof buf - room), std::string(sizeof buf - room, '#'))
            << text << ": wrote past the end with room " << room;
      }
    }
  }
  EXPECT_EQ(standard(-1.2345678901234567e-100).size(), kShortestMaxChars);
  // Short texts fit short buffers.
  char buf[3];
  const auto r = to_chars_shortest(buf, buf + 3, 0.5);
  ASSERT_EQ(r.ec, std::errc());
  EXPECT_EQ(std::string(buf, r.ptr), "0.5");
}

// format_real takes its digits from shortest_decimal; it must write what it
// wrote when it took them from std::to_chars's scientific form.
std::string format_real_from_library(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  std::string sci(buf, end);
  std::string out;
  if (sci[0] == '-') {
    out += '-';
    sci.erase(0, 1);
  }
  const size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exp10 = std::stoi(sci.substr(epos + 1));
  const int nd = static_cast<int>(digits.size());
  if (exp10 >= -4 && exp10 < 16) {
    if (exp10 < 0) {
      out += "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    } else if (exp10 + 1 >= nd) {
      out += digits + std::string(static_cast<size_t>(exp10 + 1 - nd), '0') + ".0";
    } else {
      out += digits.substr(0, static_cast<size_t>(exp10 + 1)) + "." + digits.substr(static_cast<size_t>(exp10 + 1));
    }
  } else {
    out += digits.substr(0, 1);
    if (nd > 1) out += "." + digits.substr(1);
    const int a = std::abs(exp10);
    out += std::string(exp10 < 0 ? "e-" : "e+") + (a < 10 ? "0" : "") + std::to_string(a);
  }
  return out;
}

TEST(Shortest, FormatRealWritesWhatItWroteWithTheLibrarysDigits) {
  std::mt19937_64 rng(17);
  long mismatches = 0;
  for (int i = 0; i < 300'000; ++i) {
    double v = std::bit_cast<double>(rng());
    if (i % 3 == 1) v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000.0;
    if (i % 3 == 2) v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 80);
    const std::string expect = format_real_from_library(v);
    const std::string got = format_real(v);
    if (got != expect && ++mismatches <= 10) ADD_FAILURE() << "expected " << expect << ", got " << got;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace rc::base
