#include "design/local_frame.h"

#include <gtest/gtest.h>

namespace rc::design {
namespace {

TEST(LocalFrame, AnchorIsExactlyTheOriginAndToGeoInvertsTr) {
  geo::ProjContext ctx;
  LocalFrame f(ctx, "3405");
  f.set_anchor(105.81234567, 21.02345678);
  const geo::XY o = f.tr(105.81234567, 21.02345678);
  EXPECT_EQ(o.x, 0.0);
  EXPECT_EQ(o.y, 0.0);
  const geo::XY a = f.to_geo(0, 0);
  EXPECT_NEAR(a.x, 105.81234567, 1e-7);  // the datum shift is inverted to about a millimetre
  EXPECT_NEAR(a.y, 21.02345678, 1e-7);  // the datum shift is inverted to about a millimetre

  const struct {
    double lon, lat;
  } pts[] = {{105.8, 21.0}, {105.9, 21.1}, {105.70001, 20.99999}};
  for (const auto& p : pts) {
    const geo::XY l = f.tr(p.lon, p.lat);
    const geo::XY g = f.to_geo(l.x, l.y);
    EXPECT_NEAR(g.x, p.lon, 1e-7);  // the datum shift is inverted to about a millimetre
    EXPECT_NEAR(g.y, p.lat, 1e-7);  // the datum shift is inverted to about a millimetre
  }
  // One degree of latitude is about 110.7 km here.
  EXPECT_NEAR(f.tr(105.81234567, 22.02345678).y, 110700.0, 300.0);
}

TEST(LocalFrame, Code4326GivesDegreeOffsets) {
  geo::ProjContext ctx;
  LocalFrame f(ctx, "4326");
  f.set_anchor(105.5, 21.25);
  const geo::XY p = f.tr(105.75, 21.0);
  EXPECT_NEAR(p.x, 0.25, 1e-12);
  EXPECT_NEAR(p.y, -0.25, 1e-12);
}

TEST(LocalFrame, CodeTypedWithPrefixFails) {
  geo::ProjContext ctx;
  EXPECT_THROW(LocalFrame(ctx, "EPSG:3405"), geo::ProjError);
}

// A code that names no system, or a system no drawing can stand in, fails with
// one Vietnamese sentence that names the code and what to type; PROJ's own
// words follow in parentheses on the same line.
TEST(LocalFrame, AnUnusableCodeIsNamedWithWhatToType) {
  struct Case {
    const char* code;
    std::string message;  // up to PROJ's words
  };
  const std::string unknown = " không có trong danh mục hệ tọa độ: hãy nhập đúng con số của một mã EPSG, ví dụ 3405 (";
  const Case cases[] = {
      {"99999", "Mã EPSG \"99999\"" + unknown},
      {"EPSG:3405", "Mã EPSG \"EPSG:3405\"" + unknown},
      {"abc", "Mã EPSG \"abc\"" + unknown},
      // A vertical system: known, but it gives no place on a plan.
      {"5773", "Hệ tọa độ EPSG:5773 không dùng được cho bản vẽ: hãy nhập mã của một hệ tọa độ phẳng hoặc địa lý, ví "
               "dụ 3405 ("},
  };
  geo::ProjContext ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      LocalFrame f(ctx, c.code);
      ADD_FAILURE() << "no error";
    } catch (const geo::ProjError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      EXPECT_TRUE(text.ends_with(")")) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
  }
  // The context serves a good code right after.
  LocalFrame good(ctx, "3405");
  good.set_anchor(105.8, 21.0);
  EXPECT_EQ(good.tr(105.8, 21.0), (geo::XY{0, 0}));
}

}  // namespace
}  // namespace rc::design

namespace rc::design {
namespace {

TEST(LocalFrame, BatchConversionEqualsOnePointAtATime) {
  geo::ProjContext ctx;
  LocalFrame f(ctx, "9210");
  f.set_anchor(105.8, 21.0);
  std::vector<double> xs{105.81, 105.82, 105.79}, ys{21.01, 20.99, 21.02};
  std::vector<geo::XY> one;
  for (size_t i = 0; i < xs.size(); ++i) one.push_back(f.tr(xs[i], ys[i]));
  f.tr_inplace(xs.data(), ys.data(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(xs[i], one[i].x);
    EXPECT_EQ(ys[i], one[i].y);
  }
  // And back: the local points of a hectare-sized site.
  std::vector<double> lx{0.0, 250.5, -80.25, 1e-9}, ly{0.0, 120.0, 999.75, -3.5};
  std::vector<geo::XY> back;
  for (size_t i = 0; i < lx.size(); ++i) back.push_back(f.to_geo(lx[i], ly[i]));
  f.to_geo_inplace(lx.data(), ly.data(), lx.size());
  for (size_t i = 0; i < lx.size(); ++i) {
    EXPECT_EQ(lx[i], back[i].x);
    EXPECT_EQ(ly[i], back[i].y);
  }
  // The anchor comes back to within a millimetre (the inverse datum shift is
  // not exact to the last digit).
  EXPECT_NEAR(lx[0], 105.8, 1e-7);
  EXPECT_NEAR(ly[0], 21.0, 1e-7);
}

}  // namespace
}  // namespace rc::design
