#include "geo/proj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rc::geo {
namespace {

TEST(Projection, LongitudeFirstWhateverTheDefinitionSays) {
  ProjContext ctx;
  // EPSG:4326 declares latitude first; the transformation still takes x = longitude.
  Projection to_utm(ctx, "EPSG:4326", "EPSG:3405");
  const XY p = to_utm(105.8, 21.0);
  EXPECT_GT(p.x, 500000.0);   // east of the zone's central meridian (105 E)
  EXPECT_LT(p.x, 700000.0);
  EXPECT_GT(p.y, 2000000.0);  // about 2,323 km north of the equator
  EXPECT_LT(p.y, 2500000.0);

  Projection back(ctx, "EPSG:3405", "EPSG:4326");
  const XY q = back(p.x, p.y);
  EXPECT_NEAR(q.x, 105.8, 1e-7);  // the datum shift is inverted to about a millimetre
  EXPECT_NEAR(q.y, 21.0, 1e-7);  // the datum shift is inverted to about a millimetre
}

// Drawings keep every digit when the user's system counts in degrees: the
// check must tell angle systems from projected ones, whatever their datum.
TEST(Projection, TargetIsGeographicForAngleSystemsOnly) {
  struct Case {
    const char* code;
    bool geographic;
  };
  const Case cases[] = {
      {"EPSG:4326", true},   // WGS 84
      {"EPSG:4756", true},   // VN-2000, latitude and longitude
      {"EPSG:4979", true},   // WGS 84 with heights
      {"EPSG:3405", false},  // VN-2000 / UTM zone 48N
      {"EPSG:9210", false},  // VN-2000 / TM-3
      {"EPSG:3857", false},  // web Mercator
  };
  ProjContext ctx;
  for (const Case& c : cases) {
    EXPECT_EQ(Projection(ctx, "EPSG:4326", c.code).target_is_geographic(), c.geographic) << c.code;
  }
}

TEST(Projection, KnownSystemsByName) {
  ProjContext ctx;
  for (const char* name : {"EPSG:4326", "EPSG:3405", "EPSG:5773"}) EXPECT_TRUE(crs_known(ctx, name)) << name;
  for (const char* name : {"EPSG:99999", "EPSG:EPSG:3405", "EPSG:abc", "EPSG:", ""}) {
    EXPECT_FALSE(crs_known(ctx, name)) << name;
  }
  // A failed look-up leaves no message for the next failure to report.
  try {
    Projection p(ctx, "EPSG:4326", "EPSG:999999");
    FAIL();
  } catch (const ProjError& e) {
    EXPECT_NE(std::string(e.what()).find("crs not found"), std::string::npos) << e.what();
  }
}

TEST(Projection, UnknownCodeFailsWithProjsMessage) {
  ProjContext ctx;
  EXPECT_THROW(Projection(ctx, "EPSG:4326", "EPSG:EPSG:3405"), ProjError);
  EXPECT_THROW(Projection(ctx, "EPSG:4326", "EPSG:999999"), ProjError);
  try {
    Projection p(ctx, "EPSG:4326", "EPSG:abc");
    FAIL();
  } catch (const ProjError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

TEST(Projection, FailedPointIsAnErrorNotAnInfinity) {
  ProjContext ctx;
  Projection merc(ctx, "EPSG:4326", "EPSG:3857");
  EXPECT_THROW(merc(0.0, 91.0), ProjError);  // no such latitude
  EXPECT_THROW(merc(std::nan(""), 10.0), ProjError);
  std::vector<double> xs{105.0, 0.0}, ys{21.0, 91.0};
  EXPECT_THROW(merc.transform(xs.data(), ys.data(), xs.size()), ProjError);
}

TEST(Projection, BatchMatchesSinglePoints) {
  ProjContext ctx;
  Projection p(ctx, "EPSG:4326", "EPSG:9210");
  std::vector<double> xs{105.1, 105.2, 105.3}, ys{20.1, 20.2, 20.3};
  std::vector<XY> one;
  for (size_t i = 0; i < xs.size(); ++i) one.push_back(p(xs[i], ys[i]));
  p.transform(xs.data(), ys.data(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(xs[i], one[i].x);
    EXPECT_EQ(ys[i], one[i].y);
  }
}

// The batch that goes on past the points PROJ cannot take: those become NaN
// on both axes and are counted; the others are what single calls give.
TEST(Projection, BatchOrNanGoesOnPastFailedPoints) {
  ProjContext ctx;
  Projection p(ctx, "EPSG:4326", "EPSG:3405");
  const double nan = std::nan("");
  std::vector<double> xs{105.1, nan, 105.2, 105.3, 105.4, std::numeric_limits<double>::infinity()};
  std::vector<double> ys{20.1, 20.2, 95.0, 20.3, nan, 20.5};
  const std::vector<double> lon = xs, lat = ys;
  EXPECT_EQ(p.transform_or_nan(xs.data(), ys.data(), xs.size()), 4u);
  for (size_t i = 0; i < xs.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 0 || i == 3) {
      const XY one = p(lon[i], lat[i]);
      EXPECT_EQ(xs[i], one.x);
      EXPECT_EQ(ys[i], one.y);
    } else {
      EXPECT_TRUE(std::isnan(xs[i]) && std::isnan(ys[i]));
    }
  }
  EXPECT_EQ(p.transform_or_nan(xs.data(), ys.data(), 0), 0u);
}

}  // namespace
}  // namespace rc::geo
