// Cutting an ordered point list into runs at its gaps.
#pragma once

#include <cmath>
#include <span>
#include <vector>

namespace rc::design {

// Runs of consecutive points: a new run starts at each point whose plan
// distance to the point before it is strictly greater than threshold. Only x
// and y count; anything else a point carries travels with it. An empty list or
// a single point gives one run holding exactly that; the result is never
// empty and, concatenated, gives back the input. A distance that is not a
// number never starts a run; an infinite one does.
template <class P>
std::vector<std::vector<P>> split_segments(std::span<const P> points, double threshold = 5.0) {
  std::vector<std::vector<P>> all_segments;
  if (points.size() < 2) {
    all_segments.emplace_back(points.begin(), points.end());
    return all_segments;
  }
  std::vector<P> current_seg{points[0]};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const P& p1 = points[i - 1];
    const P& p2 = points[i];
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist > threshold) {
      all_segments.push_back(std::move(current_seg));
      current_seg = {p2};
    } else {
      current_seg.push_back(p2);
    }
  }
  all_segments.push_back(std::move(current_seg));
  return all_segments;
}

template <class P>
std::vector<std::vector<P>> split_segments(const std::vector<P>& points, double threshold = 5.0) {
  return split_segments(std::span<const P>(points), threshold);
}

}  // namespace rc::design
