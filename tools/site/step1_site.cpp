/*
 * Settles the feature's geometry first, scatters points over it, then reads the terrain height at
 * each one.
 */
#include "site/step1_site.h"

#include <algorithm>
#include <vector>

#include "input/step1.h"

namespace rc::site {

void sample_as_step1(HillSite& site, Step1Shape shape, double spacing) {
  const std::vector<geo::XY>& ring = site.parcel_ring;
  if (shape != Step1Shape::Grid) {
    const auto by_x = [](const geo::XY& a, const geo::XY& b) { return a.x < b.x; };
    // The ring must not be empty, as both results are dereferenced; on equal x the first corner
    // wins.
    const geo::XY west = *std::min_element(ring.begin(), ring.end(), by_x);
    const geo::XY east = *std::max_element(ring.begin(), ring.end(), by_x);
    std::vector<geo::XY> line = {west};
    // The bend is measured from the local origin, not from west: a width of 100 puts it at (10,
    // 30).
    if (shape == Step1Shape::BentLine) line.push_back({0.1 * (east.x - west.x), 0.3 * (east.x - west.x)});
    line.push_back(east);
    site.parcel.geometry.kind = geo::GeomKind::LineString;
    site.parcel.geometry.coords.clear();
    for (const geo::XY& p : line) site.parcel.geometry.coords.push_back(to_lonlat(p.x, p.y));
  }
  const std::vector<geo::XY> points =
      shape == Step1Shape::Grid ? input::scatter_grid(site.parcel.geometry, spacing)
                                : input::scatter_line(site.parcel.geometry, spacing);
  site.samples.clear();
  site.samples.reserve(points.size());
  for (const geo::XY& ll : points) {
    // Terrain is looked up in local metres, while the sample keeps longitude and latitude.
    const geo::XY p = from_lonlat(ll.x, ll.y);
    site.samples.push_back({ll.x, ll.y, site.terrain.at(p.x, p.y)});
  }
}

}  // namespace rc::site
