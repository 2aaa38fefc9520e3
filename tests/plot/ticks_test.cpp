// Nice ticks, their labels and the data range of an axis.
#include "plot/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/canvas.h"

namespace rc::plot {
namespace {

// Checks nice_ticks against a table of ranges, comparing the step, decimals, labels and minor
// ticks it returns with expected values. Each row reaches the parameterized test as a TickCase,
// whose name labels both the test and its failure output. Separate tests give nice_ticks ranges it
// must refuse and ranges where neighbouring doubles lie further apart than the ticks. The last two
// tests call tick_label and data_range directly. No test shares mutable state with another, so
// their order does not matter.
struct TickCase {
  const char* name;
  Range range;
  // The range divided by this gives the raw step, which goes up to the next 1, 2, 2.5, 5 or 10
  // times a power of ten: 34.6 / 9 is about 3.84, so the step is 5.
  int max_intervals;
  double step;
  int decimals;
  std::vector<std::string> labels;
  double minor_step;  // spacing of the minor ticks
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TickCase.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class NiceTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(NiceTicks, StepLabelsAndMinorDivisions) {
  const TickCase& c = GetParam();
  const Ticks t = nice_ticks(c.range, c.max_intervals);
  EXPECT_DOUBLE_EQ(t.step, c.step);
  EXPECT_EQ(t.decimals, c.decimals);
  EXPECT_EQ(t.labels(), c.labels);
  // Without a minor tick the loop below would pass without checking anything.
  ASSERT_FALSE(t.minor.empty());
  // Minor ticks lie inside the range, on multiples of the minor step, never
  // on a major tick, and fill every gap between the majors.
  for (double m : t.minor) {
    // The slack scales with the step, so rounding at an end is forgiven equally for steps of
    // 0.0025 and 25.
    EXPECT_GE(m, c.range.lo - 1e-9 * c.step);
    EXPECT_LE(m, c.range.hi + 1e-9 * c.step);
    const double k = m / c.minor_step;
    EXPECT_NEAR(k, std::round(k), 1e-6) << m;
    // Both ticks lie on multiples of the minor step, so they either coincide or are at least one
    // minor step apart; half a step tells the two apart.
    for (double M : t.major) EXPECT_GT(std::abs(m - M), c.minor_step / 2) << m;
  }
  // The last minor step lands on the next major tick, hence the 1 taken off: 2 / 0.5 - 1 = 3. The
  // count is compared exactly, so a new row needs a quotient that comes out whole.
  const double per_major = c.step / c.minor_step - 1;
  // The rows with a step of 5 over 0 to 3.5 have a single major tick and so no gap to count.
  if (t.major.size() >= 2) {
    const auto between = std::count_if(t.minor.begin(), t.minor.end(),
                                       [&](double m) { return m > t.major[0] && m < t.major[1]; });
    EXPECT_EQ(static_cast<double>(between), per_major);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, NiceTicks,
    ::testing::Values(
        TickCase{"steps_of_two", {0, 10}, 9, 2, 0, {"0", "2", "4", "6", "8", "10"}, 0.5},
        TickCase{"raw_step_exactly_one_keeps_one", {0, 9}, 9, 1, 0,
                 {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 0.2},
        TickCase{"raw_step_just_over_one_takes_two", {0, 9.0001}, 9, 2, 0, {"0", "2", "4", "6", "8"}, 0.5},
        TickCase{"two_and_a_half_needs_a_decimal", {0, 20}, 9, 2.5, 1,
                 {"0.0", "2.5", "5.0", "7.5", "10.0", "12.5", "15.0", "17.5", "20.0"}, 0.5},
        TickCase{"twenty_five_needs_none", {0, 200}, 9, 25, 0,
                 {"0", "25", "50", "75", "100", "125", "150", "175", "200"}, 5},
        TickCase{"fractions", {0, 1}, 5, 0.2, 1, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 0.05},
        TickCase{"negative_values_use_the_minus_sign", {-0.25, 0.8}, 9, 0.2, 1,
                 {"\u22120.2", "0.0", "0.2", "0.4", "0.6", "0.8"}, 0.05},
        TickCase{"heights_in_a_valley", {97.3, 131.9}, 9, 5, 0, {"100", "105", "110", "115", "120", "125", "130"}, 1},
        TickCase{"ends_on_ticks_are_kept", {1000.2, 1000.7}, 9, 0.1, 1,
                 {"1000.2", "1000.3", "1000.4", "1000.5", "1000.6", "1000.7"}, 0.02},
        TickCase{"small_steps", {0, 0.02}, 9, 0.0025, 4,
                 {"0.0000", "0.0025", "0.0050", "0.0075", "0.0100", "0.0125", "0.0150", "0.0175", "0.0200"}, 0.0005},
        TickCase{"one_interval", {0, 3.5}, 1, 5, 0, {"0"}, 1},
        TickCase{"zero_intervals_count_as_one", {0, 3.5}, 0, 5, 0, {"0"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NiceTicksErrors, EmptyReversedOrNonFiniteRangesAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An infinite end still passes a plain lo < hi test, and NaN makes every ordered comparison
  // false, so each needs its own row.
  for (const Range r : {Range{1, 1}, Range{2, 1}, Range{0, inf}, Range{nan, 1}, Range{-inf, 0}}) {
    EXPECT_THROW(nice_ticks(r, 9), PlotError) << r.lo << " " << r.hi;
  }
}

// Far from 0 the doubles are sparse: the next multiple of a step may round
// back onto the last one. Ticks still come, once each, inside the range.
TEST(NiceTicksFarFromZero, EachTickOnceInsideTheRange) {
  // Near 1e17 doubles are 16 apart, while 64 / 9 asks for a step of 10; near 4.5e15 they are 0.5
  // apart, too coarse for minor ticks of 0.1.
  for (const Range r : {Range{1e17, 1e17 + 64}, Range{-1e17 - 64, -1e17}, Range{4.5e15, 4.5e15 + 3},
                        Range{1e300, 1e300 * (1 + 1e-14)}}) {
    const Ticks t = nice_ticks(r, 9);
    for (const std::vector<double>* ticks : {&t.major, &t.minor}) {
      for (size_t i = 0; i < ticks->size(); ++i) {
        EXPECT_GE((*ticks)[i], r.lo - 1e-9 * t.step) << r.lo;
        EXPECT_LE((*ticks)[i], r.hi + 1e-9 * t.step) << r.lo;
        if (i > 0) {
          EXPECT_LT((*ticks)[i - 1], (*ticks)[i]) << r.lo;
        }
      }
    }
    // The loops above accept empty lists, so this demands at least one major tick; minor ticks may
    // be absent here.
    EXPECT_FALSE(t.major.empty()) << r.lo;
  }
}

// The double nearest 2.675 lies just below it, hence 2.67, while 1234.5 is an exact tie and goes
// to the even 1234. The sign is dropped only when the rounded digits are all zero: -0.004 loses
// it, -0.006 keeps it.
TEST(TickLabel, RoundsCorrectlyAndWritesNoNegativeZero) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},          {-0.0, 1, "0.0"},      {-0.001, 2, "0.00"},  {-0.004, 2, "0.00"},
      {-0.006, 2, "\u22120.01"}, {2.675, 2, "2.67"}, {-1.5, 1, "\u22121.5"}, {1234.5, 0, "1234"},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_label(c.v, c.decimals), c.text) << c.v;
}

TEST(DataRange, WidensByTheMarginAndAroundSingleValues) {
  const std::vector<double> a{3, 1, 2};
  // Only the 4 counts towards the range; NaN and infinity are skipped.
  const std::vector<double> b{4, std::nan(""), -std::numeric_limits<double>::infinity()};
  const std::vector<double> ten{10, 10};
  const std::vector<double> zero{0};
  const std::vector<double> none{std::nan("")};
  // The spans only view the vectors declared above, which therefore have to outlive each call.
  auto range = [](std::vector<std::span<const double>> lists, double margin) { return data_range(lists, margin); };

  const Range r1 = range({a, b}, 0.05);  // 1 to 4, 0.15 free at each end
  EXPECT_DOUBLE_EQ(r1.lo, 0.85);
  EXPECT_DOUBLE_EQ(r1.hi, 4.15);
  EXPECT_EQ(range({a}, 0), (Range{1, 3}));
  const Range r2 = range({ten}, 0.05);  // 9.5 to 10.5, then 5 % of 1
  EXPECT_DOUBLE_EQ(r2.lo, 9.45);
  EXPECT_DOUBLE_EQ(r2.hi, 10.55);
  // Five percent of 0 would leave the range without width, so a lone zero widens by 1 each way,
  // even with no margin.
  const Range r3 = range({zero}, 0);
  EXPECT_EQ(r3, (Range{-1, 1}));
  // With no finite value the result is 0 to 1, and the margin is not added.
  EXPECT_EQ(range({none}, 0.05), (Range{0, 1}));
  EXPECT_EQ(range({}, 0.05), (Range{0, 1}));
  EXPECT_THROW(range({a}, -0.01), PlotError);
  EXPECT_THROW(range({a}, std::nan("")), PlotError);
}

}  // namespace
}  // namespace rc::plot
