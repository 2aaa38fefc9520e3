#include "geo/interior_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rc::geo {
namespace {

std::vector<double> axis(double lo, double step, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(lo + step * i);
  return v;
}

struct MaskCase {
  std::string name;
  std::string wkt;  // empty: made in code below
  std::vector<double> xs;
  std::vector<double> ys;
};

// The mask agrees node for node with GEOS's own Contains on each case, the
// boundary cases included (nodes on edges and vertices are outside).
TEST(InteriorMask, AgreesWithGeosContainsAtEveryNode) {
  const Geos g;
  std::vector<MaskCase> cases = {
      {"square with its edges on nodes", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", axis(-2, 2, 8), axis(-2, 2, 8)},
      {"triangle with vertices on nodes", "POLYGON ((0 0, 12 0, 6 12, 0 0))", axis(0, 1, 14), axis(0, 1, 14)},
      {"hole and second part", "MULTIPOLYGON (((0 0, 20 0, 20 20, 0 20, 0 0), (4 4, 4 16, 16 16, 16 4, 4 4)),"
                               " ((30 0, 40 0, 35 10, 30 0)))",
       axis(-1, 1, 44), axis(-1, 1, 23)},
      {"nearly horizontal edges", "POLYGON ((0 0, 50 0.000001, 50 10, 0 10.0000001, 0 0))", axis(0, 2, 26),
       axis(0, 2, 6)},
      {"lattice off the whole numbers", "POLYGON ((0.3 0.1, 9.9 2.2, 7.1 9.3, 1.0 6.4, 0.3 0.1))",
       axis(0.3, 0.7, 15), axis(0.1, 0.7, 15)},
      {"collection with a line part",
       "GEOMETRYCOLLECTION (POLYGON ((0 0, 8 0, 8 8, 0 8, 0 0)), LINESTRING (10 0, 10 10))", axis(0, 1, 12),
       axis(0, 1, 10)},
      {"empty area", "POLYGON EMPTY", axis(0, 1, 5), axis(0, 1, 5)},
      {"lattice beside the area", "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))", axis(10, 1, 5), axis(0, 1, 5)},
  };
  // A route corridor: a 20 m buffer of a bent guide line cut by a parcel
  // whose edges run through nodes of a 2 m lattice.
  cases.push_back({"corridor", "", axis(0, 2, 151), axis(0, 2, 101)});

  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    Geom area;
    if (c.wkt.empty()) {
      const std::vector<XY> guide{{10, 20}, {120, 150}, {290, 60}};
      area = g.line_string(guide).buffer(20.0, 16).intersection(
          g.from_wkt("POLYGON ((0 0, 300 0, 300 160, 100 200, 0 160, 0 0))"));
    } else {
      area = g.from_wkt(c.wkt);
    }
    const std::vector<std::uint8_t> mask = interior_mask(area, c.xs, c.ys);
    ASSERT_EQ(mask.size(), c.xs.size() * c.ys.size());
    // The reference: GEOS on the polygonal parts alone.
    Geom polygonal = area.type_name() == "GeometryCollection" ? area.part(0) : area.clone();
    const Prepared ref(polygonal);
    int inside = 0;
    for (size_t r = 0; r < c.ys.size(); ++r) {
      for (size_t k = 0; k < c.xs.size(); ++k) {
        const bool want = ref.contains_xy(c.xs[k], c.ys[r]);
        inside += want;
        EXPECT_EQ(mask[r * c.xs.size() + k], want ? 1 : 0) << "node (" << c.xs[k] << ", " << c.ys[r] << ")";
      }
    }
    if (c.name == "square with its edges on nodes") {
      EXPECT_EQ(inside, 16);  // 4 x 4 nodes strictly inside
    }
  }
}

TEST(InteriorMask, EmptyLatticeGivesEmptyMask) {
  const Geos g;
  const Geom sq = g.from_wkt("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))");
  EXPECT_TRUE(interior_mask(sq, {}, axis(0, 1, 3)).empty());
}

}  // namespace
}  // namespace rc::geo
