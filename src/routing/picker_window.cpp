/*
 * Runs the point picker as a modal Tk dialog. Tk events go through the commands made in
 * bind_events to PickerModel, which decides what they change; after_change then either replaces
 * the marks at once or leaves a redraw to the idle loop. The constructor draws the first image
 * before it binds events, and run handles events until the model has ended or the toplevel is
 * gone. Event pixels, the photo and the model's map rectangle share one pixel frame, fixed when
 * the window is made.
 */
#include "routing/picker_window.h"

#include <algorithm>
#include <cmath>

#include "gui/dialogs.h"
#include "gui/photo.h"
#include "plot/canvas.h"

namespace rc::routing {

namespace {

constexpr double kFigureWidthIn = 15;
constexpr double kFigureHeightIn = 12;
// Share of the screen the figure may take, leaving room for the window
// manager's frame and the task bar.
constexpr double kScreenShareW = 0.92;
constexpr double kScreenShareH = 0.85;
constexpr double kMinDpi = 40;
constexpr double kMaxDpi = 100;
constexpr double kCrosshairPt = 0.8;
constexpr double kMarkSizePt = 6;
const char* const kRed = "#ff0000";
const char* const kCrossTag = "crosshair";
const char* const kMarkTag = "mark";

// The resolution is the lesser of what width and height allow, in whole dots. On a 1920 by 1080
// screen that is min(117.76, 76.5), so 76. On a very small screen it stays at 40, and the figure
// may then exceed its share.
double fitting_dpi(gui::Interp& tk) {
  const double sw = static_cast<double>(tk.call("winfo", "screenwidth", ".").to_int());
  const double sh = static_cast<double>(tk.call("winfo", "screenheight", ".").to_int());
  const double dpi = std::min(kScreenShareW * sw / kFigureWidthIn, kScreenShareH * sh / kFigureHeightIn);
  return std::clamp(std::floor(dpi), kMinDpi, kMaxDpi);
}

// The i-th word a binding passed.
const gui::Obj& arg(gui::CommandArgs a, std::size_t i) {
  if (i >= a.size()) throw gui::TclError("route picker: an event field is missing");
  return a[i];
}

}  // namespace

// The off-screen figure: its canvas and layout are made once, so the map
// keeps its place in the window through every zoom.
struct PickerWindow::Drawing {
  plot::Canvas canvas;
  plot::HeightMapLayout layout;
};

PickerWindow::PickerWindow(gui::Interp& tk, const std::string& parent, const PickerScene& scene)
    : tk_(tk), parent_(parent), figure_(picker_figure(scene)) {
  const double dpi = fitting_dpi(tk_);
  const ViewLimits first = first_view(scene);
  plot::Canvas canvas(kFigureWidthIn, kFigureHeightIn, dpi);
  const plot::HeightMapLayout layout =
      plot::lay_out_height_map(canvas, figure_, {first.left, first.right}, {first.bottom, first.top});
  drawing_ = std::make_unique<Drawing>(Drawing{std::move(canvas), layout});
  model_ = std::make_unique<PickerModel>(first, layout.map);
  // A point is 1/72 inch: at 76 dpi the crosshair is about 0.84 px wide and a mark reaches about
  // 3.17 px to each side of its centre.
  cross_width_px_ = kCrosshairPt * dpi / 72.0;
  mark_half_px_ = kMarkSizePt * dpi / 72.0 / 2;

  // Tk's root is itself named ".", so a child of it must not get a second dot: ".x", not "..x".
  top_ = (parent == "." ? "" : parent) + "." + tk_.unique_name("route_picker");
  canvas_ = top_ + kMap;
  photo_ = tk_.unique_name("route_picker_map");
  tk_.call("toplevel", top_, "-class", kClass);
  tk_.call("wm", "title", top_, std::string(kPickerTitle));
  tk_.call("wm", "resizable", top_, 0, 0);
  const int w = drawing_->canvas.width();
  const int h = drawing_->canvas.height();
  // With no border and no highlight ring the canvas is exactly as large as the photo, so an
  // event's %x and %y are pixels of the photo.
  tk_.call("canvas", canvas_, "-width", w, "-height", h, "-highlightthickness", 0, "-borderwidth", 0,
           "-background", "white");
  tk_.call("pack", canvas_);
  tk_.call("image", "create", "photo", photo_, "-width", w, "-height", h);
  tk_.call(canvas_, "create", "image", 0, 0, "-anchor", "nw", "-image", photo_);
  // The horizontal line is made first and the vertical second. move_crosshair counts on this
  // order, since Tk's find lists items from the lowest in the stack up.
  for (int i = 0; i < 2; ++i) {
    tk_.call(canvas_, "create", "line", 0, 0, 0, 0, "-fill", kRed, "-width", cross_width_px_, "-tags", kCrossTag,
             "-state", "hidden");
  }
  // Drawn directly, not through schedule_redraw: redraw_command_ does not exist until bind_events
  // has run.
  redraw();
  bind_events();
}

PickerWindow::~PickerWindow() {
  try {
    // A redraw still waiting for the idle loop would call a command that dies
    // with this window.
    if (redraw_pending_) tk_.call("after", "cancel", redraw_command_.name());
    // run may have destroyed the toplevel already. The photo is no child of it and has to be
    // deleted by name.
    if (tk_.widget_exists(top_)) tk_.call("destroy", top_);
    tk_.call("image", "delete", photo_);
  } catch (const gui::TclError&) {
    // The interpreter is going away with the window.
  }
}

void PickerWindow::bind_events() {
  // A binding's script is the command's name and the event fields it takes.
  auto bind = [this](const std::string& target, const char* event, gui::CommandFn fn,
                     std::initializer_list<const char*> fields) {
    // commands_ keeps each command for the life of the window, since the binding refers to it by
    // name.
    commands_.push_back(tk_.create_command(std::move(fn), "picker"));
    std::vector<gui::Obj> words{commands_.back()};
    for (const char* f : fields) words.emplace_back(f);
    tk_.call("bind", target, event, gui::Obj::list(words));
  };
  auto at = [](gui::CommandArgs a, std::size_t i) { return arg(a, i).to_double(); };
  auto wheel = [this, at](Wheel w) {
    return [this, at, w](gui::CommandArgs a) {
      after_change(model_->wheel(w, at(a, 0), at(a, 1)), true);
      return gui::Obj();
    };
  };

  bind(canvas_, "<Motion>", [this, at](gui::CommandArgs a) {
    move_crosshair(at(a, 0), at(a, 1));
    return gui::Obj();
  }, {"%x", "%y"});
  bind(canvas_, "<Leave>", [this](gui::CommandArgs) {
    tk_.call(canvas_, "itemconfigure", kCrossTag, "-state", "hidden");
    return gui::Obj();
  }, {});
  bind(canvas_, "<ButtonPress-1>", [this, at](gui::CommandArgs a) {
    after_change(model_->left_click(at(a, 0), at(a, 1)), false);
    return gui::Obj();
  }, {"%x", "%y"});
  bind(canvas_, "<ButtonPress-3>", [this](gui::CommandArgs) {
    model_->right_click();
    return gui::Obj();
  }, {});
  // X11 reports the wheel as buttons 4 (forward, "up") and 5; Windows and
  // macOS as <MouseWheel> with a signed delta.
  bind(canvas_, "<Button-4>", wheel(Wheel::up), {"%x", "%y"});
  bind(canvas_, "<Button-5>", wheel(Wheel::down), {"%x", "%y"});
  bind(canvas_, "<MouseWheel>", [this, at](gui::CommandArgs a) {
    const double delta = at(a, 0);
    // Only the sign of the delta counts, so one event is one step whatever its size; zero gives
    // Wheel::none, which the model ignores.
    const Wheel w = delta > 0 ? Wheel::up : delta < 0 ? Wheel::down : Wheel::none;
    after_change(model_->wheel(w, at(a, 1), at(a, 2)), true);
    return gui::Obj();
  }, {"%D", "%x", "%y"});
  // Bound to the toplevel, whose bindings also apply to the canvas inside it, so keys arrive
  // whichever of the two has the focus.
  bind(top_, "<KeyPress>", [this](gui::CommandArgs a) {
    after_change(model_->key(arg(a, 0).str()), false);
    return gui::Obj();
  }, {"%K"});

  // Replaces Tk's default of destroying the window: the model ends, and run then closes the window
  // itself.
  commands_.push_back(tk_.create_command([this] { model_->close(); }, "picker_close"));
  tk_.call("wm", "protocol", top_, "WM_DELETE_WINDOW", commands_.back().name());
  redraw_command_ = tk_.create_command(
      [this] {
        // Cleared before drawing, so a later wheel step can ask for a new redraw.
        redraw_pending_ = false;
        if (tk_.widget_exists(top_)) redraw();
      },
      "picker_redraw");
}

// A new view moves everything, so the figure is drawn again; a change of points leaves the image
// valid and needs new marks alone.
void PickerWindow::after_change(bool changed, bool view_changed) {
  if (!changed) return;
  if (view_changed) {
    schedule_redraw();
  } else {
    place_marks();
  }
}

void PickerWindow::schedule_redraw() {
  if (redraw_pending_) return;
  redraw_pending_ = true;
  tk_.call("after", "idle", redraw_command_.name());
}

void PickerWindow::redraw() {
  const ViewLimits& v = model_->view();
  const plot::Canvas& c = drawing_->canvas;
  plot::draw_height_map(c, figure_, drawing_->layout, {std::min(v.left, v.right), std::max(v.left, v.right)},
                        {std::min(v.bottom, v.top), std::max(v.bottom, v.top)});
  gui::put_photo_rgb24(tk_, photo_, c.pixels(), c.width(), c.height(), c.stride());
  place_marks();
  ++redraws_;
}

void PickerWindow::place_marks() {
  tk_.call(canvas_, "delete", kMarkTag);
  const plot::Rect& map = model_->map();
  for (const geo::XY& p : model_->points()) {
    const geo::XY px = model_->to_pixel(p);
    // A point outside the current view gets no mark, which would otherwise lie over the rest of
    // the figure. It stays in the model and shows again once the view takes it in.
    if (px.x < map.x || px.x > map.right() || px.y < map.y || px.y > map.bottom()) continue;
    tk_.call(canvas_, "create", "line", px.x - mark_half_px_, px.y, px.x + mark_half_px_, px.y, "-fill", kRed,
             "-tags", kMarkTag);
    tk_.call(canvas_, "create", "line", px.x, px.y - mark_half_px_, px.x, px.y + mark_half_px_, "-fill", kRed,
             "-tags", kMarkTag);
  }
}

void PickerWindow::move_crosshair(double px, double py) {
  const plot::Rect& map = model_->map();
  if (!model_->to_map(px, py)) {
    tk_.call(canvas_, "itemconfigure", kCrossTag, "-state", "hidden");
    return;
  }
  const gui::Obj ids = tk_.call(canvas_, "find", "withtag", kCrossTag);
  const std::vector<gui::Obj> lines = ids.to_list();
  if (lines.size() != 2) return;
  tk_.call(canvas_, "coords", lines[0], map.x, py, map.right(), py);
  tk_.call(canvas_, "coords", lines[1], px, map.y, px, map.bottom());
  tk_.call(canvas_, "itemconfigure", kCrossTag, "-state", "normal");
}

std::vector<geo::XY> PickerWindow::run() {
  gui::make_modal(tk_, top_, parent_);
  tk_.call("focus", "-force", top_);
  while (!model_->ended() && tk_.widget_exists(top_)) tk_.do_one_event(true);
  // The toplevel may have been destroyed while the loop ran. The points live in the model, so they
  // are returned either way, after Escape too.
  if (tk_.widget_exists(top_)) tk_.call("destroy", top_);
  return model_->points();
}

std::vector<geo::XY> pick_points(gui::Interp& tk, const std::string& parent, const PickerScene& scene) {
  PickerWindow window(tk, parent, scene);
  return window.run();
}

}  // namespace rc::routing
