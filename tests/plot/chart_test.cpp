// The canvas, the axes and the line chart, read back through GDAL.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "plot/axes.h"
#include "plot/canvas.h"
#include "plot/line_chart.h"
#include "support/test_support.h"

namespace rc::plot {
namespace {

namespace fs = std::filesystem;

TEST(Color, ReadsHexAndRefusesAnythingElse) {
  const Color c = Color::hex("#D32f2f", 0.2);
  EXPECT_DOUBLE_EQ(c.r, 211 / 255.0);
  EXPECT_DOUBLE_EQ(c.g, 47 / 255.0);
  EXPECT_DOUBLE_EQ(c.b, 47 / 255.0);
  EXPECT_DOUBLE_EQ(c.a, 0.2);
  EXPECT_EQ(c.hex_text(), "#d32f2f");
  for (const char* bad : {"d32f2f", "#d32f2", "#d32f2f0", "#gg0000", "", "# 32f2f"}) {
    EXPECT_THROW(Color::hex(bad), PlotError) << bad;
  }
}

TEST(Canvas, SizeFromInchesAndDpiStartsWhite) {
  const Canvas c(12, 6, 150);
  EXPECT_EQ(c.width(), 1800);
  EXPECT_EQ(c.height(), 900);
  EXPECT_DOUBLE_EQ(c.pt(72), 150);
  EXPECT_EQ(c.pixel_hex(0, 0), "#ffffff");
  EXPECT_EQ(c.pixel_hex(1799, 899), "#ffffff");
  EXPECT_THROW(c.pixel_hex(1800, 0), PlotError);
  EXPECT_THROW(c.pixel_hex(0, -1), PlotError);
}

TEST(Canvas, RefusesSizesItCannotMake) {
  EXPECT_THROW(Canvas(0, 6, 150), PlotError);
  EXPECT_THROW(Canvas(12, -1, 150), PlotError);
  EXPECT_THROW(Canvas(12, 6, std::nan("")), PlotError);
  EXPECT_THROW(Canvas(1000, 1000, 150), PlotError);  // 22 500 million pixels
  EXPECT_NO_THROW(Canvas(0.01, 0.01, 100));          // one pixel
}

// Counts pixels of a region that are not white.
int inked(const Canvas& c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += c.pixel_hex(x, y) != "#ffffff";
  }
  return n;
}

TEST(Canvas, TextIsMeasuredAndDrawnWhereItsAnchorSays) {
  Canvas c(4, 2, 100);
  const TextSize small = c.measure("Cao độ (m)", 10);
  const TextSize big = c.measure("Cao độ (m)", 20);
  EXPECT_GT(small.w, 20);
  EXPECT_NEAR(big.w, 2 * small.w, 0.1 * small.w);
  // Stacked Vietnamese marks reach above a plain capital.
  EXPECT_GT(c.measure("Ắ", 10).h, c.measure("A", 10).h);
  const FontMetrics m = c.font_metrics(10);
  EXPECT_GT(m.ascent, 0);
  EXPECT_GT(m.descent, 0);

  // Right/Top anchored at (200, 100): the ink lies left of and below it.
  c.draw_text("Trắc dọc", 10, 200, 100, HAlign::Right, VAlign::Top);
  EXPECT_GT(inked(c, 200 - static_cast<int>(small.w), 100, 200, 100 + 14), 30);
  EXPECT_EQ(inked(c, 201, 0, 400, 200), 0);
  EXPECT_EQ(inked(c, 0, 0, 400, 99), 0);
  // Turned by 90 degrees the text stands upright: taller than wide.
  Canvas v(4, 2, 100);
  v.draw_text("Cao độ (m)", 10, 100, 100, HAlign::Center, VAlign::Center, kBlack, 90);
  int top = 200, bottom = 0, left = 400, right = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (v.pixel_hex(x, y) == "#ffffff") continue;
      top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_GT(bottom - top, 2 * (right - left));
  EXPECT_NEAR((top + bottom) / 2.0, 100, 2);
  EXPECT_NEAR((left + right) / 2.0, 100, 2);
}

TEST(Canvas, SavedPngReadsBackThroughGdal) {
  test::ScratchDir dir;
  Canvas c(2, 1, 100);
  cairo_rectangle(c.cairo(), 10, 20, 30, 40);
  c.set_color(Color::hex("#d32f2f"));
  cairo_fill(c.cairo());
  const fs::path png = dir / "hình.png";
  c.save_png(png);
  std::string err;
  const test::RasterImage img = test::read_image_with_gdal(png, &err);
  ASSERT_EQ(img.width, 200) << err;
  EXPECT_EQ(img.height, 100);
  EXPECT_EQ(img.bands, 3);
  EXPECT_EQ(img.hex(10, 20), "#d32f2f");
  EXPECT_EQ(img.hex(39, 59), "#d32f2f");
  EXPECT_EQ(img.hex(40, 20), "#ffffff");
  EXPECT_EQ(img.hex(9, 20), "#ffffff");
  EXPECT_EQ(c.png_bytes().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(Canvas, FailedSaveThrowsAndLeavesNothing) {
  test::ScratchDir dir;
  const Canvas c(1, 1, 50);
  EXPECT_THROW(c.save_png(dir / "không có" / "a.png"), PlotError);
  // The name is taken by a folder that holds a file: the rename fails, the
  // folder keeps what it held and no half file stays beside it.
  const fs::path taken = dir / "_PROFILE_x.png";
  fs::create_directory(taken);
  { std::ofstream(taken / "giữ.txt") << "x"; }
  EXPECT_THROW(c.save_png(taken), PlotError);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"_PROFILE_x.png"}));
  EXPECT_TRUE(fs::exists(taken / "giữ.txt"));
}

TEST(Axes, LayoutKeepsEveryTextInsideTheGivenRectangle) {
  Canvas c(12, 6, 150);
  const Rect outer{16, 16, 1768, 868};
  const Axes ax(c, outer, {-3.2, 5012.7}, {97.3, 131.9}, {"Tiêu đề Ấp", "Khoảng cách", "Cao độ"});
  const Rect& a = ax.area();
  EXPECT_GT(a.x, outer.x + 40);         // y tick labels and the y label
  EXPECT_GT(a.y, outer.y + c.pt(12));   // the title
  EXPECT_LT(a.bottom(), outer.bottom() - 40);
  EXPECT_LE(a.right(), outer.right());
  EXPECT_GT(a.w, 1500);
  EXPECT_DOUBLE_EQ(ax.px(-3.2), a.x);
  EXPECT_DOUBLE_EQ(ax.px(5012.7), a.right());
  EXPECT_DOUBLE_EQ(ax.py(97.3), a.bottom());
  EXPECT_DOUBLE_EQ(ax.py(131.9), a.y);
  EXPECT_EQ(ax.x_ticks().labels().back(), "5000");
  EXPECT_EQ(ax.y_ticks().major.size(), 7u);

  ax.draw_decorations();
  // Nothing drawn in the margin outside the rectangle.
  EXPECT_EQ(inked(c, 0, 0, 1800, 16), 0);
  EXPECT_EQ(inked(c, 0, 884, 1800, 900), 0);
  EXPECT_EQ(inked(c, 0, 0, 16, 900), 0);
  EXPECT_EQ(inked(c, 1784, 0, 1800, 900), 0);
  // The frame is drawn in black along the area's edges.
  const auto dark = [](const std::string& hex) {
    for (int i = 0; i < 3; ++i) {
      if (std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) >= 0x40) return false;
    }
    return true;
  };
  EXPECT_TRUE(dark(c.pixel_hex(static_cast<int>(a.x + a.w / 2), static_cast<int>(std::lround(a.y)))));
  EXPECT_TRUE(dark(c.pixel_hex(static_cast<int>(std::lround(a.x)), static_cast<int>(a.y + a.h / 2))));
  EXPECT_TRUE(dark(c.pixel_hex(static_cast<int>(std::lround(a.right())), static_cast<int>(a.y + a.h / 2))));
}

TEST(Axes, FewerTicksOnAShortAxisAndAnErrorWhenNothingFits) {
  const Canvas c(3, 2, 100);
  const Axes ax(c, c.bounds(), {0, 1000}, {0, 1000}, {});
  EXPECT_LE(ax.x_ticks().major.size(), 7u);
  EXPECT_THROW(Axes(c, {0, 0, 40, 30}, {0, 1000}, {0, 1000}, {"Tiêu đề", "x", "y"}), PlotError);
  EXPECT_THROW(Axes(c, c.bounds(), {1, 1}, {0, 1}, {}), PlotError);
}

TEST(Axes, GridLinesAreDashedAtTheTicks) {
  Canvas c(6, 4, 100);
  const Axes ax(c, c.bounds(), {0, 10}, {0, 10}, {});
  GridStyle g;
  g.color = kBlack;
  g.minor = true;
  ax.draw_grid(g);
  // Along a major grid line some pixels are ink and some are gaps.
  ASSERT_GE(ax.x_ticks().major.size(), 2u);
  ASSERT_FALSE(ax.x_ticks().minor.empty());
  const int x = static_cast<int>(std::lround(ax.px(ax.x_ticks().major[1])));
  int ink = 0, gaps = 0;
  for (int y = static_cast<int>(ax.area().y) + 2; y < static_cast<int>(ax.area().bottom()) - 2; ++y) {
    (c.pixel_hex(x, y) == "#ffffff" ? gaps : ink)++;
  }
  EXPECT_GT(ink, gaps);
  EXPECT_GT(gaps, 10);
  // Minor lines too: between two major lines.
  const int xm = static_cast<int>(std::lround(ax.px(ax.x_ticks().minor[0])));
  EXPECT_GT(inked(c, xm - 1, static_cast<int>(ax.area().y), xm + 2, static_cast<int>(ax.area().bottom())), 20);
}

// #ef5350 at opacity 0.2 over white, give or take the rounding of one step.
bool is_fill(const std::string& hex) {
  if (hex.size() != 7) return false;
  const int expected[3] = {0xef, 0x53, 0x50};
  for (int i = 0; i < 3; ++i) {
    const double want = 255 - 0.2 * (255 - expected[i]);
    if (std::abs(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) - want) > 1.0) return false;
  }
  return true;
}

// A chart like the ones the program saves: a line with markers over a
// filled area, grid on both tick kinds.
LineChart sample_chart() {
  LineChart chart;
  chart.width_in = 12;
  chart.height_in = 6;
  chart.dpi = 150;
  chart.texts = {"Trắc dọc tuyến: Đường lên đồi", "Khoảng cách tích lũy (m)", "Cao độ (m)"};
  chart.style.title_pt = 14;
  chart.grid = true;
  chart.grid_style.minor = true;
  LineSeries s;
  for (int i = 0; i <= 100; ++i) {
    s.x.push_back(i * 2.0);
    s.y.push_back(100 + 10 * std::sin(i / 10.0));
  }
  s.color = Color::hex("#d32f2f");
  s.marker_pt = 3;
  AreaFill a{s.x, s.y, 88.0, Color::hex("#ef5350", 0.2)};
  chart.areas.push_back(a);
  chart.series.push_back(s);
  return chart;
}

TEST(LineChart, LineMarkersFillAndRangesReadBackThroughGdal) {
  const LineChart chart = sample_chart();
  const ChartPicture pic = draw_line_chart(chart);
  // Ranges: data plus 5 % (the fill's base is data).
  EXPECT_NEAR(pic.x.lo, -10, 1e-9);
  EXPECT_NEAR(pic.x.hi, 210, 1e-9);
  EXPECT_LT(pic.y.lo, 88);
  const fs::path png = test::kept_picture("chart_sample.png");
  pic.canvas.save_png(png);
  std::string err;
  const test::RasterImage img = test::read_image_with_gdal(png, &err);
  ASSERT_EQ(img.width, 1800) << err;
  ASSERT_EQ(img.height, 900);

  // Every data point lies on the line's colour.
  for (size_t i = 0; i < chart.series[0].x.size(); i += 7) {
    const int x = static_cast<int>(std::lround(pic.px(chart.series[0].x[i])));
    const int y = static_cast<int>(std::lround(pic.py(chart.series[0].y[i])));
    EXPECT_EQ(img.hex(x, y), "#d32f2f") << i;
  }
  // Below the line down to the base: mostly the fill, #ef5350 at 0.2 over
  // white (grid lines cross it here and there); above the line: white.
  const int x = static_cast<int>(std::lround(pic.px(101)));
  const int line_y = static_cast<int>(std::lround(pic.py(100 + 10 * std::sin(5.05))));
  int filled = 0, total = 0;
  for (int y = line_y + 8; y < static_cast<int>(pic.py(88)) - 1; ++y, ++total) filled += is_fill(img.hex(x, y));
  EXPECT_GT(filled, total * 8 / 10) << "fill colour missing below the line";
  EXPECT_EQ(img.hex(x, static_cast<int>(pic.py(88)) + 6), "#ffffff");
  EXPECT_FALSE(is_fill(img.hex(x, static_cast<int>(pic.area.y) + 3)));
}

TEST(LineChart, BreaksAtMissingValuesAndRefusesMismatchedData) {
  LineChart chart;
  LineSeries s;
  s.x = {0, 1, 2, 3, 4};
  s.y = {0, 1, std::nan(""), 3, 4};
  chart.series.push_back(s);
  const ChartPicture pic = draw_line_chart(chart);
  // The gap between 1 and 3 is not drawn: its middle stays white.
  EXPECT_EQ(pic.canvas.pixel_hex(static_cast<int>(pic.px(2)), static_cast<int>(pic.py(2))), "#ffffff");
  EXPECT_NE(pic.canvas.pixel_hex(static_cast<int>(std::lround(pic.px(3.5))), static_cast<int>(std::lround(pic.py(3.5)))),
            "#ffffff");

  chart.series[0].y.pop_back();
  EXPECT_THROW(draw_line_chart(chart), PlotError);
  LineChart area_only;
  area_only.areas.push_back({{0, 1}, {1}, 0, kBlack});
  EXPECT_THROW(draw_line_chart(area_only), PlotError);
}

TEST(LineChart, AllPointsOnOneSpotStillDraw) {
  LineChart chart;
  chart.series.push_back({{5, 5}, {7, 7}, Color::hex("#d32f2f"), 1.5, 3, ""});
  const ChartPicture pic = draw_line_chart(chart);
  EXPECT_EQ(pic.canvas.pixel_hex(static_cast<int>(std::lround(pic.px(5))), static_cast<int>(std::lround(pic.py(7)))),
            "#d32f2f");
}

}  // namespace
}  // namespace rc::plot
