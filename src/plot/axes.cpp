/*
 * Works out where the plot area of a chart lies inside its picture and draws the grid, ticks,
 * frame and texts around it with cairo. A constructor settles the area and the ticks of both axes,
 * either by measuring the texts or from an area given by the caller. The drawing methods are const
 * and only read that result, so grid, frame and labels agree on every position. Lengths in styles
 * are in points and pass through the canvas's pt() before use, and y grows downwards.
 */
#include "plot/axes.h"

#include <algorithm>
#include <cmath>

namespace rc::plot {

namespace {

// Major intervals that fit on an axis length_px long when a tick label needs
// label_room_pt points of it.
int intervals_for(const Canvas& c, double length_px, double label_room_pt, int max_intervals) {
  // With 300 px of axis and a label room that comes to 28 px, room is 10.7, so 10 intervals fit
  // unless max_intervals is lower.
  const double room = length_px / c.pt(label_room_pt);
  // The inner max keeps the upper bound from falling below 1, since std::clamp is undefined when
  // its bounds are reversed.
  return std::clamp(static_cast<int>(std::floor(room)), 1, std::max(1, max_intervals));
}

// Only adds a segment to the current path. Nothing shows until the caller strokes, with the line
// width and dashes set at that moment.
void stroke_line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

}  // namespace

Axes::Axes(const Canvas& canvas, const Rect& outer, const Range& x, const Range& y, AxesTexts texts,
           AxesStyle style)
    : canvas_(canvas), x_(x), y_(y), texts_(std::move(texts)), style_(std::move(style)) {
  // Checks both ranges before anything is measured.
  nice_ticks(x_, 1);
  nice_ticks(y_, 1);
  lay_out(outer);
}

// The area is taken as given and no room is measured for labels or title, so the caller must leave
// space around it. As the size cannot change, one choice of ticks is enough.
Axes::Axes(const Canvas& canvas, FixedArea fixed, const Range& x, const Range& y, AxesTexts texts, AxesStyle style)
    : canvas_(canvas), x_(x), y_(y), texts_(std::move(texts)), style_(std::move(style)), area_(fixed.area) {
  nice_ticks(x_, 1);
  nice_ticks(y_, 1);
  // Written as a negated test so that a NaN size is refused too.
  if (!(area_.w >= 1 && area_.h >= 1)) throw PlotError("Hình quá nhỏ cho trục, nhãn và tiêu đề của biểu đồ.");
  choose_ticks();
}

// Reads the current area_, so it has to run after area_ is set. Labels of the x axis sit side by
// side and get three font sizes each, those of the y axis are stacked and get two: at 10 pt, one
// interval per 30 pt across and per 20 pt up.
void Axes::choose_ticks() {
  xt_ = nice_ticks(x_, intervals_for(canvas_, area_.w, 3 * style_.tick_label_pt, style_.max_intervals));
  yt_ = nice_ticks(y_, intervals_for(canvas_, area_.h, 2 * style_.tick_label_pt, style_.max_intervals));
}

void Axes::lay_out(const Rect& outer) {
  const Canvas& c = canvas_;
  const AxesStyle& s = style_;
  const double tick_room = c.pt(s.major_tick_pt + s.tick_pad_pt);
  const FontMetrics label_font = c.font_metrics(s.label_pt);
  const FontMetrics title_font = c.font_metrics(s.title_pt);
  const double label_pad = c.pt(s.label_pad_pt);
  const double xlabel_room = label_font.ascent + label_font.descent + label_pad;
  // The y label is turned to read upwards: the ink above its baseline faces
  // the edge of the picture.
  const double ylabel_room =
      std::max(label_font.ascent, c.measure(texts_.ylabel, s.label_pt).above) + label_font.descent + label_pad;
  const double title_room = std::max(title_font.ascent, c.measure(texts_.title, s.title_pt).above) +
                            title_font.descent + c.pt(s.title_pad_pt);

  // The ticks depend on the area's size and the room for tick labels on the
  // ticks: a few rounds settle both.
  area_ = outer;
  // Each round measures against the area of the round before, starting from the whole outer
  // rectangle. px and py map through area_, so it is replaced only at the end of a round.
  for (int round = 0; round < 4; ++round) {
    choose_ticks();

    double ylabels_w = 0, ylabel_h = 0;
    for (const std::string& t : yt_.labels()) {
      const TextSize ts = c.measure(t, s.tick_label_pt);
      ylabels_w = std::max(ylabels_w, ts.w);
      ylabel_h = std::max(ylabel_h, ts.h);
    }
    double xlabels_h = 0, last_xlabel_w = 0;
    for (const std::string& t : xt_.labels()) {
      const TextSize ts = c.measure(t, s.tick_label_pt);
      xlabels_h = std::max(xlabels_h, ts.h);
      // Ends up as the width of the last label, the one that can stick out on the right.
      last_xlabel_w = ts.w;
    }

    const double left = (texts_.ylabel.empty() ? 0 : ylabel_room) + ylabels_w + tick_room;
    const double bottom = (texts_.xlabel.empty() ? 0 : xlabel_room) + xlabels_h + tick_room;
    double top = texts_.title.empty() ? 0 : title_room;
    // Half the last label less the distance from its tick to the area's right edge: a 40 px label
    // on a tick 5 px inside needs 15 px.
    double right = 0;
    // Tick labels centred on the last ticks may reach past the area.
    if (!xt_.major.empty()) right = std::max(0.0, last_xlabel_w / 2 - (area_.right() - px(xt_.major.back())));
    // The title and the topmost y label share this space, so the larger need counts, not the sum.
    if (!yt_.major.empty()) top = std::max(top, ylabel_h / 2 - (py(yt_.major.back()) - area_.y));

    const Rect next{outer.x + left, outer.y + top, outer.w - left - right, outer.h - top - bottom};
    if (!(next.w >= 1 && next.h >= 1)) {
      throw PlotError("Hình quá nhỏ cho trục, nhãn và tiêu đề của biểu đồ.");
    }
    area_ = next;
  }
}

void Axes::draw_grid(const GridStyle& grid) const {
  cairo_t* cr = canvas_.cairo();
  cairo_save(cr);
  std::vector<double> dashes;
  for (double d : grid.dash_pt) dashes.push_back(canvas_.pt(d));
  // An empty dash list turns dashing off in cairo and gives solid lines.
  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
  cairo_set_line_width(cr, canvas_.pt(grid.width_pt));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  canvas_.set_color(grid.color);
  auto lines_at = [&](const Ticks& xt, const Ticks& yt, bool major) {
    for (double v : major ? xt.major : xt.minor) stroke_line(cr, px(v), area_.y, px(v), area_.bottom());
    for (double v : major ? yt.major : yt.minor) stroke_line(cr, area_.x, py(v), area_.right(), py(v));
  };
  if (grid.minor) lines_at(xt_, yt_, false);
  if (grid.major) lines_at(xt_, yt_, true);
  // One stroke paints minor and major lines together, so a translucent colour does not darken
  // where they cross.
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Axes::draw_decorations() const {
  const Canvas& c = canvas_;
  const AxesStyle& s = style_;
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  c.set_color(s.frame_color);

  // Ticks point outwards from the frame.
  auto ticks = [&](const std::vector<double>& xs, const std::vector<double>& ys, double len_pt, double width_pt) {
    const double len = c.pt(len_pt);
    for (double v : xs) stroke_line(cr, px(v), area_.bottom(), px(v), area_.bottom() + len);
    for (double v : ys) stroke_line(cr, area_.x, py(v), area_.x - len, py(v));
    cairo_set_line_width(cr, c.pt(width_pt));
    // Stroking here empties the path, which lets minor and major ticks have different widths.
    cairo_stroke(cr);
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  ticks(xt_.minor, yt_.minor, s.minor_tick_pt, s.minor_tick_width_pt);
  ticks(xt_.major, yt_.major, s.major_tick_pt, s.major_tick_width_pt);

  // Drawn after the ticks, so the frame covers their inner ends.
  cairo_rectangle(cr, area_.x, area_.y, area_.w, area_.h);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_width(cr, c.pt(s.frame_width_pt));
  cairo_stroke(cr);
  cairo_restore(cr);

  const double tick_room = c.pt(s.major_tick_pt + s.tick_pad_pt);
  const std::vector<std::string> xlabels = xt_.labels();
  double xlabels_h = 0;
  for (size_t i = 0; i < xlabels.size(); ++i) {
    c.draw_text(xlabels[i], s.tick_label_pt, px(xt_.major[i]), area_.bottom() + tick_room, HAlign::Center, VAlign::Top,
                s.text_color);
    // The tallest label is needed below, where the axis label is placed beyond the tick labels.
    xlabels_h = std::max(xlabels_h, c.measure(xlabels[i], s.tick_label_pt).h);
  }
  const std::vector<std::string> ylabels = yt_.labels();
  double ylabels_w = 0;
  for (size_t i = 0; i < ylabels.size(); ++i) {
    c.draw_text(ylabels[i], s.tick_label_pt, area_.x - tick_room, py(yt_.major[i]), HAlign::Right, VAlign::Center,
                s.text_color);
    ylabels_w = std::max(ylabels_w, c.measure(ylabels[i], s.tick_label_pt).w);
  }

  const FontMetrics label_font = c.font_metrics(s.label_pt);
  const double label_gap = c.pt(s.label_pad_pt);
  if (!texts_.xlabel.empty()) {
    const double top = area_.bottom() + tick_room + xlabels_h + label_gap;
    c.draw_text(texts_.xlabel, s.label_pt, area_.x + area_.w / 2, top + label_font.ascent, HAlign::Center,
                VAlign::Baseline, s.text_color);
  }
  if (!texts_.ylabel.empty()) {
    // Turned to read upwards: the font's ascent reaches to the left.
    const double right = area_.x - tick_room - ylabels_w - label_gap;
    // After the turn the descent reaches to the right, so the baseline stands that far left of the
    // gap: with right at 50 and a descent of 4, at 46.
    c.draw_text(texts_.ylabel, s.label_pt, right - label_font.descent, area_.y + area_.h / 2, HAlign::Center,
                VAlign::Baseline, s.text_color, 90);
  }
  if (!texts_.title.empty()) {
    const FontMetrics title_font = c.font_metrics(s.title_pt);
    // Measured upwards from the area, not from the picture's edge: with the area's top at 40, a
    // pad of 6 and a descent of 4, the baseline is at 30.
    c.draw_text(texts_.title, s.title_pt, area_.x + area_.w / 2, area_.y - c.pt(s.title_pad_pt) - title_font.descent,
                HAlign::Center, VAlign::Baseline, s.text_color);
  }
}

// Confines drawing to the plot area for as long as the object lives, so curves cannot run over the
// labels.
Axes::ClipToArea::ClipToArea(const Axes& axes) : cr_(axes.canvas().cairo()) {
  cairo_save(cr_);
  const Rect& a = axes.area();
  cairo_rectangle(cr_, a.x, a.y, a.w, a.h);
  cairo_clip(cr_);
}

// Matches the save in the constructor. It also undoes colours, widths and dashes set meanwhile,
// and any other save made in that time must be restored first.
Axes::ClipToArea::~ClipToArea() { cairo_restore(cr_); }

}  // namespace rc::plot
