// Small terrain grids for the router tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "numeric/terrain.h"

namespace rc::routing::fixture {

// rows x cols nodes 2 m apart from (x0, y0), heights z(x, y).
inline numeric::TerrainGrid grid(int rows, int cols, const std::function<double(double, double)>& z, double x0 = 0,
                                 double y0 = 0) {
  numeric::TerrainGrid g;
  g.XI = numeric::Grid(rows, cols);
  g.YI = numeric::Grid(rows, cols);
  g.ZI = numeric::Grid(rows, cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      g.XI(r, c) = x0 + 2.0 * c;
      g.YI(r, c) = y0 + 2.0 * r;
      g.ZI(r, c) = z(g.XI(r, c), g.YI(r, c));
    }
  }
  return g;
}

inline double level(double, double) { return 100.0; }

// A polygon from WKT-free corner lists.
inline geo::Geom box(const geo::Geos& g, double minx, double miny, double maxx, double maxy) {
  const std::vector<geo::XY> ring{{minx, miny}, {maxx, miny}, {maxx, maxy}, {minx, maxy}, {minx, miny}};
  return g.polygon(ring);
}

// Records the progress texts.
struct StatusLog {
  std::vector<std::string> texts;
  std::function<void(const std::string&)> fn() {
    return [this](const std::string& t) { texts.push_back(t); };
  }
};

}  // namespace rc::routing::fixture
