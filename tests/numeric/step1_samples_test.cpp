// Heights from the samples a user gets from step 1, answered exactly from a
// known ground: a point every few metres along a line (nearly on one line
// once projected), or a lattice strictly inside a parcel plus the parcel's
// corners. The Delaunay triangles of such samples include slivers that join
// samples hundreds of metres apart; the heights must follow the ground all
// the same: along the line as the answered heights run, and inside the
// parcel with no slope the ground does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "geo/proj.h"
#include "numeric/delaunay.h"
#include "numeric/resample.h"
#include "numeric/terrain.h"

namespace rc::numeric {
namespace {

using geo::XY;
using Ground = std::function<double(double, double)>;

// A gentle rolling ground, and a steep one of several hundred metres of
// relief, in metres east and north of the site's origin.
const Ground kGentle = [](double x, double y) { return 200 + 0.04 * x + 20 * std::sin(x / 90) * std::cos(y / 70); };
const Ground kSteep = [](double x, double y) { return 600 + 300 * std::sin(x / 400) * std::cos(y / 330); };

constexpr double kMetresPerDegreeLat = 111132.0;  // as step 1 measures
constexpr double kMetresPerDegreeLon = 111320.0;

// WGS84 positions into VN-2000 / UTM 48N, relative to the first one given.
struct Frame {
  geo::ProjContext ctx;
  geo::Projection to_utm{ctx, "EPSG:4326", "EPSG:3405"};
  XY origin = to_utm(105.8, 21.0);
  std::vector<XY> operator()(const std::vector<XY>& lonlat) const {
    std::vector<XY> out;
    for (const XY& p : lonlat) {
      const XY q = to_utm(p.x, p.y);
      out.push_back({q.x - origin.x, q.y - origin.y});
    }
    return out;
  }
};

struct Samples {
  std::vector<XY> xy;
  std::vector<double> z;
};

Samples answered(const std::vector<XY>& xy, const Ground& ground) {
  Samples s{xy, {}};
  for (const XY& p : xy) s.z.push_back(ground(p.x, p.y));
  return s;
}

// Step 1 along a line: the whole part of its length (in degrees, as metres of
// latitude) over the spacing, equal pieces, both ends.
std::vector<XY> step1_along(const std::vector<XY>& lonlat, double spacing) {
  const double n = std::max(1.0, std::trunc(line_length(lonlat) * kMetresPerDegreeLat / spacing));
  return points_at_even_fractions(lonlat, static_cast<size_t>(n));
}

// Step 1 over a parcel: the lattice nodes strictly inside it, then its ring.
std::vector<XY> step1_lattice(const std::vector<XY>& ring, double spacing) {
  const geo::Geos geos;
  const geo::Geom area = geos.polygon_closed(ring);
  const geo::Prepared inside(area);
  const geo::Envelope box = area.bounds();
  const double slat = spacing / kMetresPerDegreeLat;
  const double slon = spacing / (kMetresPerDegreeLon * std::cos((box.miny + box.maxy) / 2 * std::numbers::pi / 180));
  std::vector<XY> out;
  for (double lat = box.miny - slat; lat < box.maxy + slat; lat += slat) {
    for (double lon = box.minx - slon; lon < box.maxx + slon; lon += slon) {
      if (inside.contains_xy(lon, lat)) out.push_back({lon, lat});
    }
  }
  out.insert(out.end(), ring.begin(), ring.end());
  return out;
}

// The answered heights interpolated along the polyline of the samples, at
// the point of it nearest to p.
double along_samples(const Samples& s, XY p) {
  double best = INFINITY, z = NAN;
  for (size_t i = 0; i + 1 < s.xy.size(); ++i) {
    const XY a = s.xy[i], b = s.xy[i + 1];
    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0.0;
    const double d = std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey);
    if (d < best) best = d, z = s.z[i] + t * (s.z[i + 1] - s.z[i]);
  }
  return z;
}

double length_3d(const std::vector<XY>& at, const std::vector<double>& z) {
  double sum = 0;
  for (size_t i = 1; i < at.size(); ++i) {
    sum += std::sqrt(std::pow(at[i].x - at[i - 1].x, 2) + std::pow(at[i].y - at[i - 1].y, 2) + std::pow(z[i] - z[i - 1], 2));
  }
  return sum;
}

// A profile every metre along lines step 1 sampled: within 0.5 m rms of the
// answered heights run along the line, its 3D length within 1 %.
TEST(StepOneSamples, ProfileOfALineSampledAlongItselfFollowsTheAnsweredHeights) {
  const Frame frame;
  const struct {
    const char* name;
    std::vector<XY> lonlat;
  } lines[] = {
      {"straight 2.8 km", {{105.8, 21.0}, {105.8268, 21.0021}}},
      {"straight 11.4 km", {{105.8, 21.0}, {105.9095, 21.0103}}},
      {"bent", {{105.8, 21.0}, {105.812, 21.0015}, {105.815, 21.0130}}},
  };
  for (const auto& line : lines) {
    for (const auto& [ground_name, ground] : {std::pair{"gentle", kGentle}, std::pair{"steep", kSteep}}) {
      for (const double spacing : {5.0, 10.0, 20.0, 50.0}) {
        SCOPED_TRACE(std::string(line.name) + ", " + ground_name + ", " + std::to_string(spacing) + " m");
        const Samples s = answered(frame(step1_along(line.lonlat, spacing)), ground);
        const LinearInterpolator lin(s.xy, s.z);
        const std::vector<XY> at = resample_line(frame(line.lonlat), 1.0);
        const std::vector<double> z = lin.filled_at(at);
        ASSERT_EQ(z.size(), at.size());
        std::vector<double> want;
        double sq = 0;
        for (size_t i = 0; i < at.size(); ++i) {
          want.push_back(along_samples(s, at[i]));
          ASSERT_TRUE(std::isfinite(z[i])) << i;
          sq += (z[i] - want.back()) * (z[i] - want.back());
        }
        EXPECT_LE(std::sqrt(sq / at.size()), 0.5);
        EXPECT_NEAR(length_3d(at, z) / length_3d(at, want), 1.0, 0.01);
      }
    }
  }
}

// The 2 m grid over parcels step 1 sampled at 10 m: near the ground
// everywhere inside, and no step between neighbouring nodes much steeper than
// the ground's own (a linear fit over a lattice cell and the strip along the
// edge comes within a quarter of it): a sliver between a corner and the
// lattice would show as a cliff of tens of metres per metre, packed with
// false terrace lines along the edge.
TEST(StepOneSamples, GridOverAParcelSampledByStepOneHasNoFalseSlope) {
  const Frame frame;
  const double dlat = 1.0 / kMetresPerDegreeLat, dlon = 1.0 / (kMetresPerDegreeLon * std::cos(21.0 * std::numbers::pi / 180));
  const auto at = [&](double east, double north) { return XY{105.8 + east * dlon, 21.0 + north * dlat}; };
  const struct {
    const char* name;
    std::vector<XY> ring;  // WGS84, closed
  } parcels[] = {
      {"concave 42 ha", {at(0, 0), at(820, 40), at(790, 420), at(400, 380), at(430, 700), at(20, 690), at(0, 0)}},
      {"strip 2 km x 44 m", {at(0, 0), at(2000, 60), at(1999, 104), at(-1, 44), at(0, 0)}},
  };
  for (const auto& parcel : parcels) {
    for (const auto& [ground_name, ground] : {std::pair{"gentle", kGentle}, std::pair{"steep", kSteep}}) {
      SCOPED_TRACE(std::string(parcel.name) + ", " + ground_name);
      const Samples s = answered(frame(step1_lattice(parcel.ring, 10.0)), ground);
      const SampleHeights heights(s.xy, s.z);
      const std::vector<XY> ring = frame(parcel.ring);
      const geo::Geos geos;
      const geo::Geom area = geos.polygon_closed(ring);
      const geo::Prepared inside(area);
      const TerrainGrid g = heights.filled_grid(area.bounds(), 2.0);
      double worst = 0, steepest = 0, ground_steepest = 0;
      size_t nodes = 0;
      for (size_t r = 0; r < g.rows(); ++r) {
        for (size_t c = 0; c < g.cols(); ++c) {
          if (!inside.contains_xy(g.XI(r, c), g.YI(r, c))) continue;
          ++nodes;
          ASSERT_TRUE(std::isfinite(g.ZI(r, c))) << r << " " << c;
          worst = std::max(worst, std::abs(g.ZI(r, c) - ground(g.XI(r, c), g.YI(r, c))));
          for (const auto [r2, c2] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
            if (r2 >= g.rows() || c2 >= g.cols() || !inside.contains_xy(g.XI(r2, c2), g.YI(r2, c2))) continue;
            steepest = std::max(steepest, std::abs(g.ZI(r2, c2) - g.ZI(r, c)) / 2);
            ground_steepest = std::max(ground_steepest, std::abs(ground(g.XI(r2, c2), g.YI(r2, c2)) - ground(g.XI(r, c), g.YI(r, c))) / 2);
          }
        }
      }
      EXPECT_GT(nodes, 10'000u);
      EXPECT_LE(steepest, 1.25 * ground_steepest);
      // A lattice cell's linear fit of the ground, and one spacing beyond
      // the lattice towards the edge.
      EXPECT_LE(worst, ground_name == std::string("gentle") ? 1.0 : 4.0);
    }
  }
}

}  // namespace
}  // namespace rc::numeric
