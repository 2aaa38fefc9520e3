// Axis ranges and "nice" ticks: where the tick marks of an axis go and how
// their labels read.
//
// Major ticks are the multiples of a step of the form 1, 2, 2.5 or 5 times a
// power of ten, the smallest such step that cuts the axis range into at most
// a given number of intervals; only the ticks inside the range are kept.
// Minor ticks divide each major step into 5 parts (steps 1, 2.5 and 5) or 4
// parts (step 2), so they fall on round values too. Labels carry as many
// decimals as the step needs (step 0.25 gives "0.25", "0.50"; step 50 gives
// "50", "100") and write a minus sign as U+2212, as printed charts do.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace rc::plot {

// An interval of data values, lo below hi.
struct Range {
  double lo = 0;
  double hi = 1;
  double span() const { return hi - lo; }
  bool operator==(const Range&) const = default;
};

// The smallest range holding every finite value of every list, widened by
// `margin` of its span at each end (0.05: the data keep 5 % of free space
// at each side). A single value v (or values that are all equal) gives a
// range around it: v +/- 5 % of |v|, or +/- 1 when v is 0, before the
// margin. Lists without a finite value give 0 to 1. A negative or non-finite
// margin throws PlotError.
Range data_range(std::span<const std::span<const double>> values, double margin = 0.05);

struct Ticks {
  std::vector<double> major;  // ascending, inside the range
  std::vector<double> minor;  // ascending, inside the range, none on a major tick
  double step = 1;            // between major ticks
  int decimals = 0;           // decimals of the labels

  // The label of each major tick.
  std::vector<std::string> labels() const;
};

// The ticks of range r with at most max_intervals major steps across it
// (at least 1). A range that is empty, reversed or not finite throws
// PlotError.
Ticks nice_ticks(const Range& r, int max_intervals);

// v with `decimals` decimals, correctly rounded; a negative value starts with
// U+2212, and a value that rounds to zero has no sign.
std::string tick_label(double v, int decimals);

}  // namespace rc::plot
