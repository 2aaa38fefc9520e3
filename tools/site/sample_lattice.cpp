/*
 * Fills separate coordinate arrays in degrees, projects them in place with one call, then pairs
 * them into points.
 */
#include "site/sample_lattice.h"

#include "geo/proj.h"

namespace rc::site {

std::vector<geo::XY> projected_lattice(std::size_t side) {
  std::vector<double> x, y;
  // Sample (r, c) lands at index r * side + c: with side 3, row 1, column 2 is 5.
  for (std::size_t r = 0; r < side; ++r)
    for (std::size_t c = 0; c < side; ++c) {
      x.push_back(105.5 + 0.00009 * static_cast<double>(c));
      y.push_back(21.0 + 0.00009 * static_cast<double>(r));
    }
  const geo::ProjContext ctx;
  const geo::Projection to_utm(ctx, "EPSG:4326", "EPSG:3405");
  to_utm.transform(x.data(), y.data(), x.size());
  std::vector<geo::XY> out;
  out.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out.push_back({x[i], y[i]});
  return out;
}

}  // namespace rc::site
