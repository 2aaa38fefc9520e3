#include "geo/cell_classes.h"

#include <algorithm>
#include <cmath>

#include "geo/interior_mask.h"

namespace rc::geo {

namespace {

// The cell of an axis (between axis[i] and axis[i + 1]) that holds v, the
// first or last for values beyond it: guessed from the mean spacing (a
// lattice's axis is nearly even) and put right by comparing.
std::size_t cell_of(const std::vector<double>& axis, double v) {
  const std::size_t last = axis.size() - 2;
  const double step = (axis.back() - axis.front()) / static_cast<double>(last + 1);
  const double guess = std::floor((v - axis.front()) / step);
  std::size_t i = guess <= 0 ? 0 : guess >= static_cast<double>(last) ? last : static_cast<std::size_t>(guess);
  while (i > 0 && axis[i] > v) --i;
  while (i < last && axis[i + 1] <= v) ++i;
  return i;
}

// The cells of an axis whose spans hold [lo, hi]; false when the range lies
// wholly beyond the axis.
bool cell_range(const std::vector<double>& axis, double lo, double hi, std::size_t& first, std::size_t& last) {
  if (axis.size() < 2 || hi < axis.front() || lo > axis.back()) return false;
  first = cell_of(axis, lo);
  last = cell_of(axis, hi);
  return true;
}

}  // namespace

CellClasses::CellClasses(const Geom& area, std::span<const double> xs, std::span<const double> ys)
    : xs_(xs.begin(), xs.end()), ys_(ys.begin(), ys.end()) {
  box_ = area.extent();
  if (xs_.size() < 2 || ys_.size() < 2 || area.is_empty()) return;
  const std::size_t cols = xs_.size() - 1, rows = ys_.size() - 1;
  double scale = 1.0;
  for (double v : {box_.minx, box_.miny, box_.maxx, box_.maxy, xs_.front(), xs_.back(), ys_.front(), ys_.back()}) {
    scale = std::max(scale, std::abs(v));
  }
  eps_ = 1e-9 * scale;

  // Every corner's side, then the cells the rings' edges meet.
  const std::vector<std::uint8_t> corners = interior_mask(area, xs_, ys_);
  classes_.resize(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) classes_[r * cols + c] = corners[r * xs_.size() + c] ? kInside : kOutside;
  }
  for (const std::vector<XY>& ring : area.polygon_rings()) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const XY a = ring[i], b = ring[i + 1];
      std::size_t r0, r1;
      if (!cell_range(ys_, std::min(a.y, b.y) - eps_, std::max(a.y, b.y) + eps_, r0, r1)) continue;
      for (std::size_t r = r0; r <= r1; ++r) {
        // The edge's x-range within the row's band (all of it when level).
        const double ylo = std::max(ys_[r], std::min(a.y, b.y)), yhi = std::min(ys_[r + 1], std::max(a.y, b.y));
        double xlo = std::min(a.x, b.x), xhi = std::max(a.x, b.x);
        if (b.y != a.y) {
          const double x_at_lo = a.x + (ylo - a.y) * (b.x - a.x) / (b.y - a.y);
          const double x_at_hi = a.x + (yhi - a.y) * (b.x - a.x) / (b.y - a.y);
          xlo = std::max(xlo, std::min(x_at_lo, x_at_hi));
          xhi = std::min(xhi, std::max(x_at_lo, x_at_hi));
        }
        const double tol = eps_ * (1.0 + std::abs(b.y != a.y ? (b.x - a.x) / (b.y - a.y) : 0.0));
        std::size_t c0, c1;
        if (!cell_range(xs_, xlo - tol, xhi + tol, c0, c1)) continue;
        std::fill(classes_.begin() + r * cols + c0, classes_.begin() + r * cols + c1 + 1, kUnsure);
      }
    }
  }
}

bool CellClasses::cells_of(XY p, Cells& out) const {
  if (classes_.empty()) return false;
  return cell_range(ys_, p.y - eps_, p.y + eps_, out.r0, out.r1) &&
         cell_range(xs_, p.x - eps_, p.x + eps_, out.c0, out.c1) && !(p.x < xs_.front() || p.x > xs_.back()) &&
         !(p.y < ys_.front() || p.y > ys_.back());
}

CellClasses::Class CellClasses::of_cells(const Cells& cells) const {
  const Class first = cell(cells.r0, cells.c0);
  if (first == kUnsure) return kUnsure;
  for (std::size_t r = cells.r0; r <= cells.r1; ++r) {
    for (std::size_t c = cells.c0; c <= cells.c1; ++c) {
      if (cell(r, c) != first) return kUnsure;
    }
  }
  return first;
}

CellClasses::Class CellClasses::at(XY p, const Cells* known) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kUnsure;
  if (p.x < box_.minx - eps_ || p.x > box_.maxx + eps_ || p.y < box_.miny - eps_ || p.y > box_.maxy + eps_) {
    return kOutside;
  }
  if (known) return of_cells(*known);
  Cells cells;
  if (!cells_of(p, cells)) return kUnsure;
  return of_cells(cells);
}

}  // namespace rc::geo
