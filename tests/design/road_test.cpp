#include "design/road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <stdexcept>
#include <vector>

#include "numeric/nearest.h"

namespace rc::design {
namespace {

using geo::XY;
using geo::XYZ;

// Terrain given by a function of the plan position; records every query.
class FunctionTerrain : public numeric::HeightLookup {
 public:
  explicit FunctionTerrain(std::function<double(XY)> f) : f_(std::move(f)) {}
  double height_at(XY p) const override {
    queries.push_back(p);
    return f_(p);
  }
  mutable std::vector<XY> queries;

 private:
  std::function<double(XY)> f_;
};

TEST(SmoothFunc, CentredWindowsCutShortAtTheEnds) {
  struct Case {
    std::vector<double> data;
    int weight;
    std::vector<double> want;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 3, {1.5, 2.0, 3.0, 4.0, 4.5}},
      // Every window covers the whole list.
      {{3, 6, 12}, 9, {7, 7, 7}},
      // An even weight averages weight + 1 values.
      {{1, 2, 3, 4, 5, 6, 7}, 4, {2, 2.5, 3, 4, 5, 5.5, 6}},
      {{4, -1, 9}, 1, {4, -1, 9}},
      {{4, -1, 9}, 0, {4, -1, 9}},
      {{}, 9, {}},
      {{10}, 9, {10}},
  };
  for (const Case& c : cases) EXPECT_EQ(smooth_func(c.data, c.weight), c.want) << c.weight;
  const std::vector<double> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(smooth_func(data), smooth_func(data, 9));
  EXPECT_EQ(smooth_func(data)[5], 6);
  EXPECT_EQ(smooth_func(data)[0], 3);  // mean of 1..5
}

TEST(SmoothFunc, NegativeWindowIsAnError) {
  const std::vector<double> data{1, 2, 3};
  EXPECT_THROW(smooth_func(data, -1), std::invalid_argument);
  const std::vector<XYZ> pts(3);
  EXPECT_THROW(final_smooth_3d(pts, -3), std::invalid_argument);
}

TEST(FindDaylight, FirstDistanceWhereTheRisingSlopeReachesTheTerrain) {
  const XYZ edge{10, 20, 100};
  struct Case {
    const char* what;
    std::function<double(XY)> terrain;
    XY vec;
    double m;
    XYZ want;
  };
  const Case cases[] = {
      // Reaches 110 at 5 m; the first tested distance at or past that is 5.5.
      {"terrain 10 m higher, 1:0.5", [](XY) { return 110.0; }, {1, 0}, 0.5, {15.5, 20, 110}},
      {"level terrain", [](XY) { return 100.0; }, {1, 0}, 0.75, {11, 20, 100}},
      {"fill: terrain below the edge", [](XY) { return 93.0; }, {0, -1}, 0.75, {10, 19, 93}},
      // At 38.5 m the slope is 51.33 m up; 40 m is never tested: fallback at
      // 2 m out, at the edge's height.
      {"terrain out of reach", [](XY) { return 152.0; }, {0.6, 0.8}, 0.75, {10 + 2 * 0.6, 20 + 2 * 0.8, 100}},
      // m = 0: an infinite rise, the first candidate.
      {"vertical slope", [](XY) { return 500.0; }, {-1, 0}, 0.0, {9, 20, 500}},
      // A negative m falls away from the edge: first point where the terrain
      // lies at or below the falling line (100 - d >= 106 - 2d from d = 6).
      {"falling slope", [](XY p) { return 106.0 - 2 * (p.x - 10); }, {1, 0}, -1.0, {17, 20, 92}},
      // No height: that distance fails and the search goes on.
      {"missing heights first",
       [](XY p) { return p.x < 13 ? std::numeric_limits<double>::quiet_NaN() : 90.0; }, {1, 0}, 0.75, {14, 20, 90}},
  };
  for (const Case& c : cases) {
    const FunctionTerrain terrain(c.terrain);
    const XYZ got = find_daylight(edge, c.vec, c.m, terrain);
    EXPECT_DOUBLE_EQ(got.x, c.want.x) << c.what;
    EXPECT_DOUBLE_EQ(got.y, c.want.y) << c.what;
    EXPECT_DOUBLE_EQ(got.z, c.want.z) << c.what;
  }
}

// The slope meets the terrain exactly at a tested distance: that distance
// is the daylight point. Terrain a hair higher there is not yet reached, and
// the search goes on to the next distance (or, past the last, to the
// fallback). With the ratio 1:0.5 every rise d / 0.5 is exact.
TEST(FindDaylight, SlopeReachingTheTerrainExactlyAtADistanceStopsThere) {
  const XYZ edge{0, 0, 100};
  struct Case {
    double d;       // the tested distance at which the slope stands at `ground`
    double ground;  // level terrain
    XYZ want;
  };
  const Case cases[] = {
      {1.0, 102.0, {1.0, 0, 102.0}},
      {1.0, std::nextafter(102.0, 200.0), {2.5, 0, std::nextafter(102.0, 200.0)}},
      {5.5, 111.0, {5.5, 0, 111.0}},
      {5.5, std::nextafter(111.0, 200.0), {7.0, 0, std::nextafter(111.0, 200.0)}},
      {38.5, 177.0, {38.5, 0, 177.0}},
      {38.5, std::nextafter(177.0, 200.0), {2.0, 0, 100.0}},  // never reached: the fallback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " " << std::setprecision(17) << c.ground);
    ASSERT_EQ(edge.z + c.d / 0.5, std::floor(c.ground));  // the slope's height at d, exactly
    const FunctionTerrain terrain([&](XY) { return c.ground; });
    EXPECT_EQ(find_daylight(edge, {1, 0}, 0.5, terrain), c.want);
  }
}

TEST(FindDaylight, TestsTwentySixDistancesFromOneToThirtyEightAndAHalf) {
  const FunctionTerrain terrain([](XY) { return 1000.0; });
  const XYZ got = find_daylight({0, 0, 0}, {0, 1}, 0.75, terrain);
  EXPECT_EQ(got, (XYZ{0, 2, 0}));
  ASSERT_EQ(terrain.queries.size(), 26u);
  for (size_t k = 0; k < 26; ++k) EXPECT_EQ(terrain.queries[k], (XY{0, 1.0 + 1.5 * k})) << k;
}

TEST(FindDaylight, ReadsTheNearestSampleLookup) {
  // Samples: a bank 12 m high from x = 4 on, level ground before it.
  std::vector<XY> xy;
  std::vector<double> z;
  for (int i = 0; i <= 40; ++i) {
    xy.push_back({static_cast<double>(i), 0});
    z.push_back(i >= 4 ? 112.0 : 100.0);
  }
  const numeric::NearestLookup lookup(xy, z);
  // From x = 0 the ground 1 m out is level with the edge. From x = 3 the bank
  // starts 1 m out: 100 + d/0.75 >= 112 from d = 9, so the candidate at 10.
  EXPECT_EQ(find_daylight({0, 0, 100}, {1, 0}, 0.75, lookup), (XYZ{1, 0, 100}));
  EXPECT_EQ(find_daylight({3, 0, 100}, {1, 0}, 0.75, lookup), (XYZ{13, 0, 112}));
}

TEST(FinalSmooth3d, ShortListsComeBackUnchanged) {
  std::vector<XYZ> pts;
  for (int i = 0; i < 12; ++i) pts.push_back({i * 1.0, i * 2.0, i * i * 1.0});
  EXPECT_EQ(final_smooth_3d(pts, 13), pts);
  const std::vector<XYZ> ten(pts.begin(), pts.begin() + 10);
  EXPECT_EQ(final_smooth_3d(ten), ten);
  EXPECT_TRUE(final_smooth_3d(std::vector<XYZ>{}, 13).empty());
}

TEST(FinalSmooth3d, MeansOfXYAndZOverCentredWindows) {
  std::vector<XYZ> pts;
  for (int i = 0; i < 13; ++i) pts.push_back({i * 1.0, i * 2.0, i * i * 1.0});
  const auto out = final_smooth_3d(pts, 13);
  ASSERT_EQ(out.size(), 13u);
  // Window 0..6, then the whole list, then 6..12.
  EXPECT_EQ(out[0], (XYZ{3, 6, 13}));
  EXPECT_EQ(out[6], (XYZ{6, 12, 650.0 / 13}));
  EXPECT_EQ(out[12], (XYZ{9, 18, 85}));
  const auto out11 = final_smooth_3d(pts);
  ASSERT_EQ(out11.size(), 13u);
  EXPECT_EQ(out11[0], (XYZ{2.5, 5, 55.0 / 6}));
  EXPECT_EQ(pts[0], (XYZ{0, 0, 0}));  // input untouched
}

}  // namespace
}  // namespace rc::design
