// The check for spikes and pits among height samples: single samples and
// small clusters far off their neighbours are found, at any height and
// either way; real relief is not, however steep (a vertical cliff, gorges,
// the generated hills of every size, steep ground sampled as step 1 samples
// it).
#include "numeric/far_off_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "site/hill_site.h"

namespace rc::numeric {
namespace {

using geo::XY;
using Ground = std::function<double(double, double)>;

struct Samples {
  std::vector<XY> xy;
  std::vector<double> z;

  void add(XY p, double h) {
    xy.push_back(p);
    z.push_back(h);
  }
  // The far-off samples among all, by input index in increasing order.
  std::vector<std::size_t> far_off() const {
    const NearestLookup lookup(xy, z);
    std::vector<std::size_t> all(z.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<std::size_t> out;
    for (const FarOffSample& s : find_far_off_samples(lookup, xy, z, all)) out.push_back(s.sample);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// A square lattice of n x n samples `spacing` apart from (0, 0), row by row.
Samples lattice(int n, double spacing, const Ground& ground) {
  Samples s;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) s.add({c * spacing, r * spacing}, ground(c * spacing, r * spacing));
  }
  return s;
}

// Gentle rolling ground: a few metres of relief over tens of metres.
double rolling(double x, double y) { return 200 + 0.05 * x + 6 * std::sin(x / 40) * std::cos(y / 30); }

std::string names(const std::vector<std::size_t>& v) {
  std::string s;
  for (const std::size_t i : v) s += std::to_string(i) + " ";
  return s;
}

// Spikes and pits on a 5 m lattice of 41 x 41 samples: each sample moved
// is found, and no other.
TEST(FarOffSamples, SpikesPitsAndSmallClustersAreFound) {
  constexpr int n = 41;
  const auto at = [](int r, int c) { return static_cast<std::size_t>(r * n + c); };
  struct Move {
    std::size_t sample;
    double by;  // metres added
  };
  struct Case {
    const char* what;
    std::vector<Move> moved;
    Ground ground = rolling;
  };
  const Ground steep = [](double x, double y) { return 100 + 0.6 * x + 0.3 * y; };
  const Case cases[] = {
      {"+50 m", {{at(20, 20), 50}}},
      {"+300 m", {{at(20, 20), 300}}},
      {"+1000 m", {{at(20, 20), 1000}}},
      {"-500 m", {{at(20, 20), -500}}},
      {"-30 m", {{at(12, 31), -30}}},
      {"+50 m on ground rising 0.67 m per metre", {{at(20, 20), 50}}, steep},
      {"+300 m on the lattice's edge", {{at(0, 17), 300}}},
      {"+300 m in the lattice's corner", {{at(40, 40), 300}}},
      {"two side by side, +60 m", {{at(20, 20), 60}, {at(20, 21), 60}}},
      {"three in a row, -80 m", {{at(10, 10), -80}, {at(10, 11), -80}, {at(10, 12), -80}}},
      {"a block of two by two, +50 m", {{at(20, 20), 50}, {at(20, 21), 50}, {at(21, 20), 50}, {at(21, 21), 50}}},
      {"an L of four, +200 m", {{at(30, 5), 200}, {at(31, 5), 200}, {at(32, 5), 200}, {at(32, 6), 200}}},
      {"two apart, +1000 m and -500 m", {{at(5, 5), 1000}, {at(35, 30), -500}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Samples s = lattice(n, 5.0, k.ground);
    std::vector<std::size_t> want;
    for (const Move& m : k.moved) {
      s.z[m.sample] += m.by;
      want.push_back(m.sample);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(s.far_off()), names(want));
  }
}

// A block of nine samples 1,000 m too high: each has eight of the others
// among its nearest, but no ground rises so: its corners are found, enough
// to name it. Its centre and edges are not.
TEST(FarOffSamples, ABlockRisingAsNoGroundDoesIsFoundByItsCorners) {
  constexpr int n = 41;
  const auto at = [](int r, int c) { return static_cast<std::size_t>(r * n + c); };
  for (const double by : {1000.0, -700.0}) {
    SCOPED_TRACE(by);
    Samples s = lattice(n, 5.0, rolling);
    for (int r = 19; r <= 21; ++r) {
      for (int c = 19; c <= 21; ++c) s.z[at(r, c)] += by;
    }
    EXPECT_EQ(names(s.far_off()), names({at(19, 19), at(19, 21), at(21, 19), at(21, 21)}));
  }
}

// What a far-off sample is told with: its height, its offset from the
// median of its neighbours, how far it reaches, worst first.
TEST(FarOffSamples, EachIsToldWithItsHeightOffsetAndReach) {
  Samples s = lattice(21, 5.0, [](double, double) { return 100.0; });
  s.z[10 * 21 + 10] = 400;  // +300
  s.z[3 * 21 + 4] = -400;   // -500
  const NearestLookup lookup(s.xy, s.z);
  const std::vector<std::size_t> judged = {3 * 21 + 4, 10 * 21 + 10, 10 * 21 + 10, 0};
  const std::vector<FarOffSample> far = find_far_off_samples(lookup, s.xy, s.z, judged);
  ASSERT_EQ(far.size(), 2u);
  EXPECT_EQ(far[0].sample, 3u * 21 + 4);
  EXPECT_EQ(far[0].z, -400);
  EXPECT_EQ(far[0].offset, -500);
  EXPECT_GT(far[0].excess, 1);
  EXPECT_DOUBLE_EQ(far[0].reach, 5 * std::sqrt(2.0));  // the fifth nearest: a diagonal
  EXPECT_EQ(far[1].sample, 10u * 21 + 10);
  EXPECT_EQ(far[1].offset, 300);
  // Only the samples asked about are judged.
  EXPECT_TRUE(find_far_off_samples(lookup, s.xy, s.z, std::vector<std::size_t>{0, 1, 2}).empty());
}

// Below the tolerance nothing is far off, even on flat ground; a set too
// small to judge gives nothing.
TEST(FarOffSamples, SmallBumpsAndTinySetsAreLeftAlone) {
  for (const double by : {4.9, -4.9}) {
    Samples s = lattice(21, 5.0, [](double, double) { return 100.0; });
    s.z[10 * 21 + 10] += by;
    EXPECT_TRUE(s.far_off().empty()) << by;
  }
  Samples few = lattice(3, 5.0, [](double, double) { return 100.0; });  // 8 neighbours at most
  few.z[4] = 1000;
  EXPECT_TRUE(few.far_off().empty());
}

// Real relief, however steep, is silent.
TEST(FarOffSamples, RealReliefIsSilent) {
  const auto cliff = [](double nx, double ny, double off, double height) {
    return [=](double x, double y) { return rolling(x, y) + (nx * x + ny * y > off ? height : 0.0); };
  };
  const auto gorge = [](double wall, double floor_half_width) {
    // Along the diagonal, its floor falling 0.1 m per metre.
    return [=](double x, double y) {
      const double along = (x + y) / std::sqrt(2.0), across = std::abs(x - y) / std::sqrt(2.0);
      return 300 - 0.1 * along + wall * std::max(0.0, across - floor_half_width);
    };
  };
  const auto cone = [](double slope) {
    return [=](double x, double y) { return 500 - slope * std::hypot(x - 100, y - 100); };
  };
  struct Case {
    const char* what;
    Ground ground;
    double spacing = 5;
  };
  const Case cases[] = {
      {"a 40 m vertical cliff along a lattice row", cliff(0, 1, 101, 40)},
      {"a 40 m vertical cliff across the lattice", cliff(0.8, 0.6, 120, 40)},
      {"the 90 degree corner of a 100 m vertical cliff",
       [](double x, double y) { return rolling(x, y) + (x > 101 && y > 101 ? 100 : 0); }},
      {"a 40 m cliff with its top tilted toward it",
       [](double x, double y) { return 200 + (y > 101 ? 40 + 0.3 * (y - 101) : 0.05 * x); }},
      {"a V gorge with walls of 1.5 m per metre", gorge(1.5, 0)},
      {"a V gorge with walls of 3 m per metre", gorge(3, 0)},
      {"a gorge 6 m wide at its floor, walls of 2.5", gorge(2.5, 3)},
      {"a sharp cone peak of slope 1.5 on a sample", cone(1.5)},
      {"a sharp cone peak of slope 3 on a 10 m lattice", cone(3), 10},
      {"a ridge of slope 2", [](double x, double y) { return 400 - 2 * std::abs(y - 100) + 0.1 * x; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Samples s = lattice(static_cast<int>(200 / k.spacing) + 1, k.spacing, k.ground);
    EXPECT_EQ(names(s.far_off()), "");
  }
}

// The generated hills of every size, and at every spacing the tools offer.
TEST(FarOffSamples, GeneratedHillsAreSilent) {
  struct Case {
    double hectares;
    unsigned seed;
    double spacing;
  };
  const Case cases[] = {{1, 1, 5}, {4, 2, 2}, {10, 3, 5}, {30, 4, 10}, {100, 5, 5}, {100, 6, 30}, {400, 7, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.hectares) + " ha, seed " + std::to_string(k.seed));
    site::HillSiteSpec spec;
    spec.hectares = k.hectares;
    spec.seed = k.seed;
    spec.spacing = k.spacing;
    const site::HillSite hill = site::make_hill_site(spec);
    double minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
    for (const XY& p : hill.parcel_ring) {
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    Samples s;
    for (double y = miny - 30; y <= maxy + 30; y += k.spacing) {
      for (double x = minx - 30; x <= maxx + 30; x += k.spacing) s.add({x, y}, hill.terrain.at(x, y));
    }
    EXPECT_EQ(names(s.far_off()), "");
  }
}

// Steep ground sampled as step 1 samples it: a lattice strictly inside the
// parcel, then every vertex of its outline, the corners standing off from
// the lattice (and higher or lower than all of it on a slope).
TEST(FarOffSamples, SteepGroundSampledAsStepOneIsSilent) {
  const geo::Geos geos;
  struct Case {
    const char* what;
    Ground ground;
    double spacing;
    double edge_vertices;  // spacing of the outline's vertices (0: the corners alone)
  };
  const Case cases[] = {
      {"a plane rising 1 m per metre, 20 m lattice", [](double x, double y) { return 100 + 0.8 * x + 0.6 * y; }, 20, 0},
      {"a plane rising 1.5 m per metre, 30 m lattice", [](double x, double) { return 100 + 1.5 * x; }, 30, 0},
      {"a plane rising 1 m per metre, 10 m lattice, a vertex every 3 m",
       [](double x, double y) { return 100 + 0.6 * x - 0.8 * y; }, 10, 3},
      {"a steep cone, 25 m lattice", [](double x, double y) { return 900 - 1.2 * std::hypot(x - 40, y + 30); }, 25, 0},
      {"steep hills, 15 m lattice",
       [](double x, double y) { return 300 + 60 * std::sin(x / 35) * std::cos(y / 45) + 0.7 * x; }, 15, 0},
  };
  site::HillSiteSpec spec;
  spec.hectares = 5;
  spec.seed = 9;
  const site::HillSite hill = site::make_hill_site(spec);
  const std::vector<XY>& ring = hill.parcel_ring;
  const geo::Geom parcel = geos.polygon(ring);
  const geo::Prepared inside(parcel);
  const geo::Envelope box = parcel.bounds();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Samples s;
    for (double y = box.miny - k.spacing; y < box.maxy + k.spacing; y += k.spacing) {
      for (double x = box.minx - k.spacing; x < box.maxx + k.spacing; x += k.spacing) {
        if (inside.contains_xy(x, y)) s.add({x, y}, k.ground(x, y));
      }
    }
    ASSERT_GT(s.z.size(), 20u);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const XY a = ring[i], b = ring[i + 1];
      const int pieces = k.edge_vertices > 0 ? std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / k.edge_vertices)) : 1;
      for (int j = 0; j < pieces; ++j) {
        const XY p{a.x + (b.x - a.x) * j / pieces, a.y + (b.y - a.y) * j / pieces};
        s.add(p, k.ground(p.x, p.y));
      }
    }
    s.add(ring.back(), k.ground(ring.back().x, ring.back().y));  // the closing vertex again
    EXPECT_EQ(names(s.far_off()), "");
  }

  // The generated hills four times as high (slopes up to about 1.5), a
  // coarse lattice and an outline drawn with a vertex every 4 m: a lattice
  // point beside the outline has nearly all its neighbours on it.
  for (const unsigned seed : {1u, 2u, 4u, 5u}) {
    for (const double spacing : {25.0, 40.0}) {
      SCOPED_TRACE("steep hills, seed " + std::to_string(seed) + ", lattice " + std::to_string(spacing));
      site::HillSiteSpec steep;
      steep.hectares = 8;
      steep.seed = seed;
      const site::HillSite h = site::make_hill_site(steep);
      const geo::Geom outline = geos.polygon(h.parcel_ring);
      const geo::Prepared in(outline);
      const geo::Envelope b = outline.bounds();
      const auto ground = [&](double x, double y) { return 4 * h.terrain.at(x, y); };
      Samples s;
      for (double y = b.miny - spacing; y < b.maxy + spacing; y += spacing) {
        for (double x = b.minx - spacing; x < b.maxx + spacing; x += spacing) {
          if (in.contains_xy(x, y)) s.add({x, y}, ground(x, y));
        }
      }
      for (std::size_t i = 0; i + 1 < h.parcel_ring.size(); ++i) {
        const XY a = h.parcel_ring[i], c = h.parcel_ring[i + 1];
        const int pieces = std::max(1, static_cast<int>(std::hypot(c.x - a.x, c.y - a.y) / 4));
        for (int j = 0; j < pieces; ++j) {
          const XY p{a.x + (c.x - a.x) * j / pieces, a.y + (c.y - a.y) * j / pieces};
          s.add(p, ground(p.x, p.y));
        }
      }
      EXPECT_EQ(names(s.far_off()), "");
    }
  }
}

// Samples along a winding line over steep hills, as step 1 scatters them
// along a line: each has neighbours on two sides only.
TEST(FarOffSamples, SamplesAlongALineAreSilent) {
  for (const double step : {2.0, 5.0, 20.0}) {
    SCOPED_TRACE(step);
    Samples s;
    for (double t = 0; t < 2000; t += step) {
      const XY p{0.3 * t, 150 * std::sin(t / 200)};
      s.add(p, 300 + 80 * std::sin(p.x / 35) * std::cos(p.y / 45) + 0.7 * p.x);
    }
    EXPECT_EQ(names(s.far_off()), "");
    // On a line the fifth neighbour stands three steps off: a spike must
    // pass the ground's slope over that.
    if (step > 5) continue;
    s.z[s.z.size() / 2] += 300;
    EXPECT_EQ(names(s.far_off()), names({s.z.size() / 2}));
  }
}

}  // namespace
}  // namespace rc::numeric
