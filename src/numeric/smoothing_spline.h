// Parametric cubic smoothing spline through points in space, after Dierckx's
// method for open curves ("Curve and Surface Fitting with Splines", 1993,
// chapter 9; the curve-fitting strategy of chapter 5).
//
// The points get parameters by normalised cumulative chord length (0 at the
// first point, 1 at the last). Among the cubic spline curves s(u) on [0, 1]
// whose residual F = sum |point_j - s(u_j)|^2 (unit weights) is at most the
// smoothing factor s, the fit looks for the smoothest one:
//  1. the least-squares cubic polynomial (no interior knots) when its F is
//     already at most s (within a relative tolerance of 0.001);
//  2. otherwise interior knots are added at data points, in the knot
//     intervals with the largest share of the residual, until the
//     least-squares spline's F falls below s;
//  3. then, on those knots, the spline that minimises the sum of the squared
//     jumps of the third derivative at the interior knots subject to F = s,
//     by iterating on the smoothing parameter p until F is within 0.1 % of s.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

// An open B-spline curve of degree 3 in three dimensions. Its knots run from
// 0 (four times) to 1 (four times); each coordinate has knots.size() - 4
// coefficients.
struct SplineCurve3 {
  static constexpr int kDegree = 3;

  std::vector<double> knots;
  std::array<std::vector<double>, 3> coefs;

  // The curve's point at u (values outside [0, 1] extend the end pieces).
  geo::XYZ at(double u) const;
  std::vector<geo::XYZ> at(std::span<const double> us) const;
};

// How the fit ended. Every end gives a usable curve; only tolerance_met,
// polynomial and interpolating meet the residual bound as asked.
enum class SplineFitEnd {
  tolerance_met,    // F within 0.1 % of s
  polynomial,       // the least-squares polynomial already had F <= s
  interpolating,    // every data point became a knot position and F <= s
  iteration_limit,  // 20 iterations on p were not enough
  not_monotone,     // F(p) stopped behaving as the method expects
};

// Whether the fit ended with its residual bound met as asked (the other ends
// give the curve the fit had reached when it stopped).
constexpr bool met_bound(SplineFitEnd end) {
  return end == SplineFitEnd::tolerance_met || end == SplineFitEnd::polynomial ||
         end == SplineFitEnd::interpolating;
}

struct SmoothingSplineFit {
  SplineCurve3 curve;
  std::vector<double> u;  // the points' parameters
  double residual = 0;    // F of the returned curve
  SplineFitEnd end = SplineFitEnd::tolerance_met;
};

// Fits the smoothing spline with smoothing factor s (square metres) to the
// points, in their order. Throws NumericError for fewer than four points, a
// negative or non-finite s, a point that is not finite, or two consecutive
// points that coincide (their parameters would not increase).
SmoothingSplineFit fit_smoothing_spline(std::span<const geo::XYZ> points, double s);

// count values evenly spaced over [0, 1], both ends included: value j is
// j / (count - 1). One value gives {0}; none gives nothing.
std::vector<double> even_parameters(std::size_t count);

}  // namespace rc::numeric
