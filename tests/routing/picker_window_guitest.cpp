// The route picker's real window under Xvfb: what it shows, and the clicks,
// keys and wheel steps made on it with `event generate`.
#include "routing/picker_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "route_fixture.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace rc::routing {
namespace {

using namespace std::chrono_literals;

// Hills on a 2 m grid of 60 x 80 nodes, a named parcel inside, a stream and
// a survey point.
struct Fixture {
  numeric::TerrainGrid grid = fixture::grid(60, 80, [](double x, double y) {
    return 250 + 9 * std::sin(x / 25.0) * std::cos(y / 30.0) + 0.08 * y;
  });
  PickerScene scene() const {
    PickerScene s;
    s.grid = &grid;
    s.working_ring = {{10, 10}, {148, 10}, {148, 108}, {10, 108}, {10, 10}};
    s.plan = {{"Lô Đồi Chè Ấp Mới", {geo::GeomKind::Polygon, {{20, 20}, {90, 25}, {85, 90}, {25, 80}, {20, 20}}}},
              {"Suối", {geo::GeomKind::LineString, {{100, -10}, {120, 60}, {150, 110}}}},
              {"Mốc", {geo::GeomKind::Point, {{130, 20}}}}};
    return s;
  }
};

class PickerWindowTest : public ::testing::Test {
 public:
  gui::Interp tk;
  test::GuiWatchdog watchdog{tk, 30s, 60s};
  Fixture fx;

  // Opens the picker and waits until it is on screen, so that pointer events
  // reach it.
  std::unique_ptr<PickerWindow> open() {
    auto w = std::make_unique<PickerWindow>(tk, ".", fx.scene());
    EXPECT_TRUE(test::pump_until(tk, [&] { return tk.call("winfo", "viewable", w->canvas()).to_bool(); }));
    return w;
  }

  // Generates a pointer event over the canvas at the pixel of map point p.
  static std::pair<int, int> pixel(const PickerWindow& w, geo::XY p) {
    const geo::XY px = w.model().to_pixel(p);
    return {static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y))};
  }
  void at(const PickerWindow& w, const char* event, std::pair<int, int> px) {
    tk.call("event", "generate", w.canvas(), "<Motion>", "-x", px.first, "-y", px.second);
    tk.call("event", "generate", w.canvas(), event, "-x", px.first, "-y", px.second);
  }
  // A step that presses a key on the picker. Tk hands key events only to an
  // application that holds the keyboard focus, and other test programs on
  // the same screen take it now and then: the step asks for the focus and
  // waits for it before it presses the key.
  std::function<bool()> key(const PickerWindow& w, const char* keysym) {
    return [this, &w, keysym] {
      if (tk.call("focus").str().empty()) {
        tk.call("focus", "-force", w.toplevel());
        return false;
      }
      tk.call("event", "generate", w.toplevel(), "<KeyPress>", "-keysym", keysym);
      return true;
    };
  }
  // The size of one pixel of the map in metres, across and up.
  static double metres_per_pixel(const PickerWindow& w) {
    const ViewLimits& v = w.model().view();
    return std::max((v.right - v.left) / w.model().map().w, (v.top - v.bottom) / w.model().map().h);
  }
};

// The picture on screen is the figure: bands, colour bar, parcels and the
// two-line title (the screenshot is kept for a person to look at).
TEST_F(PickerWindowTest, OpensOnTheHeightMapWithBarParcelsAndTitle) {
  const auto win = open();
  PickerWindow& w = *win;
  tk.call("update");
  const plot::Rect map = w.model().map();
  const std::string photo = tk.call(w.canvas(), "itemcget", 1, "-image").str();
  auto photo_color = [&](int x, int y) {
    const auto rgb = tk.call(photo, "get", x, y).to_list();
    if (rgb.size() != 3) return "(" + std::to_string(rgb.size()) + " colour values)";
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(rgb[0].to_int()), int(rgb[1].to_int()), int(rgb[2].to_int()));
    return std::string(buf);
  };
  // The map's middle is banded (no white), the working parcel's edge is red.
  const int mx = static_cast<int>(map.x + map.w / 2);
  const int my = static_cast<int>(map.y + map.h / 2);
  EXPECT_NE(photo_color(mx, my), "#ffffff");
  const auto edge = pixel(w, {148, 59});
  const auto red = tk.call(photo, "get", edge.first, edge.second).to_list();
  ASSERT_EQ(red.size(), 3u);
  EXPECT_GT(red[0].to_int(), 200);
  EXPECT_LT(red[1].to_int(), 90);
  EXPECT_LT(red[2].to_int(), 90);
  // Other test programs share the screen, some with windows kept on top:
  // the picture is taken with the picker kept on top too.
  tk.call("wm", "attributes", w.toplevel(), "-topmost", 1);
  test::expect_window_pixels(tk, w.toplevel(), test::kept_picture("route_picker.png"), [&] {
    const int rx = static_cast<int>(tk.call("winfo", "rootx", w.canvas()).to_int());
    const int ry = static_cast<int>(tk.call("winfo", "rooty", w.canvas()).to_int());
    test::PixelExpectations e;
    for (auto [x, y] : {std::pair{mx, my}, edge, std::pair{static_cast<int>(map.x) + 20, static_cast<int>(map.y) + 20}}) {
      e.push_back({{rx + x, ry + y}, photo_color(x, y)});
    }
    return e;
  });
  EXPECT_EQ(w.redraws(), 1);
}

TEST_F(PickerWindowTest, ClicksComeBackInOrderAfterBackspaceAndRightClick) {
  const auto win = open();
  PickerWindow& w = *win;
  const std::vector<geo::XY> targets{{30, 30}, {80, 60}, {140, 100}, {60, 100}};
  std::vector<geo::XY> got;
  test::Steps steps(tk, {
      [&] {
        for (const geo::XY& t : targets) at(w, "<ButtonPress-1>", pixel(w, t));
        return true;
      },
      key(w, "BackSpace"),  // drops the fourth
      [&] {
        // A click in the margin and over the colour bar adds nothing; the
        // middle button neither.
        at(w, "<ButtonPress-1>", {5, 5});
        at(w, "<ButtonPress-1>", {static_cast<int>(w.model().map().right()) + 40, 200});
        at(w, "<ButtonPress-2>", pixel(w, {50, 50}));
        at(w, "<ButtonPress-3>", pixel(w, {100, 100}));
        return true;
      },
  });
  got = w.run();
  ASSERT_EQ(got.size(), 3u);
  const double tol = metres_per_pixel(w);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i].x, targets[i].x, tol) << i;
    EXPECT_NEAR(got[i].y, targets[i].y, tol) << i;
  }
  EXPECT_FALSE(tk.widget_exists(w.toplevel()));
}

TEST_F(PickerWindowTest, WheelZoomsAboutTheCursorWithOneRedrawForQuickSteps) {
  const auto win = open();
  PickerWindow& w = *win;
  const ViewLimits before = w.model().view();
  const auto cursor = pixel(w, {60, 40});
  const geo::XY under = *w.model().to_map(cursor.first, cursor.second);
  std::vector<geo::XY> got;
  int redraws_after_zoom = 0;
  test::Steps steps(tk, {
      [&] {
        // Three steps handled before the event loop is next idle.
        for (int i = 0; i < 3; ++i) {
          tk.call("event", "generate", w.canvas(), "<Button-4>", "-x", cursor.first, "-y", cursor.second);
        }
        EXPECT_EQ(w.redraws(), 1);
        return true;
      },
      [&] {
        if (w.redraws() < 2) return false;
        redraws_after_zoom = w.redraws();
        // The point under the cursor stays under it.
        const geo::XY now = *w.model().to_map(cursor.first, cursor.second);
        EXPECT_NEAR(now.x, under.x, 1e-9);
        EXPECT_NEAR(now.y, under.y, 1e-9);
        at(w, "<ButtonPress-1>", cursor);
        return true;
      },
      key(w, "Return"),
  });
  got = w.run();
  const ViewLimits& after = w.model().view();
  EXPECT_NEAR((after.right - after.left) / (before.right - before.left), std::pow(1 / 1.2, 3), 1e-12);
  EXPECT_NEAR((after.top - after.bottom) / (before.top - before.bottom), std::pow(1 / 1.2, 3), 1e-12);
  EXPECT_EQ(redraws_after_zoom, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].x, under.x, 1e-9);
  EXPECT_NEAR(got[0].y, under.y, 1e-9);
}

// A wheel step and the right click that ends the input, handled before the
// event loop is next idle: the redraw the step asked for must not outlive the
// picker (it would run a command that no longer exists).
TEST_F(PickerWindowTest, EndingBeforeAWheelStepIsDrawnLeavesNothingBehind) {
  auto win = open();
  PickerWindow& w = *win;
  const auto cursor = pixel(w, {60, 40});
  test::Steps steps(tk, {[&] {
    tk.call("event", "generate", w.canvas(), "<Button-4>", "-x", cursor.first, "-y", cursor.second);
    at(w, "<ButtonPress-3>", cursor);
    return true;
  }});
  EXPECT_TRUE(w.run().empty());
  EXPECT_EQ(w.redraws(), 1);
  win.reset();
  test::pump_for(tk, 200ms);
  EXPECT_TRUE(tk.background_errors().empty()) << tk.background_errors().front();
}

TEST_F(PickerWindowTest, CrosshairFollowsThePointerOverTheMapOnly) {
  const auto win = open();
  PickerWindow& w = *win;
  const auto p = pixel(w, {70, 50});
  // Generated events are handled at once; the checks follow before the
  // event loop runs again, so that no real pointer crossing from another
  // program's window comes between.
  tk.call("event", "generate", w.canvas(), "<Motion>", "-x", p.first, "-y", p.second);
  const std::vector<gui::Obj> lines = tk.call(w.canvas(), "find", "withtag", "crosshair").to_list();
  ASSERT_EQ(lines.size(), 2u);
  for (const gui::Obj& l : lines) EXPECT_EQ(tk.call(w.canvas(), "itemcget", l, "-state").str(), "normal");
  const auto horizontal = tk.call(w.canvas(), "coords", lines[0]).to_list();
  ASSERT_EQ(horizontal.size(), 4u);
  EXPECT_NEAR(horizontal[1].to_double(), p.second, 1e-9);
  EXPECT_NEAR(horizontal[0].to_double(), w.model().map().x, 1e-9);
  EXPECT_NEAR(horizontal[2].to_double(), w.model().map().right(), 1e-9);
  tk.call("event", "generate", w.canvas(), "<Motion>", "-x", 3, "-y", 3);
  for (const gui::Obj& l : lines) EXPECT_EQ(tk.call(w.canvas(), "itemcget", l, "-state").str(), "hidden");
}

struct EndCase {
  const char* name;
  int clicks;
  // The step that ends the input.
  std::function<std::function<bool()>(PickerWindowTest&, PickerWindow&)> end;
};

// Every way of ending returns the points so far; a second picker in the
// same process starts afresh.
TEST_F(PickerWindowTest, EndsByEscapeEnterRightClickAndCloseButton) {
  auto once = [](std::function<void()> fn) -> std::function<bool()> {
    return [fn] {
      fn();
      return true;
    };
  };
  const std::vector<EndCase> cases = {
      {"Escape at once", 0, [](PickerWindowTest& t, PickerWindow& w) { return t.key(w, "Escape"); }},
      {"Enter after two", 2, [](PickerWindowTest& t, PickerWindow& w) { return t.key(w, "Return"); }},
      {"right click after one", 1,
       [&](PickerWindowTest& t, PickerWindow& w) { return once([&t, &w] { t.at(w, "<ButtonPress-3>", {10, 10}); }); }},
      {"close button after two", 2,
       [&](PickerWindowTest& t, PickerWindow& w) {
         return once([&t, &w] { t.tk.call(t.tk.call("wm", "protocol", w.toplevel(), "WM_DELETE_WINDOW").str()); });
       }},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto win = open();
    PickerWindow& w = *win;
    test::Steps steps(tk, {
        [&] {
          for (int i = 0; i < c.clicks; ++i) at(w, "<ButtonPress-1>", pixel(w, {20.0 + 30 * i, 50}));
          return true;
        },
        c.end(*this, w),
    });
    const std::vector<geo::XY> got = w.run();
    EXPECT_EQ(got.size(), static_cast<size_t>(c.clicks));
    EXPECT_FALSE(tk.widget_exists(w.toplevel()));
  }
}

}  // namespace
}  // namespace rc::routing
