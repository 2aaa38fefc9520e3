// Filled height maps: levels, colours, the band raster and the whole figure.
#include "plot/height_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace rc::plot {
namespace {

TEST(ColorRamp, SpectralReversedRunsFromBlueThroughYellowToRed) {
  const ColorRamp r = ColorRamp::spectral_r();
  EXPECT_EQ(r.at(0).hex_text(), "#5e4fa2");
  EXPECT_EQ(r.at(0.5).hex_text(), "#ffffbf");
  EXPECT_EQ(r.at(1).hex_text(), "#9e0142");
  EXPECT_EQ(r.at(-3).hex_text(), "#5e4fa2");
  EXPECT_EQ(r.at(7).hex_text(), "#9e0142");
  // Halfway between the first two stops.
  const Color c = r.at(0.05);
  EXPECT_NEAR(c.r * 255, (0x5e + 0x32) / 2.0, 1e-9);
  EXPECT_NEAR(c.b * 255, (0xa2 + 0xbd) / 2.0, 1e-9);
  EXPECT_THROW(ColorRamp({}), PlotError);
}

struct BandCase {
  double zmin, zmax;
  int max_levels;
  double step;
};

TEST(HeightBands, RoundLevelsCoverTheHeightsWithinTheBandCount) {
  const std::vector<BandCase> cases = {
      {100.3, 112.7, 26, 1.0},  // step 0.5 would need 26 bands from 100 to 113
      {0, 24, 26, 1.0},
      {0, 25, 26, 1.0},
      {0, 26, 26, 2.0},
      {512.31, 513.02, 26, 0.05},
      {-12.5, 40, 26, 2.5},
  };
  const ColorRamp ramp = ColorRamp::spectral_r();
  for (const BandCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.zmin) + " .. " + std::to_string(c.zmax));
    const HeightBands b = height_bands(c.zmin, c.zmax, c.max_levels, ramp, 0.6);
    ASSERT_GE(b.levels.size(), 2u);
    EXPECT_LE(b.levels.size(), static_cast<size_t>(c.max_levels));
    EXPECT_EQ(b.colors.size(), b.levels.size() - 1);
    EXPECT_LE(b.levels.front(), c.zmin);
    EXPECT_GE(b.levels.back(), c.zmax);
    EXPECT_GT(b.levels.front() + (b.levels[1] - b.levels[0]), c.zmin);  // no empty band below
    EXPECT_NEAR(b.levels[1] - b.levels[0], c.step, 1e-12);
    EXPECT_EQ(b.colors.front().hex_text(), "#5e4fa2");
    EXPECT_EQ(b.colors.back().hex_text(), "#9e0142");
    EXPECT_EQ(b.colors.front().a, 0.6);
  }
  const HeightBands flat = height_bands(50, 50, 26, ramp, 1);
  EXPECT_LT(flat.levels.front(), 50);
  EXPECT_GT(flat.levels.back(), 50);
  EXPECT_THROW(height_bands(std::nan(""), 3, 26, ramp, 1), PlotError);
}

// Far from 0 the doubles are sparse and the next multiple of a step may
// round back onto the last one: the bands still end, rise and cover the
// heights.
TEST(HeightBands, HeightsFarFromZeroGiveRisingLevels) {
  const ColorRamp ramp = ColorRamp::spectral_r();
  for (const auto& [zmin, zmax] : {std::pair{1e17, 1e17 + 16}, std::pair{1e17, 1e17 + 160}, std::pair{-1e17, -1e17},
                                   std::pair{4.5e15, 4.5e15 + 1}}) {
    SCOPED_TRACE(std::to_string(zmin) + " .. " + std::to_string(zmax));
    const HeightBands b = height_bands(zmin, zmax, 26, ramp, 1);
    ASSERT_GE(b.levels.size(), 2u);
    EXPECT_LE(b.levels.size(), 26u);
    EXPECT_EQ(b.colors.size(), b.levels.size() - 1);
    for (size_t i = 1; i < b.levels.size(); ++i) EXPECT_LT(b.levels[i - 1], b.levels[i]);
    EXPECT_LE(b.levels.front(), zmin);
    EXPECT_GE(b.levels.back(), zmax);
  }
}

// Two bands split at x = 5 on a grid whose height is its x.
struct BandPicture {
  Canvas canvas{2, 2, 100};
  std::vector<double> z{0, 10, 0, 10};
  HeightGrid grid{0, 0, 10, 10, 2, 2, nullptr};
  HeightBands bands{{0, 5, 10}, {Color::hex("#ff0000", 0.6), Color::hex("#0000ff", 1)}};
  BandPicture(Range x, Range y) {
    grid.z = z.data();
    const Axes axes(canvas, Axes::FixedArea{Rect{50, 50, 100, 100}}, x, y, {});
    draw_height_bands(axes, grid, bands);
  }
};

TEST(HeightBandRaster, EachPixelTakesTheBandOfItsHeight) {
  const BandPicture p({0, 10}, {0, 10});
  EXPECT_EQ(p.canvas.pixel_hex(60, 100), "#ff6666");  // red at 0.6 over white
  EXPECT_EQ(p.canvas.pixel_hex(98, 60), "#ff6666");
  EXPECT_EQ(p.canvas.pixel_hex(102, 140), "#0000ff");
  EXPECT_EQ(p.canvas.pixel_hex(149, 50), "#0000ff");
  EXPECT_EQ(p.canvas.pixel_hex(49, 100), "#ffffff");  // outside the plot area
  EXPECT_EQ(p.canvas.pixel_hex(150, 100), "#ffffff");
}

TEST(HeightBandRaster, ViewBeyondTheGridLeavesTheRestWhite) {
  // x from -10 to 30: the grid fills the second quarter of the area.
  const BandPicture p({-10, 30}, {0, 10});
  EXPECT_EQ(p.canvas.pixel_hex(70, 100), "#ffffff");
  EXPECT_EQ(p.canvas.pixel_hex(80, 100), "#ff6666");
  EXPECT_EQ(p.canvas.pixel_hex(95, 100), "#0000ff");
  EXPECT_EQ(p.canvas.pixel_hex(120, 100), "#ffffff");
}

// A height exactly on a level takes the band above it; the highest level
// closes the last band. Levels 0.05 apart near 512 m are no exact multiples
// in doubles: at most of them the height's distance from the lowest level,
// over the step, falls just short of the level's number, and the pixel
// must still take the upper band.
TEST(HeightBandRaster, AHeightExactlyOnALevelTakesTheBandAboveIt) {
  HeightBands bands = height_bands(512.31, 513.02, 26, ColorRamp::spectral_r(), 1);
  const std::vector<double>& lv = bands.levels;
  ASSERT_GE(lv.size(), 10u);
  // One colour of our own per band, each different.
  for (size_t i = 0; i < bands.colors.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x00", static_cast<unsigned>(10 * i), static_cast<unsigned>(250 - 10 * i));
    bands.colors[i] = Color::hex(hex);
  }
  const double step = (lv.back() - lv.front()) / static_cast<double>(lv.size() - 1);
  int slips = 0;
  for (size_t k = 0; k < lv.size(); ++k) {
    SCOPED_TRACE("level " + std::to_string(k) + " at " + std::to_string(lv[k]));
    slips += std::floor((lv[k] - lv.front()) / step) < static_cast<double>(k);
    // A flat grid at the level fills the whole area.
    const std::vector<double> z(4, lv[k]);
    const HeightGrid grid{0, 0, 10, 10, 2, 2, z.data()};
    Canvas canvas(1, 1, 100);
    draw_height_bands(Axes(canvas, Axes::FixedArea{Rect{20, 20, 60, 60}}, {0, 10}, {0, 10}, {}), grid, bands);
    const size_t band = std::min(k, bands.colors.size() - 1);
    EXPECT_EQ(canvas.pixel_hex(50, 50), bands.colors[band].hex_text())
        << "the band below is " << (band ? bands.colors[band - 1].hex_text() : "none");
  }
  EXPECT_GT(slips, 0) << "no level shows the rounding slip";
}

int inked(const Canvas& c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += c.pixel_hex(x, y) != "#ffffff";
  }
  return n;
}

TEST(HeightMapFigure, LayoutHoldsForEveryViewAndEveryPartIsDrawn) {
  std::vector<double> z(6 * 8);
  for (size_t r = 0; r < 6; ++r) {
    for (size_t c = 0; c < 8; ++c) z[r * 8 + c] = 300 + 2.0 * c + 0.5 * r;
  }
  HeightMapFigure fig;
  fig.title_lines = {"PHÓNG TUYẾN TỰ ĐỘNG", "Cuộn chuột để Zoom | Click A -> Click B"};
  fig.bar_label = "Cao độ (m)";
  fig.grid = HeightGrid{0, 0, 2, 2, 6, 8, z.data()};
  fig.bands = height_bands(300, 316.5, 26, ColorRamp::spectral_r(), 0.6);
  fig.overlay.push_back(MapLine{{{7, 0}, {7, 10}}, Color::hex("#ff0000"), 3, {}});
  fig.overlay.push_back(MapMarker{{7, 5}, Color::hex("#ff0000"), 6, 1});

  const Canvas c(15, 12, 50);
  const HeightMapLayout l = lay_out_height_map(c, fig, {0, 14}, {0, 10});
  EXPECT_GT(l.map.x, 0);
  EXPECT_GT(l.map.y, 0);
  EXPECT_LT(l.map.right(), l.bar.x);
  EXPECT_LT(l.bar.right(), c.width());
  EXPECT_LT(l.map.bottom(), c.height());
  EXPECT_EQ(l.bar.y, l.map.y);
  EXPECT_EQ(l.bar.h, l.map.h);

  draw_height_map(c, fig, l, {0, 14}, {0, 10});
  // The lowest band at the bottom of the bar, the highest at its top.
  const int bar_x = static_cast<int>(l.bar.x + l.bar.w / 2);
  const Color lo = fig.bands.colors.front();
  const Color hi = fig.bands.colors.back();
  auto blended = [](const Color& col) {
    return Color{col.r * 0.6 + 0.4, col.g * 0.6 + 0.4, col.b * 0.6 + 0.4, 1}.hex_text();
  };
  const std::string bottom = c.pixel_hex(bar_x, static_cast<int>(l.bar.bottom()) - 3);
  const std::string top = c.pixel_hex(bar_x, static_cast<int>(l.bar.y) + 3);
  auto close_to = [](const std::string& a, const std::string& b) {
    const Color x = Color::hex(a);
    const Color y = Color::hex(b);
    return std::abs(x.r - y.r) < 0.01 && std::abs(x.g - y.g) < 0.01 && std::abs(x.b - y.b) < 0.01;
  };
  EXPECT_TRUE(close_to(bottom, blended(lo))) << bottom;
  EXPECT_TRUE(close_to(top, blended(hi))) << top;
  // Title lines above the map, tick labels below and left of it, labels of
  // the bar beside it.
  EXPECT_GT(inked(c, static_cast<int>(l.map.x), 0, static_cast<int>(l.map.right()), static_cast<int>(l.map.y) - 4), 200);
  EXPECT_GT(inked(c, 0, static_cast<int>(l.map.bottom()) + 4, c.width(), c.height()), 50);
  EXPECT_GT(inked(c, static_cast<int>(l.bar.right()) + 2, 0, c.width(), c.height()), 100);
  // The red line over the bands, halfway across the map (x = 7).
  EXPECT_EQ(c.pixel_hex(static_cast<int>(std::floor(l.map.x + l.map.w / 2)), static_cast<int>(l.map.y + 10)),
            "#ff0000");

  // A zoomed view (x 3..11) draws into the same layout: x = 7 now lies
  // halfway across the map too.
  draw_height_map(c, fig, l, {3, 11}, {2, 6});
  EXPECT_EQ(c.pixel_hex(static_cast<int>(std::floor(l.map.x + l.map.w / 2)), static_cast<int>(l.map.y + 10)),
            "#ff0000");
  EXPECT_NE(c.pixel_hex(static_cast<int>(l.map.x + l.map.w / 4), static_cast<int>(l.map.y + 10)), "#ff0000");
}

TEST(HeightMapFigure, TooSmallACanvasIsRefused) {
  HeightMapFigure fig;
  fig.title_lines = {"A", "B"};
  const Canvas c(0.5, 0.4, 50);
  EXPECT_THROW(lay_out_height_map(c, fig, {0, 1}, {0, 1}), PlotError);
}

}  // namespace
}  // namespace rc::plot
