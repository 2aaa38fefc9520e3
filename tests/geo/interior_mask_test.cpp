#include "geo/interior_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

// The path mask is inside_path node by node, on rings whose vertices and
// edges lie on the lattice's nodes and rows: nodes on the path fall on the
// side inside_path puts them, a ring that crosses itself or winds around a
// hole encloses what the crossings rule says, and rows are looked at in parts
// of several rows spread over the cores.
TEST(PathMask, IsInsidePathAtEveryNode) {
  struct Case {
    std::string name;
    std::vector<XY> ring;
    std::vector<double> xs, ys;
  };
  std::vector<Case> cases = {
      {"square along rows and columns", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, axis(-2, 1, 15), axis(-2, 1, 15)},
      {"closed ring, first vertex repeated", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, axis(-2, 1, 15),
       axis(-2, 1, 15)},
      {"notch with an edge along a row", {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 30}},
       axis(-2, 1, 35), axis(-2, 1, 35)},
      {"bow tie crossing itself", {{0, 0}, {20, 20}, {20, 0}, {0, 20}}, axis(-1, 0.5, 45), axis(-1, 0.5, 45)},
      // Around the square, in through a slit, around the hole backwards.
      {"keyhole around a hole", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 10}, {5, 10}, {5, 15}, {15, 15}, {15, 5},
                                 {5, 5}, {5, 10}, {0, 10}},
       axis(-1, 0.5, 45), axis(-1, 0.5, 45)},
      {"rows running downwards", {{0, 0}, {9, 1}, {4, 8}}, axis(-1, 1, 12), axis(9, -1, 12)},
      {"a vertex that is not a number", {{0, 0}, {10, 0}, {10, std::nan("")}, {0, 10}}, axis(-1, 1, 13),
       axis(-1, 1, 13)},
      {"two vertices", {{0, 0}, {5, 5}}, axis(0, 1, 6), axis(0, 1, 6)},
  };
  // Random rings on a 0.5 m lattice, crossing themselves or not, with the
  // lattice through every vertex, and a densified boundary like a parcel's.
  std::mt19937 rng(28);
  std::uniform_int_distribution<int> coord(0, 120);
  for (int k = 0; k < 12; ++k) {
    std::vector<XY> ring;
    const int n = 3 + k * 3;
    for (int i = 0; i < n; ++i) ring.push_back({coord(rng) * 0.5, coord(rng) * 0.5});
    cases.push_back({"random ring " + std::to_string(k), ring, axis(-0.5, 0.5, 124), axis(-0.5, 0.5, 124)});
  }
  std::vector<XY> parcel;
  for (int i = 0; i < 400; ++i) {
    const double a = i * 2 * M_PI / 400, r = 300 + 40 * std::sin(5 * a) + (i % 7);
    parcel.push_back({500 + r * std::cos(a), 400 + r * std::sin(a)});
  }
  parcel.push_back(parcel.front());
  cases.push_back({"densified parcel", parcel, axis(150, 5, 141), axis(50, 5, 141)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> mask = path_mask(c.ring, c.xs, c.ys);
    ASSERT_EQ(mask.size(), c.xs.size() * c.ys.size());
    std::size_t inside = 0;
    for (size_t r = 0; r < c.ys.size(); ++r) {
      for (size_t k = 0; k < c.xs.size(); ++k) {
        const bool want = inside_path(c.ring, {c.xs[k], c.ys[r]});
        inside += want;
        ASSERT_EQ(mask[r * c.xs.size() + k], want ? 1 : 0) << "node (" << c.xs[k] << ", " << c.ys[r] << ")";
      }
    }
    if (c.name == "keyhole around a hole") {
      EXPECT_FALSE(inside_path(c.ring, {10, 10})) << "the hole is outside";
      EXPECT_TRUE(inside_path(c.ring, {2, 2}));
    }
    if (c.name == "square along rows and columns") {
      // Of the 40 nodes on the square's edges, the 11 on its bottom edge
      // fall outside and the others inside.
      EXPECT_EQ(inside, 9u * 9u + 29u);
    }
  }
  EXPECT_TRUE(path_mask(parcel, {}, axis(0, 1, 3)).empty());
}

TEST(InteriorMask, EmptyLatticeGivesEmptyMask) {
  const Geos g;
  const Geom sq = g.from_wkt("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))");
  EXPECT_TRUE(interior_mask(sq, {}, axis(0, 1, 3)).empty());
}

}  // namespace
}  // namespace rc::geo
