/*
 * Checks how wheel, click and key input over a drawn map becomes an ordered list of route points
 * in map coordinates. The zoom arithmetic is tested alone first, then through the model, which
 * converts pixels to map points through its current view, so a wheel step changes what later
 * clicks mean. The remaining tests cover the text form of the points and the scene from which the
 * first view and the figure are made. Each test builds its own models and scenes, so no state
 * passes from one test to another.
 */
#include "routing/route_picker.h"

#include <gtest/gtest.h>

#include <variant>

#include "route_fixture.h"

namespace rc::routing {
namespace {

// Map 200 x 100 pixels at (50, 20); view x 100..300, y 0..100: one pixel is
// one metre across and one metre up.
PickerModel model() { return PickerModel({100, 300, 0, 100}, plot::Rect{50, 20, 200, 100}); }

// Each limit moves to cursor + (limit - cursor) * scale. With the cursor at x = 150 and scale 1.2,
// left is 150 - 50 * 1.2 = 90 and right is 150 + 150 * 1.2 = 330; dividing by 1.2 instead gives
// 108.33 and 275. Zooming back out about the same point restores the view only up to rounding,
// hence the tolerances.
TEST(ZoomAbout, WorkedExampleAndItsInverse) {
  const ViewLimits v{100, 300, 0, 100};
  const ViewLimits out = zoom_about(v, {150, 50}, kZoomBaseScale);
  EXPECT_EQ(out.left, 90.0);
  EXPECT_EQ(out.right, 330.0);
  const ViewLimits in = zoom_about(v, {150, 50}, 1.0 / kZoomBaseScale);
  EXPECT_EQ(in.left, 108.33333333333333);
  EXPECT_EQ(in.right, 275.0);
  const ViewLimits back = zoom_about(in, {150, 50}, kZoomBaseScale);
  EXPECT_NEAR(back.left, 100.0, 1e-12);
  EXPECT_NEAR(back.right, 300.0, 1e-12);
  EXPECT_NEAR(back.bottom, 0.0, 1e-12);
  EXPECT_NEAR(back.top, 100.0, 1e-12);
}

TEST(ZoomAbout, CursorKeepsItsPlaceAndEdgesHold) {
  const ViewLimits v{100, 300, -20, 80};
  const geo::XY at{170, 5};
  const ViewLimits z = zoom_about(v, at, 1.0 / kZoomBaseScale);
  // The cursor sits at 70 / 200 = 0.35 of the width, and at 25 / 100 = 0.25 of the height on the
  // next line; both fractions must survive the zoom, or the map would slide under the pointer.
  EXPECT_NEAR((at.x - z.left) / (z.right - z.left), (at.x - v.left) / (v.right - v.left), 1e-15);
  EXPECT_NEAR((at.y - z.bottom) / (z.top - z.bottom), (at.y - v.bottom) / (v.top - v.bottom), 1e-15);
  EXPECT_NEAR((z.right - z.left) / (v.right - v.left), 1 / 1.2, 1e-15);
  EXPECT_NEAR((z.top - z.bottom) / (v.top - v.bottom), 1 / 1.2, 1e-15);

  // On the left edge the left limit stays; on the top edge the top.
  const ViewLimits e = zoom_about(v, {100, 80}, kZoomBaseScale);
  EXPECT_EQ(e.left, 100.0);
  EXPECT_EQ(e.top, 80.0);
  // The whole growth goes to the far side: 100 + 200 * 1.2 = 340, and downwards 80 - 100 * 1.2 =
  // -40.
  EXPECT_NEAR(e.right, 340.0, 1e-12);
  EXPECT_NEAR(e.bottom, -40.0, 1e-12);

  // A reversed axis stays reversed.
  const ViewLimits r = zoom_about({300, 100, 0, 100}, {250, 50}, kZoomBaseScale);
  EXPECT_GT(r.left, r.right);
  // The same formula with signed distances: 250 + 50 * 1.2 = 310 and 250 - 150 * 1.2 = 70, so left
  // stays the larger limit.
  EXPECT_NEAR(r.left, 310.0, 1e-12);
  EXPECT_NEAR(r.right, 70.0, 1e-12);

  // A view of no width keeps that axis.
  const ViewLimits flat = zoom_about({5, 5, 0, 10}, {5, 5}, kZoomBaseScale);
  EXPECT_EQ(flat.left, 5.0);
  EXPECT_EQ(flat.right, 5.0);
}

// wheel() returns whether the view changed. Pixels outside the map rectangle (x 50 to 250, y 20 to
// 120) and a wheel event without direction must return false.
TEST(PickerModel, WheelZoomsAboutTheCursorOverTheMapOnly) {
  PickerModel m = model();
  // Pixel (100, 70): x = 150, y = 50.
  EXPECT_TRUE(m.wheel(Wheel::down, 100, 70));
  EXPECT_EQ(m.view().left, 90.0);
  EXPECT_EQ(m.view().right, 330.0);
  m = model();
  EXPECT_TRUE(m.wheel(Wheel::up, 100, 70));
  EXPECT_EQ(m.view().left, 108.33333333333333);
  EXPECT_EQ(m.view().right, 275.0);

  // Starts again from the first view, so that the comparison after the refused events shows that
  // none of them moved it.
  m = model();
  EXPECT_FALSE(m.wheel(Wheel::none, 100, 70));
  EXPECT_FALSE(m.wheel(Wheel::up, 40, 70));    // left margin
  EXPECT_FALSE(m.wheel(Wheel::up, 260, 70));   // where the colour bar is
  EXPECT_FALSE(m.wheel(Wheel::down, 100, 10));  // over the title
  EXPECT_EQ(m.view(), (ViewLimits{100, 300, 0, 100}));

  // Pixel (150, 70) is the middle of the map; three steps in divide both spans by 1.2 three times.
  for (int i = 0; i < 3; ++i) m.wheel(Wheel::up, 150, 70);
  EXPECT_NEAR(m.view().right - m.view().left, 200 / (1.2 * 1.2 * 1.2), 1e-9);
  EXPECT_NEAR(m.view().top - m.view().bottom, 100 / (1.2 * 1.2 * 1.2), 1e-9);
}

// Hundreds of steps in about one point, far past what doubles can carry:
// the view never gets stuck there. Every step taken scales both spans by the
// same factor, and as many steps out as were taken in bring the first view
// back.
TEST(PickerModel, DeepZoomStaysReversible) {
  const ViewLimits first{-0.83, 209.17, 0.0, 168.0};
  PickerModel m(first, plot::Rect{50, 20, 800, 600});
  int taken = 0;
  // Adds 1 for each step that wheel() reports as taken. 300 steps would shrink the 210 m width by
  // 1.2^300, far below the spacing of doubles near x = 73.5, so some must be refused; a refused
  // step must not count, because the way back relies on the number taken.
  for (int i = 0; i < 300; ++i) taken += m.wheel(Wheel::up, 333.3, 257.7);
  EXPECT_GT(taken, 100);
  EXPECT_LT(taken, 300);
  const ViewLimits deep = m.view();
  ASSERT_GT(deep.right, deep.left);
  ASSERT_GT(deep.top, deep.bottom);

  ASSERT_TRUE(m.wheel(Wheel::down, 333.3, 257.7));
  // The tolerance is wide because the limits of so narrow a view are rounded doubles, and that
  // rounding is large relative to their difference.
  EXPECT_NEAR((m.view().right - m.view().left) / (deep.right - deep.left), 1.2, 1e-5);
  EXPECT_NEAR((m.view().top - m.view().bottom) / (deep.top - deep.bottom), 1.2, 1e-5);
  // Starts at 1 because the step out above already undid one of the steps taken.
  for (int i = 1; i < taken; ++i) EXPECT_TRUE(m.wheel(Wheel::down, 333.3, 257.7));
  // Each step out also enlarges the rounding error left from the deepest view by 1.2, so the first
  // view returns within a millimetre, not exactly.
  EXPECT_NEAR(m.view().left, first.left, 1e-3);
  EXPECT_NEAR(m.view().right, first.right, 1e-3);
  EXPECT_NEAR(m.view().bottom, first.bottom, 1e-3);
  EXPECT_NEAR(m.view().top, first.top, 1e-3);
}

TEST(PickerModel, PixelsAndMapPointsAgree) {
  PickerModel m = model();
  // Zooms off centre first, so that the round trip runs at a scale other than one pixel per metre.
  m.wheel(Wheel::up, 123, 45);
  // The first two pixels are opposite corners of the map: the edges themselves count as inside.
  for (const geo::XY px : {geo::XY{50, 20}, geo::XY{250, 120}, geo::XY{77.5, 98.25}}) {
    const auto at = m.to_map(px.x, px.y);
    ASSERT_TRUE(at);
    const geo::XY back = m.to_pixel(*at);
    EXPECT_NEAR(back.x, px.x, 1e-9);
    EXPECT_NEAR(back.y, px.y, 1e-9);
  }
  // Pixel y grows downwards and map y upwards, so the largest pixel y gives the lowest map y.
  EXPECT_EQ(*model().to_map(50, 120), (geo::XY{100, 0}));  // bottom left corner
  EXPECT_FALSE(model().to_map(49.9, 70));
  EXPECT_FALSE(model().to_map(100, 120.1));
}

// One sequence of input events with the map points and the ended state it must leave.
struct InputCase {
  const char* name;
  std::vector<std::string> events;  // "L x y", "R", "M x y", a key name, "close"
  std::vector<geo::XY> points;
  bool ended;
};

// The expected points follow from the unzoomed view: pixel (60, 30) is 10 right of and 10 below
// the map's top left corner, so x = 100 + 10 = 110 and y = 100 - 10 = 90.
TEST(PickerModel, ClicksKeysAndEnds) {
  const std::vector<InputCase> cases = {
      {"no click, right click", {"R"}, {}, true},
      {"no click, Escape", {"Escape"}, {}, true},
      {"no click, Enter", {"Return"}, {}, true},
      {"one click then right click", {"L 60 30", "R"}, {{110, 90}}, true},
      {"clicks come back in order, twice the same spot",
       {"L 60 30", "L 250 120", "L 60 30", "KP_Enter"},
       {{110, 90}, {300, 0}, {110, 90}},
       true},
      {"three clicks, Backspace, right click", {"L 60 30", "L 70 30", "L 80 30", "BackSpace", "R"},
       {{110, 90}, {120, 90}},
       true},
      {"Delete removes too", {"L 60 30", "L 70 30", "Delete", "R"}, {{110, 90}}, true},
      {"Backspace with no point", {"BackSpace", "Delete", "L 60 30", "R"}, {{110, 90}}, true},
      {"right click removes nothing", {"L 60 30", "L 70 30", "R"}, {{110, 90}, {120, 90}}, true},
      {"clicks off the map add nothing", {"L 10 30", "L 260 70", "L 100 5", "R"}, {}, true},
      {"other keys do nothing", {"L 60 30", "a", "space", "Tab"}, {{110, 90}}, false},
      {"nothing after the end", {"L 60 30", "Escape", "L 70 30", "BackSpace"}, {{110, 90}}, true},
      {"closing the window keeps the points", {"L 60 30", "L 70 30", "close"}, {{110, 90}, {120, 90}}, true},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    PickerModel m = model();
    for (const std::string& e : c.events) {
      double x = 0, y = 0;
      // sscanf returns 2 only when the letter L and both numbers were read, so key names fall
      // through to the later branches.
      if (std::sscanf(e.c_str(), "L %lf %lf", &x, &y) == 2) {
        m.left_click(x, y);
      } else if (e == "R") {
        m.right_click();
      } else if (e == "close") {
        m.close();
      } else {
        m.key(e);
      }
    }
    EXPECT_EQ(m.points(), c.points);
    EXPECT_EQ(m.ended(), c.ended);
  }
}

TEST(PickerModel, ClickAfterZoomIsInTheZoomedView) {
  PickerModel m = model();
  // Zooming about the cursor leaves (150, 50) under pixel (100, 70), so the click there must still
  // give that point, up to rounding.
  m.wheel(Wheel::up, 100, 70);  // about (150, 50)
  m.left_click(100, 70);
  ASSERT_EQ(m.points().size(), 1u);
  EXPECT_NEAR(m.points()[0].x, 150, 1e-12);
  EXPECT_NEAR(m.points()[0].y, 50, 1e-12);
}

// A text and its expected reading: nullopt means the text is refused, while an empty list is a
// valid answer for blank text.
struct PointsText {
  const char* text;
  std::optional<std::vector<geo::XY>> points;
};

TEST(RoutePointsText, ReadsClicksInOrderAndRefusesOtherForms) {
  using P = std::vector<geo::XY>;
  // Spaces around numbers and exponents are accepted; a trailing separator, a wrong count of
  // coordinates and non-finite numbers refuse the whole text, not just one point.
  const std::vector<PointsText> cases = {
      {"30,30;110,120;190,40", P{{30, 30}, {110, 120}, {190, 40}}},
      {" 1.5 , -2 ;3e1,4 ", P{{1.5, -2}, {30, 4}}},
      {"0,5;1,2", P{{0, 5}, {1, 2}}},
      {"7,7;7,7", P{{7, 7}, {7, 7}}},
      {"", P{}},
      {"   ", P{}},
      {"1,2;", std::nullopt},
      {"1;2", std::nullopt},
      {"1,2,3", std::nullopt},
      {"a,b", std::nullopt},
      {"nan,1", std::nullopt},
      {"1,inf", std::nullopt},
      {"<cancel>", std::nullopt},
  };
  for (const PointsText& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_route_points(c.text), c.points);
  }
  const P pts{{30, 30}, {1.5, -2}};
  EXPECT_EQ(format_route_points(pts), "30.0,30.0;1.5,-2.0");
  // What the formatter writes must read back as the same points.
  EXPECT_EQ(parse_route_points(format_route_points(pts)), std::optional<P>(pts));
  EXPECT_EQ(format_route_points({}), "");
}

// The scene keeps a pointer to the grid, so the caller's grid must outlive it.
PickerScene scene(const numeric::TerrainGrid& g) {
  PickerScene s;
  s.grid = &g;
  s.working_ring = {{0, 0}, {18, 0}, {18, 18}, {0, 18}, {0, 0}};
  // 10 x 10 = 100 m²: no label; 10 x 10.05 = 100.5 m²: labelled.
  s.plan = {{"Lô 100", {geo::GeomKind::Polygon, {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}}}},
            {"Lô Đồi", {geo::GeomKind::Polygon, {{2, 2}, {12, 2}, {12, 12.05}, {2, 12.05}, {2, 2}}}},
            {"Suối", {geo::GeomKind::LineString, {{-30, 5}, {5, 5}}}},
            {"Mốc", {geo::GeomKind::Point, {{40, 60}}}}};
  return s;
}

TEST(PickerScene, FirstViewTakesInEverythingDrawn) {
  const auto g = fixture::grid(10, 10, fixture::level);
  const ViewLimits v = first_view(scene(g));
  // The stream's start sets the left limit at -30 and the lone point sets right 40 and top 60; the
  // bottom 0 comes from the terrain and the working ring.
  EXPECT_EQ(v, (ViewLimits{-30, 40, 0, 60}));
  PickerScene only_grid;
  only_grid.grid = &g;
  // Ten nodes 2 m apart span 0 to 18 on both axes.
  EXPECT_EQ(first_view(only_grid), (ViewLimits{0, 18, 0, 18}));
}

TEST(PickerScene, FigureDrawsThePlanThenTheWorkingParcel) {
  const auto g = fixture::grid(10, 10, [](double x, double y) { return 100 + x + 0.5 * y; });
  const plot::HeightMapFigure fig = picker_figure(scene(g));
  EXPECT_EQ(fig.title_lines, (std::vector<std::string>{"PHÓNG TUYẾN TỰ ĐỘNG", "Cuộn chuột để Zoom | Click A -> Click B"}));
  EXPECT_EQ(fig.bar_label, "Cao độ (m)");
  EXPECT_LE(fig.bands.levels.size(), 26u);
  EXPECT_LE(fig.bands.levels.front(), 100.0);
  // The plane is highest at the corner (18, 18): 100 + 18 + 0.5 * 18 = 127. The levels must reach
  // from the lowest height to this one.
  EXPECT_GE(fig.bands.levels.back(), 100 + 18 + 9);
  EXPECT_EQ(fig.bands.colors.front().a, 0.6);

  // Outline of "Lô 100" (no label), outline and label of "Lô Đồi", the
  // stream, the point, and the red working parcel last.
  ASSERT_EQ(fig.overlay.size(), 6u);
  // std::get throws if the overlay item is of another kind, so these reads check the drawing order
  // as well as the style.
  const auto& parcel = std::get<plot::MapLine>(fig.overlay[0]);
  EXPECT_EQ(parcel.color.hex_text(), "#333333");
  EXPECT_EQ(parcel.color.a, 0.4);
  EXPECT_EQ(parcel.width_pt, 0.5);
  EXPECT_FALSE(parcel.dash_pt.empty());
  const auto& label = std::get<plot::MapLabel>(fig.overlay[2]);
  EXPECT_EQ(label.text, "Lô Đồi");
  // The label stands at the middle of its parcel: (2 + 12) / 2 = 7 and (2 + 12.05) / 2 = 7.025.
  EXPECT_NEAR(label.at.x, 7, 1e-9);
  EXPECT_NEAR(label.at.y, 7.025, 1e-9);
  EXPECT_EQ(label.color.hex_text(), "#0000ff");
  EXPECT_EQ(std::get<plot::MapLine>(fig.overlay[3]).color.hex_text(), "#34495e");
  EXPECT_EQ(std::get<plot::MapMarker>(fig.overlay[4]).color.hex_text(), "#ff0000");
  const auto& working = std::get<plot::MapLine>(fig.overlay[5]);
  EXPECT_EQ(working.color.hex_text(), "#ff0000");
  EXPECT_EQ(working.width_pt, 2.0);
  // Four corners plus the repeated first one, which closes the outline.
  EXPECT_EQ(working.points.size(), 5u);
}

}  // namespace
}  // namespace rc::routing
