/*
 * Checks fit_smoothing_spline and even_parameters against SciPy and against results that can be
 * worked out by hand. The oracle fixture writes the whole case table to one binary file, runs the
 * Python tool once and keeps its answers in a shared static list. The oracle test then builds the
 * table again and pairs fits with answers by index, so cases() has to give the same cases in the
 * same order on each call. The plain tests need no Python: they cover exact fits, parameters,
 * refused input and even spacing.
 */
#include "numeric/smoothing_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "numeric/numeric_error.h"
#include "oracle_io.h"
#include "support/test_support.h"

namespace rc::numeric {
namespace {

using geo::XYZ;

// All three coordinates grow linearly with the index, so the 12 points are evenly spaced as well
// as collinear, running from x = 0 to x = 22.
std::vector<XYZ> straight() {
  std::vector<XYZ> p;
  for (int i = 0; i < 12; ++i) p.push_back({2.0 * i, 1.0 * i + 0.25 * i * (i % 3 == 0), 100.0 + 0.3 * i});
  // Keep the points on one line: y follows x exactly.
  for (auto& q : p) q.y = 0.5 * q.x;
  return p;
}

// The line y = 0 would leave 40 * 3 * 3 = 360 in squared distance, far above the bounds of 3 and
// 10 used below, so the fit has to follow the swings.
std::vector<XYZ> zigzag() {
  std::vector<XYZ> p;
  for (int i = 0; i < 40; ++i) p.push_back({2.0 * i, i % 2 ? 3.0 : -3.0, 50.0 + 0.1 * i});
  return p;
}

// Up one side of a hairpin bend, round a half circle and down the other side,
// on whole grid steps like a routed chain of nodes.
std::vector<XYZ> hairpin() {
  std::vector<XYZ> p;
  for (int y = 0; y <= 60; y += 2) p.push_back({0.0, double(y), 100.0 + 0.05 * y});
  // The arc leaves out both its ends because the straight sides supply them: a = 0 would give (0,
  // 60, 103) again, and the fit refuses a point repeated in succession.
  for (int a = 1; a < 16; ++a) {
    const double th = std::numbers::pi * a / 16.0;
    const double x = 10.0 - 10.0 * std::cos(th);
    const double y = 60.0 + 10.0 * std::sin(th);
    p.push_back({x, y, 103.0 + 0.1 * a});
  }
  for (int y = 60; y >= 0; y -= 2) p.push_back({20.0, double(y), 104.5 - 0.05 * (60 - y)});
  return p;
}

std::vector<XYZ> four_points() { return {{0, 0, 0}, {3, 1, 0.5}, {5, 4, 1}, {6, 8, 1.2}}; }

// A long winding route with a little noise (a fixed linear congruential
// sequence, so the case never changes).
std::vector<XYZ> winding_500() {
  std::uint64_t state = 12345;
  auto noise = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps 53 bits, as many as a double holds exactly, and dividing by 2^53 gives [0,
    // 1); the noise therefore lies within 0.7 of zero.
    return (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 1.4;
  };
  std::vector<XYZ> p;
  for (int i = 0; i < 500; ++i) {
    // Braces evaluate left to right, so y draws its noise before z and the sequence is the same
    // with any compiler.
    p.push_back({2.0 * i, 30.0 * std::sin(i / 25.0) + noise(), 200.0 + 10.0 * std::sin(i / 40.0) + noise()});
  }
  return p;
}

struct Case {
  std::string name;
  std::vector<XYZ> points;
  double s;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (double s : {3.0, 10.0}) {
    const std::string tag = s == 3.0 ? "_s3" : "_s10";
    out.push_back({"straight" + tag, straight(), s});
    out.push_back({"zigzag" + tag, zigzag(), s});
    out.push_back({"hairpin" + tag, hairpin(), s});
    out.push_back({"four" + tag, four_points(), s});
    out.push_back({"winding500" + tag, winding_500(), s});
  }
  return out;
}

// Sums the squared distance in x, y and z between each point and the curve at that point's own
// parameter, without relying on the residual the fit reports.
double independent_residual(const SmoothingSplineFit& fit, const std::vector<XYZ>& pts) {
  double f = 0;
  for (size_t j = 0; j < pts.size(); ++j) {
    const XYZ c = fit.curve.at(fit.u[j]);
    f += (c.x - pts[j].x) * (c.x - pts[j].x) + (c.y - pts[j].y) * (c.y - pts[j].y) + (c.z - pts[j].z) * (c.z - pts[j].z);
  }
  return f;
}

// The whole table goes to SciPy in one run.
class SmoothingSplineOracle : public ::testing::Test {
 protected:
  struct Reference {
    double ier;
    double fp;
    std::vector<double> knots;
    std::vector<XYZ> curve;
  };

  // Each input record is the point count, s, the number of curve points wanted and then the
  // coordinates, all as doubles. A failed tool run returns before refs_ is set, which the test
  // detects as null.
  static void SetUpTestSuite() {
    rc::test::ScratchDir dir;
    std::vector<double> in;
    for (const Case& c : cases()) {
      in.push_back(double(c.points.size()));
      in.push_back(c.s);
      in.push_back(double(5 * c.points.size()));
      for (const XYZ& p : c.points) in.insert(in.end(), {p.x, p.y, p.z});
    }
    test::write_doubles(dir / "cases.bin", in);
    const auto r = rc::test::run_python_tool("num_splprep.py", {(dir / "cases.bin").string(), (dir / "out.bin").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<double> out = test::read_doubles(dir / "out.bin");
    size_t at = 0;
    refs_ = new std::vector<Reference>;
    for (const Case& c : cases()) {
      // An answer holds ier, fp, the knot count, the knots and five curve points per input point.
      // Four points with 8 knots take 3 + 8 + 20 * 3 = 71 doubles.
      Reference ref;
      ref.ier = out.at(at++);
      ref.fp = out.at(at++);
      const size_t nk = size_t(out.at(at++));
      ref.knots.assign(out.begin() + long(at), out.begin() + long(at + nk));
      at += nk;
      for (size_t j = 0; j < 5 * c.points.size(); ++j, at += 3) ref.curve.push_back({out.at(at), out.at(at + 1), out.at(at + 2)});
      refs_->push_back(std::move(ref));
    }
    // Leftover doubles would mean that the two sides disagree about the record layout.
    ASSERT_EQ(at, out.size());
  }
  static void TearDownTestSuite() {
    delete refs_;
    refs_ = nullptr;
  }
  static std::vector<Reference>* refs_;
};

std::vector<SmoothingSplineOracle::Reference>* SmoothingSplineOracle::refs_ = nullptr;

TEST_F(SmoothingSplineOracle, CurvesAgreeWithScipyAndMeetTheResidualBound) {
  ASSERT_NE(refs_, nullptr);
  const auto table = cases();
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    const Reference& ref = (*refs_)[i];
    SCOPED_TRACE(c.name);
    const SmoothingSplineFit fit = fit_smoothing_spline(c.points, c.s);
    EXPECT_EQ(fit.curve.knots.size(), ref.knots.size());
    // The curves are compared point by point, so the count must be the one the tool was asked for.
    const std::vector<XYZ> ours = fit.curve.at(even_parameters(5 * c.points.size()));
    ASSERT_EQ(ours.size(), ref.curve.size());
    double worst = 0;
    for (size_t j = 0; j < ours.size(); ++j) {
      worst = std::max({worst, std::abs(ours[j].x - ref.curve[j].x), std::abs(ours[j].y - ref.curve[j].y),
                        std::abs(ours[j].z - ref.curve[j].z)});
    }
    EXPECT_LE(worst, 1e-6) << "largest coordinate difference from SciPy";
    // The tolerance is relative above 1 and absolute below it, so a residual near zero doesn't
    // demand impossible precision.
    EXPECT_NEAR(fit.residual, ref.fp, 1e-6 * std::max(1.0, ref.fp));

    // The residual, measured afresh from the curve, is the fit's own and
    // stays within the bound (s and its 0.1 % tolerance).
    const double f = independent_residual(fit, c.points);
    EXPECT_NEAR(f, fit.residual, 1e-7 * std::max(1.0, f));
    EXPECT_LE(f, c.s * 1.001);
    EXPECT_TRUE(fit.end == SplineFitEnd::tolerance_met || fit.end == SplineFitEnd::polynomial) << int(fit.end);
  }
}

// A cubic has four coefficients per coordinate, so four points fix it and the residual vanishes
// however large s is. With no interior knots, the 8 knots are four at each end.
TEST(SmoothingSpline, FourPointsGiveTheOneCubicThroughThem) {
  const auto pts = four_points();
  const SmoothingSplineFit fit = fit_smoothing_spline(pts, 10.0);
  EXPECT_EQ(fit.end, SplineFitEnd::polynomial);
  EXPECT_EQ(fit.curve.knots.size(), 8u);
  EXPECT_NEAR(fit.residual, 0.0, 1e-20);
  for (size_t j = 0; j < pts.size(); ++j) {
    const XYZ c = fit.curve.at(fit.u[j]);
    EXPECT_NEAR(c.x, pts[j].x, 1e-12);
    EXPECT_NEAR(c.y, pts[j].y, 1e-12);
    EXPECT_NEAR(c.z, pts[j].z, 1e-12);
  }
}

// A cubic reproduces linear data exactly, so sample j of 60 must lie j/59 of the way along.
TEST(SmoothingSpline, PointsOnALineGiveEvenlySpacedPointsOnTheSegment) {
  const auto pts = straight();
  const SmoothingSplineFit fit = fit_smoothing_spline(pts, 3.0);
  const auto curve = fit.curve.at(even_parameters(60));
  const XYZ a = pts.front();
  const XYZ b = pts.back();
  for (size_t j = 0; j < curve.size(); ++j) {
    const double f = double(j) / 59.0;
    EXPECT_NEAR(curve[j].x, a.x + f * (b.x - a.x), 1e-9);
    EXPECT_NEAR(curve[j].y, a.y + f * (b.y - a.y), 1e-9);
    EXPECT_NEAR(curve[j].z, a.z + f * (b.z - a.z), 1e-9);
  }
}

// The chords are 5, 5 and 10 long, which puts the points at 0, 5/20, 10/20 and 1. The last two
// chords are purely vertical, so this also proves that z counts towards the length.
TEST(SmoothingSpline, ChordLengthParametersRunFromZeroToOne) {
  const std::vector<XYZ> pts{{0, 0, 0}, {3, 4, 0}, {3, 4, 5}, {3, 4, 15}};
  const SmoothingSplineFit fit = fit_smoothing_spline(pts, 3.0);
  ASSERT_EQ(fit.u.size(), 4u);
  EXPECT_EQ(fit.u[0], 0.0);
  EXPECT_DOUBLE_EQ(fit.u[1], 0.25);
  EXPECT_DOUBLE_EQ(fit.u[2], 0.5);
  EXPECT_EQ(fit.u[3], 1.0);
}

TEST(SmoothingSpline, RefusesInputTheFitCannotTake) {
  const std::vector<XYZ> three{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_THROW(fit_smoothing_spline(three, 3.0), NumericError);
  EXPECT_THROW(fit_smoothing_spline({}, 3.0), NumericError);
  const std::vector<XYZ> repeated{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}};
  EXPECT_THROW(fit_smoothing_spline(repeated, 3.0), NumericError);
  const std::vector<XYZ> all_same(6, XYZ{1, 1, 1});
  EXPECT_THROW(fit_smoothing_spline(all_same, 3.0), NumericError);
  auto with_nan = four_points();
  with_nan[2].z = std::nan("");
  EXPECT_THROW(fit_smoothing_spline(with_nan, 3.0), NumericError);
  EXPECT_THROW(fit_smoothing_spline(four_points(), -1.0), NumericError);
  // A closed path is no error: it is smoothed as an open curve.
  auto closed = hairpin();
  // The first and last points now coincide but aren't neighbours, so no chord has zero length,
  // unlike in the repeated case above.
  closed.push_back(closed.front());
  EXPECT_NO_THROW(fit_smoothing_spline(closed, 3.0));
}

// The spacing is 1/(n - 1), here 1/19, with both ends exact. A single parameter has no such
// spacing and is 0.
TEST(SmoothingSpline, EvenParameters) {
  EXPECT_TRUE(even_parameters(0).empty());
  EXPECT_EQ(even_parameters(1), std::vector<double>{0.0});
  const auto u = even_parameters(20);
  ASSERT_EQ(u.size(), 20u);
  EXPECT_EQ(u.front(), 0.0);
  EXPECT_EQ(u.back(), 1.0);
  EXPECT_EQ(u[5], 5.0 / 19.0);
}

}  // namespace
}  // namespace rc::numeric
