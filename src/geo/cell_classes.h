// Which cells of an axis-aligned lattice lie wholly inside an area, wholly
// outside it, or meet its boundary: for telling at once, of a point of a
// line traced on the lattice, that it lies strictly inside or strictly
// outside, without asking GEOS.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geo/geos.h"

namespace rc::geo {

class CellClasses {
 public:
  enum Class : std::uint8_t { kOutside = 0, kInside = 1, kUnsure = 2 };

  // The cells between the lattice's nodes: cell (r, c) spans xs[c] .. xs[c + 1]
  // and ys[r] .. ys[r + 1]; xs and ys ascend. A cell that any edge of the
  // area's rings meets (touching counts, with a margin far above rounding)
  // is unsure; every other cell lies wholly in the area's interior or wholly
  // outside it, as its corner does (geo::interior_mask).
  CellClasses(const Geom& area, std::span<const double> xs, std::span<const double> ys);

  // The cells whose boxes hold p, as ranges of rows and columns; false when
  // p lies beyond the lattice.
  struct Cells {
    std::size_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;  // inclusive
  };
  bool cells_of(XY p, Cells& out) const;
  Class of_cells(const Cells& cells) const;

  // Of p: kInside when every cell whose box holds p lies in the interior,
  // kOutside when every such cell lies outside or p lies beyond the area's
  // box, kUnsure otherwise (a cell on the boundary, cells that disagree, or
  // p beyond the lattice but within the area's box).
  // cells, when given, are p's (cells_of), found already.
  Class at(XY p, const Cells* cells = nullptr) const;


 private:
  Class cell(std::size_t r, std::size_t c) const { return static_cast<Class>(classes_[r * (xs_.size() - 1) + c]); }

  std::vector<double> xs_, ys_;
  Envelope box_;
  double eps_ = 0;
  std::vector<std::uint8_t> classes_;  // one per cell, row by row
};

}  // namespace rc::geo
