// The triangulation of the samples near what is asked about: within its
// boxes the same triangles, in the same order and stored alike, as the
// triangulation of all the samples, so the same heights to the last bit; a
// wider band where the first cannot be shown to serve, and none at all
// (the caller triangulates everything) where no band serves.
#include "numeric/local_delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "base/work_pool.h"
#include "numeric/terrain.h"
#include "site/sample_lattice.h"

namespace rc::numeric {
namespace {

using geo::Envelope;
using geo::XY;

struct Samples {
  std::vector<XY> xy;
  std::vector<double> z;
  void add(XY p) {
    xy.push_back(p);
    z.push_back(200 + 30 * std::sin(p.x / 90) * std::cos(p.y / 70) + 0.05 * p.x);
  }
};

Samples lattice(int n, double spacing, double jitter, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-jitter, jitter);
  Samples s;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) s.add({c * spacing + (jitter > 0 ? d(rng) : 0), r * spacing + (jitter > 0 ? d(rng) : 0)});
  return s;
}

Samples uniform(int n, double size, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(0, size);
  Samples s;
  for (int i = 0; i < n; ++i) s.add({d(rng), d(rng)});
  return s;
}

// Longitudes and latitudes about 10 m apart projected to VN-2000 / UTM 48N
// and moved near the origin, rounded heights: the cells of four samples on
// one circle to Qhull's precision.
Samples projected(int n) {
  const std::vector<XY> lattice = site::projected_lattice(static_cast<std::size_t>(n));
  Samples s;
  for (const XY& p : lattice) s.add({p.x - lattice[0].x, p.y - lattice[0].y});
  for (double& z : s.z) z = std::round(z * 100) / 100;
  return s;
}

// A lattice 5 m apart over 1000 m with no sample within `hole` of its centre.
Samples holed(double hole) {
  Samples s;
  for (int r = 0; r <= 200; ++r)
    for (int c = 0; c <= 200; ++c) {
      const XY p{5.0 * c, 5.0 * r};
      if (std::hypot(p.x - 500, p.y - 500) >= hole) s.add(p);
    }
  return s;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool meets(const LinearInterpolator& lin, const Triangle& t, const Envelope& box) {
  const auto p = lin.points();
  Envelope tb{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (std::uint32_t v : t.v) {
    tb.minx = std::min(tb.minx, p[v].x), tb.maxx = std::max(tb.maxx, p[v].x);
    tb.miny = std::min(tb.miny, p[v].y), tb.maxy = std::max(tb.maxy, p[v].y);
  }
  return tb.meets(box);
}

// Within each box: the triangles that meet it, one by one with their
// corners in the same order, and the heights on a lattice over the box and at
// random points in it, to the bit.
void expect_same_as_whole(const Samples& s, const std::vector<Envelope>& boxes, const LinearInterpolator& local) {
  const LinearInterpolator whole(s.xy, s.z);
  std::mt19937 rng(5);
  for (const Envelope& box : boxes) {
    std::vector<std::array<XY, 3>> want, got;
    for (const Triangle& t : whole.triangles()) {
      if (meets(whole, t, box)) want.push_back({whole.points()[t.v[0]], whole.points()[t.v[1]], whole.points()[t.v[2]]});
    }
    for (const Triangle& t : local.triangles()) {
      if (meets(local, t, box)) got.push_back({local.points()[t.v[0]], local.points()[t.v[1]], local.points()[t.v[2]]});
    }
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(got[i][k] == want[i][k]) << "triangle " << i << " corner " << k;
    }
    std::vector<double> xs, ys;
    for (double x = box.minx; x <= box.maxx; x += 1.7) xs.push_back(x);
    for (double y = box.miny; y <= box.maxy; y += 1.3) ys.push_back(y);
    const Grid a = whole.on_grid(xs, ys), b = local.on_grid(xs, ys);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(same_bits(a.values()[i], b.values()[i])) << "node " << i;
    std::uniform_real_distribution<double> ux(box.minx, box.maxx), uy(box.miny, box.maxy);
    for (int i = 0; i < 500; ++i) {
      const XY p{ux(rng), uy(rng)};
      ASSERT_TRUE(same_bits(whole.at(p), local.at(p))) << p.x << " " << p.y;
    }
  }
}

TEST(LocalDelaunay, SameTrianglesAndHeightsAsTheWholeTriangulationWithinItsBoxes) {
  const struct {
    const char* what;
    Samples samples;
    std::vector<Envelope> boxes;
  } cases[] = {
      {"survey lattice", lattice(100, 10, 3, 1), {{300, 350, 520, 600}}},
      {"exact lattice: every cell a tie", lattice(90, 5, 0, 2), {{150, 150, 260, 230}}},
      {"projected lattice", projected(90), {{250, 300, 420, 480}}},
      {"uniform random, two boxes", uniform(12000, 1000, 3), {{100, 100, 180, 160}, {700, 640, 820, 900}}},
      {"a box over the hull's edge", lattice(100, 10, 2, 4), {{-50, 400, 80, 520}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LinearInterpolator> local = local_delaunay(c.samples.xy, c.samples.z, {{}, c.boxes});
    ASSERT_TRUE(local.has_value());
    EXPECT_LT(local->size(), c.samples.xy.size() / 2);
    expect_same_as_whole(c.samples, c.boxes, *local);
  }
}

TEST(LocalDelaunay, AWiderBandWhereTheFirstFallsShortAndNoneWhereNoBandServes) {
  // The box in a hole of the samples 60 m across: the first band (four
  // spacings, 20 m) holds no sample of the hole's rim, the second (80 m)
  // does.
  const Samples small_hole = holed(60);
  const std::vector<Envelope> box{{480, 480, 520, 520}};
  const std::optional<LinearInterpolator> wider = local_delaunay(small_hole.xy, small_hole.z, {{}, box});
  ASSERT_TRUE(wider.has_value());
  std::size_t rim = 0;
  for (const XY& p : small_hole.xy) rim += std::abs(p.x - 500) <= 100 && std::abs(p.y - 500) <= 100;
  EXPECT_GE(wider->size(), rim) << "the second band holds the hole's rim";
  expect_same_as_whole(small_hole, box, *wider);

  // A hole 400 m across: no band reaches its rim.
  const Samples big_hole = holed(400);
  EXPECT_FALSE(local_delaunay(big_hole.xy, big_hole.z, {{}, box}).has_value());
  // Too few samples to gain anything, and a box over most of them.
  const Samples few = lattice(60, 10, 1, 6);
  EXPECT_FALSE(local_delaunay(few.xy, few.z, {{}, std::vector<Envelope>{{100, 100, 200, 200}}}).has_value());
  const Samples many = lattice(100, 10, 1, 7);
  EXPECT_FALSE(local_delaunay(many.xy, many.z, {{}, std::vector<Envelope>{{0, 0, 800, 900}}}).has_value());
}

// The whole set's triangles as the interpolator stores them: each from its
// lowest vertex, in the order of their vertices.
std::vector<std::array<std::uint32_t, 3>> stored(std::vector<Triangle> tris) {
  std::vector<std::array<std::uint32_t, 3>> out;
  for (Triangle& t : tris) {
    std::rotate(t.v, std::min_element(t.v, t.v + 3), t.v + 3);
    out.push_back({t.v[0], t.v[1], t.v[2]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TiledDelaunay, TheWholeSetsTrianglesTileByTile) {
  if (base::WorkPool::shared().lanes() < 2) GTEST_SKIP() << "one thread: the set is triangulated whole";
  Samples gap = projected(340);  // and a gap of 120 m where the service had no height
  Samples with_gap;
  for (std::size_t i = 0; i < gap.xy.size(); ++i) {
    if (std::hypot(gap.xy[i].x - 1500, gap.xy[i].y - 1800) > 60) with_gap.xy.push_back(gap.xy[i]);
  }
  std::vector<XY> diamond;  // the corners of its box hold no point
  for (const XY& p : lattice(330, 5, 0.5, 12).xy) diamond.push_back({0.6 * p.x - 0.8 * p.y, 0.8 * p.x + 0.6 * p.y});
  const struct {
    const char* what;
    std::vector<XY> pts;
  } cases[] = {
      {"projected lattice: slivers along its edges", projected(330).xy},
      {"turned lattice", diamond},
      {"projected lattice with a gap", with_gap.xy},
      {"exact lattice: every cell a tie", lattice(320, 5, 0, 8).xy},
      {"survey lattice", lattice(330, 10, 3, 9).xy},
      {"uniform random", uniform(110'000, 3000, 10).xy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.pts.size(), 100'000u);
    const std::optional<std::vector<Triangle>> tiled = tiled_delaunay(c.pts);
    ASSERT_TRUE(tiled.has_value());
    const auto want = stored(delaunay_triangles(c.pts));
    const auto got = stored(*tiled);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "triangle " << i;
    }
  }
  // Fewer points than pay for the tiles: the caller triangulates them whole.
  EXPECT_FALSE(tiled_delaunay(lattice(300, 5, 1, 11).xy).has_value());
}

// A tile that no band can show right sends the whole set back to one
// triangulation of every sample, never to a triangulation that lacks that
// tile's triangles: a lake that the elevation service gave no height for,
// wider than any band, beside a pond that the wider band bridges. Either way
// the interpolator over the set holds the triangles that it holds on one
// thread, where it never tiles.
TEST(TiledDelaunay, ATileNoBandCanShowRightFallsBackToTheWholeSet) {
  if (base::WorkPool::shared().lanes() < 2) GTEST_SKIP() << "one thread: the set is triangulated whole";
  // A survey lattice 5 m apart over 1700 m, without the samples within
  // `hole` of (900, 800).
  const auto holed_survey = [](double hole) {
    const Samples all = lattice(340, 5, 1, 13);
    Samples out;
    for (const XY& p : all.xy) {
      if (std::hypot(p.x - 900, p.y - 800) >= hole) out.add(p);
    }
    return out;
  };
  const struct {
    const char* what;
    Samples samples;
    bool tiled;
  } cases[] = {
      {"a pond 80 m across: the wider band bridges it", holed_survey(40), true},
      {"a lake 600 m across: no band bridges it", holed_survey(300), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.samples.xy.size(), 100'000u);
    EXPECT_EQ(tiled_delaunay(c.samples.xy).has_value(), c.tiled);

    const LinearInterpolator shared(c.samples.xy, c.samples.z);
    std::optional<LinearInterpolator> alone;
    {
      struct OneThread {
        base::WorkPool& pool = base::WorkPool::shared();
        std::size_t before = pool.thread_limit();
        OneThread() { pool.set_thread_limit(1); }
        ~OneThread() { pool.set_thread_limit(before); }
      } one_thread;
      alone.emplace(c.samples.xy, c.samples.z);
    }
    ASSERT_EQ(shared.size(), alone->size());
    const auto want = alone->triangles();
    const auto got = shared.triangles();
    ASSERT_EQ(got.size(), want.size()) << "triangles missing or too many";
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(std::equal(got[i].v, got[i].v + 3, want[i].v)) << "triangle " << i;
    }
    EXPECT_TRUE(std::equal(shared.points().begin(), shared.points().end(), alone->points().begin()));
  }
}

TEST(SampleHeights, ForBoxesAnswersAsAllTheSamplesAndBeyondThemToo) {
  const Samples s = projected(80);
  const std::vector<Envelope> boxes{{200, 200, 320, 300}};
  const SampleHeights near(s.xy, s.z, boxes);
  const SampleHeights all(s.xy, s.z);
  EXPECT_LT(near.triangulated(), s.xy.size() / 2);
  EXPECT_EQ(all.triangulated(), s.xy.size());
  // Grids within the box, points in it and far from it, and a grid reaching
  // past the samples' hull (filled from the nearest sample).
  for (const Envelope& b : {Envelope{205, 210, 300, 290}, Envelope{-40, 600, 30, 760}}) {
    const TerrainGrid g1 = near.filled_grid(b, 2.0), g2 = all.filled_grid(b, 2.0);
    ASSERT_EQ(g1.ZI.size(), g2.ZI.size());
    for (std::size_t i = 0; i < g1.ZI.size(); ++i) ASSERT_TRUE(same_bits(g1.ZI.values()[i], g2.ZI.values()[i]));
  }
  const std::vector<XY> pts{{250, 250}, {201, 299}, {600, 100}, {-500, -500}};
  const std::vector<double> a = near.heights_at(pts), b = all.heights_at(pts);
  for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(same_bits(a[i], b[i])) << i;
  // The triangles over the box are the whole triangulation's; beyond it
  // they are all of it.
  EXPECT_EQ(&near.linear_over({600, 100, 610, 110}), &near.linear());
  EXPECT_NE(&near.linear_over({210, 210, 220, 220}), &near.linear());
}

}  // namespace
}  // namespace rc::numeric
