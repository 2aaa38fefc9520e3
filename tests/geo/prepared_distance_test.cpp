#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geo/geos.h"

namespace rc::geo {
namespace {

// The indexed distance of a prepared geometry is the plain distance, to the
// last bit: the searches that rely on it must not change a single decision.
TEST(PreparedDistance, SameValueAsThePlainDistance) {
  Geos geos;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(0, 200);
  std::normal_distribution<double> step(0, 3);
  auto wiggly_line = [&](int n) {
    std::vector<XY> pts{{u(rng), u(rng)}};
    for (int i = 1; i < n; ++i) pts.push_back({pts.back().x + step(rng) + 1, pts.back().y + step(rng)});
    return geos.line_string(pts);
  };
  int compared = 0;
  for (int trial = 0; trial < 10; ++trial) {
    std::vector<Geom> lines;
    for (int k = 0; k < 3; ++k) lines.push_back(wiggly_line(60));
    const Geom target = trial % 2 ? geos.union_of(lines) : geos.union_of(lines).buffer(1.5, 2);
    const Prepared prepared(target);
    for (int i = 0; i < 30; ++i) {
      const Geom probe = i % 3 ? geos.point({u(rng), u(rng)}) : wiggly_line(20);
      ASSERT_EQ(prepared.distance(probe), target.distance(probe)) << trial << " " << i;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 300);
}

}  // namespace
}  // namespace rc::geo
