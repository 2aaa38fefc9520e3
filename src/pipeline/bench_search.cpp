#include "pipeline/bench_search.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <variant>
#include <exception>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "base/numtext.h"
#include "base/work_pool.h"
#include "design/contour_pieces.h"
#include "design/draw3d.h"
#include "numeric/resample.h"
#include "vectortext/vector_text.h"

namespace rc::pipeline {

namespace {

// Sub-plots searched side by side per thread of the pool, at most, before
// their effects are done.
constexpr std::size_t kSubPlotsPerLane = 4;

// The search's counts and steps (metres), as its log lines and report show
// them: each is applied by repeated addition or subtraction.
constexpr int kMaxPasses = 200;
constexpr int kInnerTries = 80;
constexpr int kNextTries = 100;
constexpr double kInnerFirstRise = 0.05;
constexpr double kInnerRise = 0.1;
constexpr double kNextFirstDrop = 0.2;
constexpr double kNextDrop = 0.1;
constexpr double kNoPieceDrop = 0.3;
constexpr double kNoBenchDrop = 0.5;
constexpr double kZoneGrowth = 0.2;
constexpr double kOutLabelMinLength = 10;
constexpr double kInLabelMinLength = 20;
constexpr int kQuadSegs = 16;

const char* const kLineInfoLayer = "3D_LINE_INFO";
const char* const kWarningLayer = "3D_DEBUG_WARNING";

std::string f2(double v) { return base::format_fixed(v, 2); }

std::string plot_tag(const std::string& name_b, int idx) { return "[" + name_b + " ,Phan khu " + base::format_int(idx, 2) + "]"; }

std::string sub_plot_heading(const std::string& name_b, int idx, double l_z_max, double l_z_min, double area) {
  return "\n" + plot_tag(name_b, idx) + " Cao do: " + base::format_fixed(l_z_max, 1) + "m -> " +
         base::format_fixed(l_z_min, 1) + "m, dien tich : " + base::format_fixed(area / 10000, 4) + " ha";
}
std::string length_mismatch(const std::string& name_b, int idx, double ratio, double dlen, double z_in, double z_out,
                            int attempt) {
  return plot_tag(name_b, idx) + " :Lỗi tìm mép trong :lệch mép trong và mép ngoài : " + f2(ratio * 100) +
         "% khi lệch độ dài " + f2(dlen) + ", mép trong tại z= " + f2(z_in) + ", mép ngoài tại z= " + f2(z_out) +
         ", nâng 0.1 thử lại, lần thử thứ " + std::to_string(attempt) + " ";
}
std::string near_miss(const std::string& name_b, int idx, int attempt, double min_w, double max_w, int count_narrow,
                      int samples, double w_bench, double z_in, double z_out) {
  return "(!)" + plot_tag(name_b, idx) + " :  Lỗi mép trong tại Lần thử thứ" + std::to_string(attempt) +
         " gần đạt:- Độ rộng: Hẹp nhất " + f2(min_w) + "m | Rộng nhất " + f2(max_w) + "m- Vi phạm: Có " +
         std::to_string(count_narrow) + "/" + std::to_string(samples) + " vị trí không đạt chuẩn (" +
         base::format_real(w_bench) + "m), vẫn vẽ- Cao độ: Trong Z=" + f2(z_in) + " | Ngoài Z=" + f2(z_out);
}
std::string drawing_level(const std::string& c, int idx, int floor_idx, double z) {
  return c + " : Đang vẽ tầng " + std::to_string(idx) + "_" + std::to_string(floor_idx) + " (Z=" + f2(z) + ")";
}
std::string edge_label(int idx, int floor_idx, double z, const char* side) {
  return "G" + std::to_string(idx) + " T" + std::to_string(floor_idx) + " Z" + base::format_fixed(z, 1) + side;
}
std::string no_next_level(double z) {
  return " Không tìm thấy điểm rơi cho tầng tiếp theo sau 100 lần hạ độ cao 0.1m, tức là 10m từ cao độ " +
         base::format_real(z);
}
std::string no_next_label(double z) {
  return "(!) KHONG TIM THAY TANG KE TAI Z=" + base::format_fixed(z, 1) + "m - NHAY 0.5m";
}
std::string no_next_failed(const std::string& error) {
  return "    ! lỗi khi vẽ đường if not found_next trong qus trình tìm tầng tiếp theo: " + error;
}
std::string passes_spent(const std::string& name_b, int idx, double z, double l_z_min) {
  return "Cảnh báo: " + plot_tag(name_b, idx) + " đã dùng hết " + std::to_string(kMaxPasses) + " lượt dò ở cao độ " +
         f2(z) + " m, chưa xuống tới " + f2(l_z_min) + " m: phần thấp hơn của phân khu chưa có băng.";
}
std::string no_bench_label(const std::string& name_b, double z) {
  return "(!) " + name_b + " : KHONG CO TALUY-BANG PHU HOP TAI Z=" + base::format_fixed(z, 1) + "m - NHAY 0.5m";
}

double total_length(const std::vector<geo::Geom>& pieces) {
  double sum = 0;
  for (const geo::Geom& p : pieces) sum += p.length();
  return sum;
}

// A geometry with a prepared form for many intersection tests.
struct PreparedGeom {
  explicit PreparedGeom(geo::Geom g) : geom(std::move(g)), prepared(geom) {}
  geo::Geom geom;
  geo::Prepared prepared;
};

// What a sub-plot's search does to its build, in the order it does it: the
// items it posts, the edges and labels it draws and the terrace lengths it
// adds up. A search can run on any thread; its effects are then done on the
// build's thread, sub-plot after sub-plot, as a search there would have done
// them, so the drawing, the log and the sums come out the same.
class Effects {
 public:
  void post(std::string kind, std::string text) { ops_.push_back(Post{std::move(kind), std::move(text)}); }
  void polyline(std::vector<cad::Vec3> pts, std::string layer) {
    ops_.push_back(Polyline{std::move(pts), std::move(layer)});
  }
  // draw_text_on_path along path, its start projected from start.
  void label(std::string text, std::vector<geo::XY> path, geo::XY start, double z, double char_h, double offset_h,
             const char* layer) {
    ops_.push_back(Label{std::move(text), std::move(path), start, z, char_h, offset_h, layer});
  }
  void add_length(double len) { ops_.push_back(Length{len}); }
  // Drawing between begin_guard and end_guard that fails puts the "error"
  // item guarded(message) instead, and the rest of the guarded drawing is
  // left out; a failure elsewhere ends the sub-plot's search.
  void begin_guard(std::function<std::string(const std::string&)> guarded) {
    ops_.push_back(Guard{std::move(guarded)});
  }
  void end_guard() { ops_.push_back(Guard{}); }

  void apply(BenchSearch& s) const;

 private:
  struct Post {
    std::string kind, text;
  };
  struct Polyline {
    std::vector<cad::Vec3> pts;
    std::string layer;
  };
  struct Label {
    std::string text;
    std::vector<geo::XY> path;
    geo::XY start;
    double z, char_h, offset_h;
    const char* layer;
  };
  struct Length {
    double len;
  };
  struct Guard {
    std::function<std::string(const std::string&)> guarded;  // empty: the guard ends
  };
  std::vector<std::variant<Post, Polyline, Label, Length, Guard>> ops_;
};

void Effects::apply(BenchSearch& s) const {
  const geo::Geos& geos = s.geos;
  const Guard* guard = nullptr;
  bool failed = false;  // in the guard
  for (const auto& op : ops_) {
    if (const auto* g = std::get_if<Guard>(&op)) {
      guard = g->guarded ? g : nullptr;
      failed = false;
      continue;
    }
    if (failed) continue;
    try {
      if (const auto* p = std::get_if<Post>(&op)) {
        s.post(p->kind, p->text);
      } else if (const auto* l = std::get_if<Polyline>(&op)) {
        s.doc.modelspace().add_polyline3d(l->pts, {l->layer, {}});
      } else if (const auto* t = std::get_if<Label>(&op)) {
        vectortext::draw_text_on_path(s.font, geos, t->text, geos.line_string(t->path), t->start, t->z, t->char_h,
                                      t->offset_h, s.doc.modelspace(), s.doc, t->layer);
      } else if (const auto* n = std::get_if<Length>(&op)) {
        s.total_terrace_length += n->len;
      }
    } catch (const std::exception& e) {
      if (!guard) throw;
      s.post("error", guard->guarded(e.what()));
      failed = true;
    }
  }
}

// What the search of a sub-plot reads of its build: the same for every
// sub-plot, and only read.
struct SearchInputs {
  const numeric::TerrainGrid& grid;
  const std::string& name_b;
  const std::string& clearn_selected_name;
  std::span<const geo::XY> sample_xy;
  std::span<const double> sample_z;
  const BenchParams& params;
};

// What an accepted level leaves for the next-level search and its record.
struct AcceptedLevel {
  double draw_z = 0;
  double layer_len = 0;
  std::optional<geo::Geom> main_out;  // the longest outer piece
  FloorInfo info;
};

// One sub-plot's search: its polygon, its traced levels and its state.
class SubPlotSearch {
 public:
  SubPlotSearch(const SearchInputs& s, Effects& effects, const geo::Geom& plot_poly, int idx)
      : s_(s), effects_(effects), p_(s.params), plot_poly_(plot_poly), idx_(idx),
        contours_(s.grid, plot_poly, "offset"), layer_(terrace_layer(s.clearn_selected_name, idx)) {}

  std::size_t traces() const { return contours_.traces(); }
  std::size_t lookups() const { return contours_.lookups(); }

  std::vector<FloorInfo> run(double l_z_max, double l_z_min) {
    // Every level the search asks for lies a multiple of 0.05 m from the top.
    contours_.share_levels_on(l_z_max, kInnerFirstRise);
    curr_z_out_ = l_z_max;
    for (int loop_count = 0; curr_z_out_ > l_z_min && loop_count < kMaxPasses; ++loop_count) level_pass();
    // The passes ran out above the lowest sample: the ground below has no
    // terrace, and the user is told so rather than left to find the gap.
    if (curr_z_out_ > l_z_min) effects_.post("log", passes_spent(s_.name_b, idx_, curr_z_out_, l_z_min));
    return std::move(plot_report_details_);
  }

 private:
  // One pass of the level loop at curr_z_out_. The search only goes down, and
  // looks at most 8 m above the current level (the inner edge's last try):
  // levels higher than that are let go of.
  void level_pass() {
    contours_.forget_above(curr_z_out_ + kInnerFirstRise + kInnerTries * kInnerRise);
    const std::vector<geo::Geom>& segs_out = contours_.at(curr_z_out_);
    if (segs_out.empty()) {
      curr_z_out_ -= kNoPieceDrop;
      return;
    }
    if (const std::vector<geo::Geom>* line_in_geom = find_inner_edge(segs_out)) {
      AcceptedLevel level = accept_level(segs_out, *line_in_geom);
      find_next_level(level);
    } else {
      warn_no_inner_edge(segs_out);
    }
  }

  // The inner pieces of the level, or nothing: candidates 0.05, 0.15, ...
  // 7.95 m above it, each tried for its length and the bench width, and
  // refused at once when it reaches into the batter of the level above.
  const std::vector<geo::Geom>* find_inner_edge(const std::vector<geo::Geom>& segs_out) {
    double z_in_search = curr_z_out_ + kInnerFirstRise;
    const double len_out = total_length(segs_out);
    const bool is_any_ring_out =
        std::any_of(segs_out.begin(), segs_out.end(), [](const geo::Geom& g) { return g.is_ring(); });
    std::optional<WidthSamples> samples;  // made for the first candidate that needs them
    for (int attempt = 0; attempt < kInnerTries; ++attempt, z_in_search += kInnerRise) {
      const std::vector<geo::Geom>& segs_in = contours_.at(z_in_search, kInnerRise);
      if (segs_in.empty()) continue;
      const double len_in = total_length(segs_in);
      if (inner_length_mismatch(len_out, len_in, is_any_ring_out)) {
        const double dlen = std::abs(len_out - len_in);
        effects_.post("status",
                      length_mismatch(s_.name_b, idx_, dlen / len_out, dlen, z_in_search, curr_z_out_, attempt));
        continue;
      }
      const geo::Geom& combined_in = contours_.united(z_in_search);
      if (!samples) samples = bench_width_samples(segs_out);
      if (!check_bench_width(*samples, contours_.prepared_united(z_in_search), attempt, z_in_search)) continue;
      if (!zone_.empty() && reaches_grown_zone(combined_in)) return nullptr;
      return &segs_in;
    }
    return nullptr;
  }

  bool check_bench_width(const WidthSamples& samples, const geo::Prepared& combined_in, int attempt,
                         double z_in_search) {
    const BenchWidth w = pipeline::check_bench_width(samples, combined_in, p_.W_BENCH);
    if (w.near_miss) {
      effects_.post("log", near_miss(s_.name_b, idx_, attempt, w.min_w, w.max_w, w.count_narrow, w.samples,
                                     p_.W_BENCH, z_in_search, curr_z_out_));
    }
    return w.valid;
  }

  // Draws the level's edges with their labels at its display height and adds
  // them to the occupied zone.
  AcceptedLevel accept_level(const std::vector<geo::Geom>& segs_out, const std::vector<geo::Geom>& segs_in) {
    AcceptedLevel level;
    level.draw_z = curr_z_out_ + p_.Z_OFFSET;
    level.info.floor_idx = static_cast<int>(plot_report_details_.size()) + 1;
    level.layer_len = total_length(segs_out);
    effects_.add_length(level.layer_len);
    effects_.post("log", drawing_level(s_.clearn_selected_name, idx_, level.info.floor_idx, curr_z_out_));

    const std::string out_label = edge_label(idx_, level.info.floor_idx, curr_z_out_, "_OUT ");
    const std::string in_label = edge_label(idx_, level.info.floor_idx, curr_z_out_, "_IN");
    draw_edge(segs_out, level.draw_z, out_label, kOutLabelMinLength, level.info.points_outer);
    draw_edge(segs_in, level.draw_z, in_label, kInLabelMinLength, level.info.points_inner);

    std::vector<geo::Geom> both;
    for (const auto* list : {&segs_out, &segs_in})
      for (const geo::Geom& g : *list) both.push_back(g.clone());
    add_to_zone(plot_poly_.ctx().union_of(both).buffer(kZoneGrowth, kQuadSegs));

    level.main_out = design::longest_piece(segs_out).clone();
    return level;
  }

  void draw_edge(const std::vector<geo::Geom>& pieces, double draw_z, const std::string& label, double label_min,
                 std::vector<geo::XYZ>& points) {
    for (const geo::Geom& piece : pieces) {
      const std::vector<geo::XY> pts = piece.coords();
      for (const geo::XY& p : pts) points.push_back({p.x, p.y, draw_z});
      effects_.polyline(design::at_height(pts, draw_z), layer_);
      if (piece.length() > label_min) effects_.label(label, pts, pts.front(), draw_z, 0.7, 0.5, kLineInfoLayer);
    }
  }

  // The next level: candidates 0.2, 0.3, ... 10.1 m below, the first clear
  // of the zone that lies far enough from the level's longest outer piece
  // for a bench and a batter no steeper than the target. Records the level
  // either way.
  void find_next_level(AcceptedLevel& level) {
    double z_next = curr_z_out_ - kNextFirstDrop;
    bool found = false;
    double act_h = 0, act_w = 0;
    const std::vector<geo::Geom>* segs_next = nullptr;
    for (int attempt = 0; attempt < kNextTries; ++attempt, z_next -= kNextDrop) {
      segs_next = &contours_.at(z_next, -kNextDrop);
      if (segs_next->empty()) continue;
      const geo::Geom& comb_next = contours_.united(z_next);
      if (zone_meets(comb_next)) continue;
      // The distance is the same either way round; the level's pieces are
      // prepared once for every level above that looks at them.
      const double dist_t = contours_.prepared_united(z_next).distance(*level.main_out);
      if (next_level_fits(curr_z_out_ - z_next, dist_t, p_)) {
        act_h = curr_z_out_ - z_next;
        act_w = dist_t - p_.W_BENCH;
        curr_z_out_ = z_next;
        found = true;
        break;
      }
    }
    record_level(level, act_h, act_w);
    if (!found) warn_no_next_level(level, *segs_next);
  }

  void record_level(AcceptedLevel& level, double act_h, double act_w) {
    FloorInfo& info = level.info;
    info.z = level.draw_z - p_.Z_OFFSET;
    info.length = level.layer_len;
    info.h = act_h;
    info.w = act_w;
    const auto& first = info.points_outer.front();
    const auto& last = info.points_outer.back();
    info.start_xy = {first.x, first.y};
    info.end_xy = {last.x, last.y};
    plot_report_details_.push_back(std::move(info));
  }

  // No next level within 10.1 m: 0.5 m lower, and a warning along the last
  // candidate's longest piece, at the level's display height.
  void warn_no_next_level(const AcceptedLevel& level, const std::vector<geo::Geom>& segs_next) {
    effects_.post("log", no_next_level(curr_z_out_));
    curr_z_out_ -= kNoBenchDrop;
    effects_.begin_guard(no_next_failed);
    try {
      if (!segs_next.empty()) {
        const geo::Geom& main_s = design::longest_piece(segs_next);
        const geo::XY mid_pt = main_s.interpolate(0.2 * main_s.length());
        const double h = (curr_z_out_ + 0.5) + p_.Z_OFFSET;
        const std::vector<geo::XY> path = main_s.coords();
        effects_.label(no_next_label(curr_z_out_ + 0.5), path, mid_pt, h, 0.8, 1.2, kWarningLayer);
        effects_.polyline(design::at_height(path, level.draw_z), kWarningLayer);
      }
    } catch (const std::exception& e) {
      effects_.post("error", no_next_failed(e.what()));
    }
    effects_.end_guard();
  }

  // No inner edge: 0.5 m lower, and a warning along the level's longest
  // outer piece.
  void warn_no_inner_edge(const std::vector<geo::Geom>& segs_out) {
    curr_z_out_ -= kNoBenchDrop;
    const geo::Geom& main_s = design::longest_piece(segs_out);
    const geo::XY mid_pt = main_s.interpolate(0.2 * main_s.length());
    const double h = (curr_z_out_ + p_.Z_OFFSET) + 0.5;
    effects_.label(no_bench_label(s_.name_b, curr_z_out_ + 0.5), main_s.coords(), mid_pt, h, 0.8, 1.2, kWarningLayer);
  }

  // The occupied zone is the union of the accepted levels' bands, and the
  // inner search tests candidates against the zone grown by a third of the
  // batter width. Both are kept band by band: a union has the points of its
  // parts, and a union grown has the points of its parts grown (where parts
  // overlap, only by rounding), while uniting and growing a large zone again
  // for each new level would cost more than all the rest of the search.
  // A negative growth (a batter width below 0, which the dialog lets
  // through) shrinks the zone: that is not the bands shrunk one by one, so
  // the zone is then united and shrunk whole.
  void add_to_zone(geo::Geom band) {
    const double growth = p_.W_SLOPE_TARGET / 3.0;
    if (growth >= 0) {
      grown_zone_.emplace_back(band.buffer(growth, kQuadSegs));
    } else {
      grown_zone_.clear();
    }
    zone_.emplace_back(std::move(band));
  }
  bool zone_meets(const geo::Geom& g) const { return any_meets(zone_, g); }
  bool reaches_grown_zone(const geo::Geom& g) {
    if (grown_zone_.empty()) {
      std::vector<geo::Geom> bands;
      for (const PreparedGeom& b : zone_) bands.push_back(b.geom.clone());
      grown_zone_.emplace_back(plot_poly_.ctx().union_of(bands).buffer(p_.W_SLOPE_TARGET / 3.0, kQuadSegs));
    }
    return any_meets(grown_zone_, g);
  }
  static bool any_meets(const std::deque<PreparedGeom>& parts, const geo::Geom& g) {
    return std::any_of(parts.begin(), parts.end(), [&g](const PreparedGeom& b) { return b.prepared.intersects(g); });
  }

  const SearchInputs& s_;
  Effects& effects_;
  const BenchParams& p_;
  const geo::Geom& plot_poly_;
  const int idx_;
  design::PolygonContours contours_;  // this sub-plot's traced levels
  const std::string layer_;
  double curr_z_out_ = 0;
  std::deque<PreparedGeom> zone_;        // last_poly_zone, band by band
  std::deque<PreparedGeom> grown_zone_;  // the same bands grown
  std::vector<FloorInfo> plot_report_details_;
};

struct HeightRange {
  double z_max = std::numeric_limits<double>::quiet_NaN();
  double z_min = std::numeric_limits<double>::quiet_NaN();
};

// The highest and lowest height of the samples strictly inside poly (NaN
// heights left out), or nothing when no sample lies inside.
std::optional<HeightRange> heights_inside(const SearchInputs& s, const geo::Geom& poly) {
  const geo::Prepared inside(poly);
  const geo::Envelope box = poly.extent();  // no sample beyond it lies inside
  bool any = false;
  HeightRange r;
  for (std::size_t i = 0; i < s.sample_xy.size(); ++i) {
    const geo::XY q = s.sample_xy[i];
    if (!(q.x > box.minx && q.x < box.maxx && q.y > box.miny && q.y < box.maxy)) continue;
    if (!inside.contains_xy(q.x, q.y)) continue;
    any = true;
    const double z = s.sample_z[i];
    if (std::isnan(z)) continue;
    if (!(z <= r.z_max)) r.z_max = z;
    if (!(z >= r.z_min)) r.z_min = z;
  }
  if (!any) return std::nullopt;
  return r;
}

}  // namespace

bool inner_length_mismatch(double len_out, double len_in, bool is_any_ring_out) {
  const double dlen = std::abs(len_out - len_in);
  return !is_any_ring_out && dlen / len_out > 0.2 && dlen > 10.0;
}

WidthSamples bench_width_samples(std::span<const geo::Geom> segs_out) {
  WidthSamples samples;
  for (const geo::Geom& piece : segs_out) {
    const geo::Geos& geos = piece.ctx();
    const int num_p = std::max(8, static_cast<int>(piece.length() / 1.5));
    // The points GEOS's interpolation at fraction * length gives, in one walk.
    std::vector<geo::Geom>& points = samples.emplace_back();
    for (const geo::XY& p : numeric::points_at_even_fractions(piece.coords(), static_cast<std::size_t>(num_p))) {
      points.push_back(geos.point(p));
    }
  }
  return samples;
}

BenchWidth check_bench_width(const WidthSamples& samples, const geo::Prepared& inner, double W_BENCH) {
  for (const std::vector<geo::Geom>& points : samples) {
    BenchWidth w;
    w.samples = static_cast<int>(points.size());
    w.min_w = std::numeric_limits<double>::infinity();
    w.max_w = -w.min_w;
    for (const geo::Geom& point : points) {
      const double d = inner.distance(point);
      w.min_w = std::min(w.min_w, d);
      w.max_w = std::max(w.max_w, d);
      if (d < W_BENCH - 0.1) ++w.count_narrow;
    }
    if (w.count_narrow == 0) continue;
    w.near_miss = static_cast<double>(w.count_narrow) / w.samples < 0.1 && w.min_w >= 0.8 * W_BENCH;
    w.valid = w.near_miss;
    return w;
  }
  return {};
}

BenchWidth check_bench_width(std::span<const geo::Geom> segs_out, const geo::Geom& combined_in, double W_BENCH) {
  return check_bench_width(bench_width_samples(segs_out), geo::Prepared(combined_in), W_BENCH);
}

bool next_level_fits(double dz, double dist_t, const BenchParams& p) {
  return dist_t >= p.W_TOTAL_REQUIRED && dz / std::max(0.1, dist_t - p.W_BENCH) <= p.TAN_ALPHA;
}

BenchParams::BenchParams(const design::TerraceParams& p)
    : W_BENCH(p.W_BENCH),
      W_SLOPE_TARGET(p.W_SLOPE_TARGET),
      ANGLE_TARGET(p.ANGLE_TARGET),
      Z_OFFSET(p.Z_OFFSET),
      TAN_ALPHA(std::tan(p.ANGLE_TARGET * (std::numbers::pi / 180))),
      W_TOTAL_REQUIRED(p.W_BENCH + p.W_SLOPE_TARGET) {}

std::string terrace_layer(const std::string& clearn_selected_name, int idx) {
  return "3D-TERRACE_ADAPTIVE_" + clearn_selected_name + "_" + std::to_string(idx);
}

namespace {

// A sub-plot searched, its effects not yet done.
struct SubPlotOutcome {
  std::optional<SubPlotRecord> record;
  Effects effects;
  std::exception_ptr error;  // the search failed after these effects
  std::size_t traces = 0, lookups = 0;
};

SearchInputs inputs_of(const BenchSearch& s) {
  return {s.grid, s.name_b, s.clearn_selected_name, s.sample_xy, s.sample_z, s.params};
}

// The search of one sub-plot, in plot_poly's context, on whichever thread.
SubPlotOutcome search_sub_plot(const SearchInputs& s, const geo::Geom& plot_poly, int idx) {
  SubPlotOutcome out;
  try {
    const geo::Geom repaired = plot_poly.is_valid() ? plot_poly.clone() : plot_poly.buffer(0);
    const geo::Geom plot = repaired.simplify_preserve_topology(0.05);
    const std::optional<HeightRange> range = heights_inside(s, plot);
    if (!range) return out;
    const double area = plot.area();
    out.effects.post("log", sub_plot_heading(s.name_b, idx, range->z_max, range->z_min, area));
    SubPlotRecord record;
    record.area = area;
    record.z_range = {range->z_max, range->z_min};
    SubPlotSearch search(s, out.effects, plot, idx);
    record.floors = search.run(range->z_max, range->z_min);
    out.traces = search.traces();
    out.lookups = search.lookups();
    record.z_min = range->z_min;
    record.z_max = range->z_max;
    out.record = std::move(record);
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// Does a searched sub-plot's effects on the build, as its search would have:
// its layer first (also for a sub-plot then skipped), then what the search
// did, up to a failure, which is thrown.
std::optional<SubPlotRecord> apply(BenchSearch& s, SubPlotOutcome& o, int idx) {
  s.doc.ensure_layer(terrace_layer(s.clearn_selected_name, idx), 2);
  o.effects.apply(s);
  s.traces += o.traces;
  s.lookups += o.lookups;
  if (o.error) std::rethrow_exception(o.error);
  return std::move(o.record);
}

}  // namespace

std::optional<SubPlotRecord> search_benches(BenchSearch& s, const geo::Geom& plot_poly, int idx) {
  SubPlotOutcome o = search_sub_plot(inputs_of(s), plot_poly, idx);
  return apply(s, o, idx);
}

AllPlotsData search_sub_plots(BenchSearch& s, std::span<const geo::Geom> plots,
                              const std::function<void(int idx)>& starting) {
  // Each thread searches in a GEOS context of its own, on its own copy of the
  // sub-plot; the build's thread then does the effects in the sub-plots'
  // order and stops at the first failure, as one search after the other would.
  // The sub-plots go in batches of a few per thread, so that the effects
  // waiting for their turn (the terraces' lines among them) stay few on a
  // parcel of hundreds of sub-plots.
  std::vector<std::string> wkb;
  for (const geo::Geom& p : plots) wkb.push_back(p.wkb());
  const SearchInputs inputs = inputs_of(s);
  const std::size_t batch = kSubPlotsPerLane * base::WorkPool::shared().threads();
  AllPlotsData all;
  for (std::size_t first = 0; first < plots.size(); first += batch) {
    std::vector<SubPlotOutcome> outcomes = base::parallel_map_with(
        std::min(batch, plots.size() - first), [] { return std::make_unique<geo::Geos>(); },
        [&](std::unique_ptr<geo::Geos>& geos, std::size_t k) {
          const std::size_t i = first + k;
          try {
            return search_sub_plot(inputs, geos->from_wkb(wkb[i]), static_cast<int>(i));
          } catch (...) {
            SubPlotOutcome failed;
            failed.error = std::current_exception();
            return failed;
          }
        });
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
      const int idx = static_cast<int>(first + k);
      starting(idx);
      if (auto record = apply(s, outcomes[k], idx)) all.emplace(idx, std::move(*record));
      outcomes[k] = {};  // its effects are done
    }
  }
  return all;
}

}  // namespace rc::pipeline
