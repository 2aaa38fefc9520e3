#include "numeric/contour.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/work_pool.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

// Node states.
constexpr std::uint8_t kBelow = 0;
constexpr std::uint8_t kAbove = 1;
constexpr std::uint8_t kMissing = 2;

// Cell edges, by the corners of the cell counterclockwise from the lower
// left: corner 0 (r, c), 1 (r, c+1), 2 (r+1, c+1), 3 (r+1, c). Edge i runs
// from corner i to corner i+1; edge 4 is the diagonal of a triangle cell.
constexpr std::uint8_t kDiagonal = 4;

// One segment of a cell: the line enters across one edge and leaves across
// another, with the higher corners on its left.
struct Seg {
  std::uint8_t entry;
  std::uint8_t exit;
};

struct CellCase {
  std::uint8_t count;
  Seg seg[2];
};

// Quad cells by their above-bits (bit k: corner k above). Going round the
// cell counterclockwise, a line enters where the corners go from above to
// below and leaves where they go from below to above. The two saddles are
// listed with their centre below (each higher corner cut off on its own).
constexpr CellCase kQuad[16] = {
    {0, {}},                      // 0
    {1, {{0, 3}}},                // 1
    {1, {{1, 0}}},                // 2
    {1, {{1, 3}}},                // 3
    {1, {{2, 1}}},                // 4
    {2, {{0, 3}, {2, 1}}},        // 5, centre below
    {1, {{2, 0}}},                // 6
    {1, {{2, 3}}},                // 7
    {1, {{3, 2}}},                // 8
    {1, {{0, 2}}},                // 9
    {2, {{1, 0}, {3, 2}}},        // 10, centre below
    {1, {{1, 2}}},                // 11
    {1, {{3, 1}}},                // 12
    {1, {{0, 1}}},                // 13
    {1, {{3, 0}}},                // 14
    {0, {}},                      // 15
};
// The saddles with their centre above (each lower corner cut off).
constexpr CellCase kSaddle5Above = {2, {{0, 1}, {2, 3}}};
constexpr CellCase kSaddle10Above = {2, {{1, 2}, {3, 0}}};

// Byte k of kSpreadBits[m] is bit k of m.
constexpr std::array<std::uint64_t, 256> spread_bits() {
  std::array<std::uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m)
    for (unsigned k = 0; k < 8; ++k)
      if ((m >> k) & 1u) t[m] |= std::uint64_t{1} << (8 * k);
  return t;
}
constexpr std::array<std::uint64_t, 256> kSpreadBits = spread_bits();

class Tracer {
 public:
  Tracer(const Grid& X, const Grid& Y, const Grid& Z, double level, const ContourOptions& options,
         TraceScratch* scratch = nullptr)
      : scratch_(scratch ? *scratch : own_scratch_),
        X_(X.data()),
        Y_(Y.data()),
        Z_(Z.data()),
        level_(level),
        corner_mask_(options.corner_mask),
        nr_(Z.rows()),
        nc_(Z.cols()) {}

  // The lines through the cells of window (already cut to the grid), in the
  // order of a row-by-row scan of the whole grid: a line comes where the scan
  // first meets one of its segments, wherever that lies.
  std::vector<Polyline> run(const CellWindow& window) {
    if (nr_ < 2 || nc_ < 2 || std::isnan(level_)) return {};
    if (window.r0 >= window.r1 || window.c0 >= window.c1) return {};
    start();

    // Node states of two rows at a time, for a quick scan of the cells; the
    // walk along a line reads the heights themselves.
    const std::size_t c0 = window.c0, width = window.c1 - window.c0 + 1;  // nodes c0 .. c1
    std::vector<std::uint8_t> lo_row(width + 8), hi_row(width + 8);
    states_of_row(window.r0, c0, width, lo_row.data());
    constexpr std::uint64_t kBytes = 0x0101010101010101ull;
    for (std::size_t r = window.r0; r < window.r1; ++r) {
      states_of_row(r + 1, c0, width, hi_row.data());
      const std::uint8_t* lo = lo_row.data();
      const std::uint8_t* hi = hi_row.data();
      for (std::size_t i = 0; i + 1 < width;) {
        // Eight cells at once when their 18 corners are all alike.
        if (i + 9 <= width) {
          std::uint64_t wl, wh;
          std::memcpy(&wl, lo + i + 1, 8);
          std::memcpy(&wh, hi + i + 1, 8);
          if (wl == wh && wl == lo[i] * kBytes && hi[i] == lo[i]) {
            i += 8;
            continue;
          }
        }
        const std::uint8_t a = lo[i], b = lo[i + 1], d = hi[i + 1], e = hi[i];
        if ((a | b | d | e) != (a & b & d & e)) trace_lines_of(r, c0 + i);  // not all alike
        ++i;
      }
      std::swap(lo_row, hi_row);
    }
    return finish();
  }

  // The same for the cells listed (r * (columns - 1) + c, in any order),
  // which must hold every cell of the window that the level crosses.
  std::vector<Polyline> run(std::span<const std::uint32_t> cells, std::span<const std::uint32_t> more) {
    if (nr_ < 2 || nc_ < 2 || std::isnan(level_)) return {};
    start();
    for (const auto list : {cells, more}) {
      for (const std::uint32_t cell : list) trace_lines_of(cell / (nc_ - 1), cell % (nc_ - 1));
    }
    return finish();
  }

 private:
  // Bit 0: above the level; bit 1: missing (NaN compares false both ways).
  std::uint8_t state(std::size_t i) const {
    const double z = Z_[i];
    const std::uint8_t a = z > level_, b = z <= level_;
    return static_cast<std::uint8_t>(a | ((a | b) ^ 1) << 1);
  }
  // States of the nodes c0 .. c0 + n - 1 of row r, into out[0 .. n - 1].
  void states_of_row(std::size_t r, std::size_t c0, std::size_t n, std::uint8_t* out) const {
    const double* z = Z_ + r * nc_ + c0;
    std::size_t c = 0;
#if defined(__SSE2__)
    // Eight nodes at a time: the comparison masks, spread from bits to bytes.
    const __m128d lv = _mm_set1_pd(level_);
    for (; c + 8 <= n; c += 8) {
      unsigned above = 0, missing = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128d v = _mm_loadu_pd(z + c + 2 * k);
        above |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(v, lv))) << (2 * k);
        missing |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpunord_pd(v, v))) << (2 * k);
      }
      const std::uint64_t bytes = kSpreadBits[above] | (kSpreadBits[missing] << 1);
      std::memcpy(out + c, &bytes, 8);
    }
#endif
    for (; c < n; ++c) out[c] = state(r * nc_ + c0 + c);
  }

  bool visited(std::size_t r, std::size_t c, int slot) const {
    assert(slot == 0 || slot == 1);
    const std::size_t bit = (r * (nc_ - 1) + c) * 2 + static_cast<std::size_t>(slot);
    return (scratch_.bits[bit / 64] >> (bit % 64)) & 1u;
  }
  void mark(std::size_t r, std::size_t c, int slot) {
    assert(slot == 0 || slot == 1);
    const std::size_t bit = (r * (nc_ - 1) + c) * 2 + static_cast<std::size_t>(slot);
    std::uint64_t& word = scratch_.bits[bit / 64];
    if (word == 0) scratch_.dirty.push_back(bit / 64);
    word |= std::uint64_t{1} << (bit % 64);
  }

  std::size_t node(std::size_t r, std::size_t c, int corner) const {
    switch (corner & 3) {
      case 0: return r * nc_ + c;
      case 1: return r * nc_ + c + 1;
      case 2: return (r + 1) * nc_ + c + 1;
      default: return (r + 1) * nc_ + c;
    }
  }

  // The missing corner of a cell with exactly one, or -1 when it has none;
  // -2 when the cell is a hole.
  int missing_corner(std::size_t r, std::size_t c) const {
    int missing = -1;
    for (int k = 0; k < 4; ++k) {
      if (state(node(r, c, k)) == kMissing) {
        if (missing != -1 || !corner_mask_) return -2;
        missing = k;
      }
    }
    return missing;
  }

  CellCase segments(std::size_t r, std::size_t c) const {
    // The corners' states once; a cell without a missing corner (nearly
    // every cell) needs nothing more.
    const std::size_t n0 = r * nc_ + c, n3 = n0 + nc_;
    const std::uint8_t st[4] = {state(n0), state(n0 + 1), state(n3 + 1), state(n3)};
    if (((st[0] | st[1] | st[2] | st[3]) & kMissing) == 0) {
      const unsigned cfg = st[0] | st[1] << 1 | st[2] << 2 | st[3] << 3;
      if (cfg == 5 || cfg == 10) {
        double mid = 0;
        for (int k = 0; k < 4; ++k) mid += Z_[node(r, c, k)];
        if (0.25 * mid > level_) return cfg == 5 ? kSaddle5Above : kSaddle10Above;
      }
      return kQuad[cfg];
    }
    const int missing = missing_corner(r, c);
    if (missing == -2) return {0, {}};
    // Triangle of the three other corners, counterclockwise from the corner
    // after the missing one: two cell edges, then the diagonal back.
    const int k1 = (missing + 1) & 3, k2 = (missing + 2) & 3, k3 = (missing + 3) & 3;
    const std::uint8_t s1 = st[k1], s2 = st[k2], s3 = st[k3];
    const struct {
      std::uint8_t edge, from, to;
    } edges[3] = {{static_cast<std::uint8_t>(k1), s1, s2}, {static_cast<std::uint8_t>(k2), s2, s3}, {kDiagonal, s3, s1}};
    Seg seg{255, 255};
    for (const auto& e : edges) {
      if (e.from == kAbove && e.to == kBelow) seg.entry = e.edge;
      if (e.from == kBelow && e.to == kAbove) seg.exit = e.edge;
    }
    if (seg.entry == 255 || seg.exit == 255) return {0, {}};
    return {1, {seg}};
  }

  // The cell across an edge and the edge's number there; false at the grid's
  // edge and for a diagonal.
  bool across(std::size_t r, std::size_t c, std::uint8_t edge, std::size_t& nr, std::size_t& nc,
              std::uint8_t& nedge) const {
    switch (edge) {
      case 0:
        if (r == 0) return false;
        nr = r - 1, nc = c, nedge = 2;
        return true;
      case 1:
        if (c + 2 >= nc_) return false;
        nr = r, nc = c + 1, nedge = 3;
        return true;
      case 2:
        if (r + 2 >= nr_) return false;
        nr = r + 1, nc = c, nedge = 0;
        return true;
      case 3:
        if (c == 0) return false;
        nr = r, nc = c - 1, nedge = 1;
        return true;
      default:
        return false;
    }
  }

  // Where the level crosses an edge. The two nodes are always taken in the
  // same order, so both cells that share an edge compute the same point.
  geo::XY crossing(std::size_t r, std::size_t c, std::uint8_t edge) const {
    std::size_t p, q;
    if (edge == kDiagonal) {
      const int missing = missing_corner(r, c);
      p = node(r, c, missing + 1);
      q = node(r, c, missing + 3);
    } else {
      p = node(r, c, edge);
      q = node(r, c, edge + 1);
    }
    if (p > q) std::swap(p, q);
    const double t = (level_ - Z_[p]) / (Z_[q] - Z_[p]);
    return {X_[p] + t * (X_[q] - X_[p]), Y_[p] + t * (Y_[q] - Y_[p])};
  }

  // A segment of a line with its cell's case, so that the walk works each
  // cell out once.
  struct Step {
    std::size_t r = 0, c = 0;
    int slot = 0;
    Seg seg{};
  };

  // The segment of the cell across `edge` of cur's cell that continues a line
  // leaving through it (want_exit false) or that a line arrives from
  // (want_exit true).
  bool step(const Step& cur, std::uint8_t edge, bool want_exit, Step& out) const {
    std::uint8_t nedge;
    if (!across(cur.r, cur.c, edge, out.r, out.c, nedge)) return false;
    const CellCase cell = segments(out.r, out.c);
    for (int s = 0; s < cell.count; ++s) {
      if ((want_exit ? cell.seg[s].exit : cell.seg[s].entry) == nedge) {
        out.slot = s;
        out.seg = cell.seg[s];
        return true;
      }
    }
    return false;
  }

  static void push(Polyline& line, geo::XY p) {
    if (line.empty() || !(line.back() == p)) line.push_back(p);
  }

  // A segment's place in a row-by-row scan of the cells.
  std::size_t key(std::size_t r, std::size_t c, int slot) const {
    return (r * (nc_ - 1) + c) * 2 + static_cast<std::size_t>(slot);
  }

  struct Traced {
    Polyline line;
    std::size_t key;  // the least key of the line's segments: where a full scan meets it first
  };

  // The visited bits of every cell: all clear, as every run leaves them.
  void start() {
    scratch_.bits.resize(std::max(scratch_.bits.size(), ((nr_ - 1) * (nc_ - 1) * 2 + 63) / 64), 0);
    traced_.clear();
  }

  // A scan of the whole grid finds its lines in the order of their keys.
  std::vector<Polyline> finish() {
    std::stable_sort(traced_.begin(), traced_.end(), [](const Traced& x, const Traced& y) { return x.key < y.key; });
    std::vector<Polyline> lines;
    for (Traced& t : traced_) {
      if (t.line.size() >= 2) lines.push_back(std::move(t.line));
    }
    return lines;
  }

  // Traces the lines of cell (r, c) not traced yet.
  void trace_lines_of(std::size_t r, std::size_t c) {
    const CellCase cell = segments(r, c);
    for (int s = 0; s < cell.count; ++s) {
      if (!visited(r, c, s)) traced_.push_back(trace({r, c, s, cell.seg[s]}));
    }
  }

  // The line through segment `from`, in one walk each way: back along the
  // entries to where it starts (an entry on an edge of the grid or of a hole)
  // or round to the segment itself (a loop), then on along the exits to its
  // end. A loop starts at its segment that a scan of the whole grid meets
  // first. Every segment walked is marked, so that the scan does not trace
  // the line again.
  Traced trace(const Step& from) {
    const std::size_t limit = 2 * (nr_ - 1) * (nc_ - 1) + 2;
    std::vector<Step>& steps = walk_;
    steps.clear();
    bool closed = false;
    for (Step cur = from; steps.size() < limit;) {
      steps.push_back(cur);
      Step prev;
      if (!step(cur, cur.seg.entry, true, prev)) break;
      if (prev.r == from.r && prev.c == from.c && prev.slot == from.slot) {
        closed = true;
        break;
      }
      cur = prev;
    }
    // The walk ran backwards from `from`: turn it to run forwards.
    std::reverse(steps.begin(), steps.end());
    if (closed) {
      const auto first = std::min_element(steps.begin(), steps.end(), [this](const Step& a, const Step& b) {
        return key(a.r, a.c, a.slot) < key(b.r, b.c, b.slot);
      });
      std::rotate(steps.begin(), first, steps.end());
    } else {
      for (Step cur = steps.back(); steps.size() < limit;) {
        Step next;
        if (!step(cur, cur.seg.exit, false, next)) break;
        if (visited(next.r, next.c, next.slot)) break;
        steps.push_back(next);
        cur = next;
      }
    }

    Traced out{{}, key(steps.front().r, steps.front().c, steps.front().slot)};
    Polyline& line = out.line;
    line.reserve(steps.size() + 2);
    push(line, crossing(steps.front().r, steps.front().c, steps.front().seg.entry));
    for (const Step& s : steps) {
      mark(s.r, s.c, s.slot);
      out.key = std::min(out.key, key(s.r, s.c, s.slot));
      push(line, crossing(s.r, s.c, s.seg.exit));
    }
    if (closed && !(line.back() == line.front())) line.push_back(line.front());
    return out;
  }

  // The visited bits live in the scratch between levels; the words a level
  // set are cleared when it ends, also when it ends by an exception.
  struct ClearOnExit {
    TraceScratch& s;
    ~ClearOnExit() {
      for (const std::size_t w : s.dirty) s.bits[w] = 0;
      s.dirty.clear();
    }
  };
  TraceScratch own_scratch_;
  TraceScratch& scratch_;
  ClearOnExit clear_on_exit_{scratch_};
  const double* X_;
  const double* Y_;
  const double* Z_;
  double level_;
  bool corner_mask_;
  std::size_t nr_, nc_;
  std::vector<Traced> traced_;
  std::vector<Step> walk_;  // the segments of the line being traced
};

// Every cell of a grid of Z's shape.
CellWindow whole_grid(const Grid& Z) {
  if (Z.rows() < 2 || Z.cols() < 2) return {};
  return {0, Z.rows() - 1, 0, Z.cols() - 1};
}

}  // namespace

void check_shapes(const Grid& X, const Grid& Y, const Grid& Z) {
  if (X.rows() != Z.rows() || X.cols() != Z.cols() || Y.rows() != Z.rows() || Y.cols() != Z.cols()) {
    throw NumericError("Các lưới tọa độ X, Y và cao độ Z phải cùng kích thước.");
  }
}

std::vector<Polyline> trace_level(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                  const ContourOptions& options) {
  check_shapes(X, Y, Z);
  return Tracer(X, Y, Z, level, options).run(whole_grid(Z));
}

std::vector<Polyline> trace_level_through(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                          const CellWindow& window, const ContourOptions& options) {
  check_shapes(X, Y, Z);
  const CellWindow all = whole_grid(Z);
  const CellWindow cut{window.r0, std::min(window.r1, all.r1), window.c0, std::min(window.c1, all.c1)};
  return Tracer(X, Y, Z, level, options).run(cut);
}

namespace {

// A cell spanning more buckets than this is looked at for every level.
constexpr std::size_t kMaxBucketsPerCell = 64;

}  // namespace

LevelIndex::LevelIndex(const Grid& Z, const CellWindow& window) {
  const CellWindow all = whole_grid(Z);
  const CellWindow cut{window.r0, std::min(window.r1, all.r1), window.c0, std::min(window.c1, all.c1)};
  if (cut.r0 >= cut.r1 || cut.c0 >= cut.c1) return;
  const std::size_t nc = Z.cols();
  // The heights cell (r, c) spans; false for a cell with two missing corners
  // or more, a hole that no line crosses. One with a single missing corner is
  // crossed, if at all, between the heights of its other three (the triangle
  // they make).
  const auto span_of = [&](std::size_t r, std::size_t c, double& lo, double& hi) {
    const double z[4] = {Z(r, c), Z(r, c + 1), Z(r + 1, c + 1), Z(r + 1, c)};
    lo = std::numeric_limits<double>::infinity(), hi = -lo;
    int missing = 0;
    for (const double h : z) {
      if (std::isnan(h)) {
        ++missing;
      } else {
        lo = std::min(lo, h), hi = std::max(hi, h);
      }
    }
    return missing < 2;
  };
  // Calls f(cell, lo, hi) for every cell of the window that is no hole, row
  // by row: three passes over the heights instead of a list of every cell.
  const auto each_cell = [&](auto&& f) {
    for (std::size_t r = cut.r0; r < cut.r1; ++r) {
      for (std::size_t c = cut.c0; c < cut.c1; ++c) {
        double lo, hi;
        if (span_of(r, c, lo, hi)) f(static_cast<std::uint32_t>(r * (nc - 1) + c), lo, hi);
      }
    }
  };
  double zlo = std::numeric_limits<double>::infinity(), zhi = -zlo, sum = 0;
  std::size_t count = 0;
  each_cell([&](std::uint32_t, double lo, double hi) {
    zlo = std::min(zlo, lo), zhi = std::max(zhi, hi);
    sum += hi - lo;
    ++count;
  });
  if (count == 0) return;
  // Buckets about as wide as a cell's mean span, so that a cell is listed
  // about twice; at most a few per cell in all.
  z0_ = zlo;
  width_ = std::max({sum / static_cast<double>(count), (zhi - zlo) / (4.0 * static_cast<double>(count)), 1e-9});
  const auto bucket = [this](double z) { return static_cast<std::size_t>(std::floor((z - z0_) / width_)); };
  const std::size_t buckets = bucket(zhi) + 1;
  starts_.assign(buckets + 1, 0);
  each_cell([&](std::uint32_t cell, double lo, double hi) {
    const std::size_t k0 = bucket(lo), k1 = bucket(hi);
    if (k1 - k0 >= kMaxBucketsPerCell) {
      always_.push_back(cell);
      return;
    }
    for (std::size_t k = k0; k <= k1; ++k) ++starts_[k + 1];
  });
  for (std::size_t k = 0; k < buckets; ++k) starts_[k + 1] += starts_[k];
  cells_.resize(starts_.back());
  std::vector<std::size_t> fill(starts_.begin(), starts_.end() - 1);
  each_cell([&](std::uint32_t cell, double lo, double hi) {
    const std::size_t k0 = bucket(lo), k1 = bucket(hi);
    if (k1 - k0 >= kMaxBucketsPerCell) return;
    for (std::size_t k = k0; k <= k1; ++k) cells_[fill[k]++] = cell;
  });
}

std::span<const std::uint32_t> LevelIndex::cells_near(double level) const {
  // A cell that level crosses has its lowest corner at or below it and its
  // highest above it, so it is listed under the level's bucket (the bucket of
  // a height never decreases with the height).
  if (starts_.empty() || !(level >= z0_)) return {};
  const double k = std::floor((level - z0_) / width_);
  if (!(k < static_cast<double>(starts_.size() - 1))) return {};
  const auto b = static_cast<std::size_t>(k);
  return std::span<const std::uint32_t>(cells_).subspan(starts_[b], starts_[b + 1] - starts_[b]);
}

std::vector<Polyline> trace_level_through(const Grid& X, const Grid& Y, const Grid& Z, double level,
                                          const LevelIndex& index, TraceScratch& scratch,
                                          const ContourOptions& options) {
  check_shapes(X, Y, Z);
  return Tracer(X, Y, Z, level, options, &scratch).run(index.cells_near(level), index.cells_always());
}

ContourSet trace_contours(const Grid& X, const Grid& Y, const Grid& Z, std::span<const double> levels,
                          const ContourOptions& options) {
  check_shapes(X, Y, Z);
  ContourSet cs;
  cs.levels.assign(levels.begin(), levels.end());
  // Each level looks only at the cells that reach it (the same lines as a
  // scan of the whole grid); the levels are traced side by side, each thread
  // keeping its visited bits from one level to the next.
  const LevelIndex index(Z, whole_grid(Z));
  cs.allsegs = base::parallel_map_with(
      levels.size(), [] { return TraceScratch{}; },
      [&](TraceScratch& scratch, std::size_t i) {
        return Tracer(X, Y, Z, levels[i], options, &scratch).run(index.cells_near(levels[i]), index.cells_always());
      });
  return cs;
}

const ContourSet& ContourAxes::contour(const Grid& X, const Grid& Y, const Grid& Z, std::span<const double> levels,
                                       const ContourOptions& options) {
  sets_.push_back(trace_contours(X, Y, Z, levels, options));
  return sets_.back();
}

}  // namespace rc::numeric
