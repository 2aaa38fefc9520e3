#include "design/planting_layout.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"

namespace rc::design {

namespace {

// The line members of a clip result, in the result's order.
std::vector<geo::Geom> line_members(const geo::Geom& g) {
  std::vector<geo::Geom> out;
  if (g.is_empty()) return out;
  const int type = g.type_id();
  if (type == GEOS_LINESTRING) {
    out.push_back(g.clone());
  } else if (type == GEOS_MULTILINESTRING || type == GEOS_GEOMETRYCOLLECTION) {
    for (int i = 0; i < g.num_geometries(); ++i) {
      geo::Geom part = g.part(i);
      if (part.type_id() == GEOS_LINESTRING && !part.is_empty()) out.push_back(std::move(part));
    }
  }
  return out;
}

// The sweep frame of one parcel: its turned polygon's bounds and the turned
// set-back area the rows are clipped to.
struct SweepFrame {
  geo::Envelope bounds;
  geo::Geom area;
  bool area_empty = true;
  geo::Envelope area_bounds;
  geo::Rotation back;  // from the sweep frame to the local frame

  // A line outside the set-back area's bounds cannot meet it: no need to
  // ask GEOS (a line on a bound may run along its edge and is asked).
  bool may_meet(double y) const { return !area_empty && y >= area_bounds.miny && y <= area_bounds.maxy; }
};

SweepFrame sweep_frame(const geo::Geom& parcel, const geo::Geom& setback, geo::XY c, double angle) {
  const geo::Rotation turn = geo::Rotation::about(c, -angle);
  SweepFrame f{parcel.rotated(turn).bounds(), setback.rotated(turn), true, {}, geo::Rotation::about(c, angle)};
  f.area_empty = f.area.is_empty();
  if (!f.area_empty) f.area_bounds = f.area.bounds();
  return f;
}

// The pieces of one sweep line, each running from its low-x end, turned
// back into the local frame; pieces shorter than kMinRowLength are dropped.
std::vector<std::vector<geo::XY>> row_pieces(const geo::Geos& geos, const SweepFrame& f, double y) {
  if (!f.may_meet(y)) return {};
  const geo::XY ends[2] = {{f.bounds.minx - 10, y}, {f.bounds.maxx + 10, y}};
  const geo::Geom cut = geos.line_string(ends).intersection(f.area);
  std::vector<std::vector<geo::XY>> out;
  for (const geo::Geom& piece : line_members(cut)) {
    if (piece.length() < kMinRowLength) continue;
    std::vector<geo::XY> pts = piece.coords();
    if (pts.front().x > pts.back().x) std::reverse(pts.begin(), pts.end());
    for (geo::XY& p : pts) p = f.back.apply(p);
    out.push_back(std::move(pts));
  }
  return out;
}

// One parcel's sweep: its set-back area, its frame, its first position and
// how many positions it passes.
struct ParcelSweep {
  geo::Geom setback;
  geo::XY centroid;
  SweepFrame frame;
  double start_y = 0;
  double positions = 0;
};

ParcelSweep parcel_sweep(const geo::Geom& parcel, const RowPlantingParams& p, const SweepLayout& sweep) {
  geo::Geom setback = parcel.buffer(-p.offset_border, 16);
  const geo::XY c = parcel.centroid();
  SweepFrame frame = sweep_frame(parcel, setback, c, p.angle);
  const double start_y = frame.bounds.miny + p.offset_border + p.first_row_dist;
  const double positions = std::floor((frame.bounds.maxy - frame.bounds.miny) / sweep.step) + 5;
  return {std::move(setback), c, std::move(frame), start_y, positions};
}

// How many of the positions start + i x step, i in [0, n), lie in [lo, hi].
double positions_within(double start, double step, double n, double lo, double hi) {
  const double first = std::max(0.0, std::ceil((lo - start) / step));
  const double last = std::min(n - 1, std::floor((hi - start) / step));
  return last >= first ? last - first + 1 : 0;
}

// The mean number of pieces of sample lines spread evenly across the
// set-back area's extent.
double pieces_per_line(const geo::Geos& geos, const SweepFrame& f) {
  constexpr int kSampleLines = 32;
  const double lo = f.area_bounds.miny, hi = f.area_bounds.maxy;
  size_t pieces = 0;
  for (int k = 0; k < kSampleLines; ++k) {
    pieces += row_pieces(geos, f, lo + (k + 0.5) / kSampleLines * (hi - lo)).size();
  }
  return static_cast<double>(pieces) / kSampleLines;
}

LayoutEstimate estimate_sweep(const geo::Geos& geos, const ParcelSweep& s, const SweepLayout& sweep) {
  LayoutEstimate e;
  e.positions = s.positions;
  e.lines = s.positions * sweep.rows_per_bed;
  if (s.frame.area_empty) return e;
  const double lo = s.frame.area_bounds.miny, hi = s.frame.area_bounds.maxy;
  if (sweep.offsets.empty()) {
    // Beds of more rows than a sweep may pass: every row of a position
    // within the extent counts.
    e.labels = positions_within(s.start_y, sweep.step, s.positions, lo, hi);
    e.rows = e.labels * sweep.rows_per_bed;
  } else {
    // A position is labelled when one of its lines, from its lowest offset
    // to its highest, reaches the extent.
    e.labels = positions_within(s.start_y, sweep.step, s.positions, lo - sweep.offsets.back(),
                                hi - sweep.offsets.front());
    for (const double offset : sweep.offsets) {
      e.rows += positions_within(s.start_y + offset, sweep.step, s.positions, lo, hi);
    }
  }
  if (e.rows > 0) e.pieces = e.rows * pieces_per_line(geos, s.frame);
  return e;
}

}  // namespace

SweepLayout sweep_layout(const RowPlantingParams& p) {
  SweepLayout s;
  s.beds = p.has_beds();
  s.step = s.beds ? p.center_dist : p.row_spacing;
  const double u = p.usable_bed_width();
  if (!s.beds || u <= 0) {
    s.offsets = {0.0};
    return s;
  }
  s.rows_per_bed = std::floor(u / p.row_spacing) + 1;
  if (s.rows_per_bed > kMaxSweepLines) return s;
  const auto n = static_cast<int>(s.rows_per_bed);
  for (int k = 0; k < n; ++k) s.offsets.push_back(-(n - 1) * p.row_spacing / 2 + k * p.row_spacing);
  return s;
}

double bed_label_height(double row_spacing) { return row_spacing > 0 ? std::min(2.0, row_spacing * 0.5) : 1.0; }

double row_length(const PlantingRow& row) {
  double total = 0;
  for (size_t i = 1; i < row.coords.size(); ++i) {
    const double dx = row.coords[i].x - row.coords[i - 1].x;
    const double dy = row.coords[i].y - row.coords[i - 1].y;
    total += std::sqrt(dx * dx + dy * dy);
  }
  return total;
}

bool fits_one_parcel(const LayoutEstimate& e, double max_work) {
  return e.lines <= kMaxSweepLines && e.work() <= max_work;
}

SweepTooLarge::SweepTooLarge(const LayoutEstimate& e)
    : std::runtime_error("the layout needs " + base::format_real(e.pieces) + " row pieces and " +
                         base::format_real(e.labels) + " labels over " + base::format_real(e.lines) + " sweep lines"),
      estimate(e) {}

LayoutEstimate estimate_parcel_layout(const geo::Geos& geos, const geo::Geom& parcel, const RowPlantingParams& p,
                                      const SweepLayout& sweep) {
  return estimate_sweep(geos, parcel_sweep(parcel, p, sweep), sweep);
}

geo::Geom parcel_polygon(const geo::Geos& geos, const std::vector<geo::XY>& vertices) {
  const bool closed = !vertices.empty() && vertices.front() == vertices.back();
  if (vertices.size() + (closed ? 0 : 1) < 4) {
    throw geo::GeosError("không tạo được đa giác lô từ " + std::to_string(vertices.size()) + " đỉnh");
  }
  geo::Geom poly = geos.polygon_closed(vertices).enclosed_area();
  if (poly.is_empty()) throw geo::GeosError("ranh giới lô không bao diện tích nào: các đỉnh thẳng hàng hoặc trùng nhau");
  return poly;
}

ParcelLayout layout_parcel_rows(const geo::Geos& geos, const geo::Geom& parcel, const RowPlantingParams& p,
                                const SweepLayout& sweep, double max_work) {
  const ParcelSweep s = parcel_sweep(parcel, p, sweep);
  const LayoutEstimate estimate = estimate_sweep(geos, s, sweep);
  if (!fits_one_parcel(estimate, max_work)) throw SweepTooLarge(estimate);

  ParcelLayout out;
  out.area_total = parcel.area();
  out.area_usable = s.setback.area();
  out.centroid = s.centroid;
  const int n_positions = static_cast<int>(s.positions);
  for (int i = 0; i < n_positions; ++i) {
    const double y = s.start_y + i * sweep.step;
    const int n = out.bed_count() + 1;
    const size_t first = out.rows.size();
    for (size_t r = 0; r < sweep.offsets.size(); ++r) {
      for (auto& pts : row_pieces(geos, s.frame, y + sweep.offsets[r])) {
        std::string label =
            sweep.beds ? "L" + std::to_string(n) + "-H" + std::to_string(r + 1) : "H" + std::to_string(n);
        PlantingRow row{std::move(pts), std::move(label)};
        out.total_len += row_length(row);
        out.rows.push_back(std::move(row));
      }
    }
    if (out.rows.size() > first) {
      out.positions.push_back({n, first, (sweep.beds ? "L" : "H") + std::to_string(n)});
    }
    // A parcel whose shape gives far more pieces per line than the sample
    // lines found stops here, its work still bounded.
    const auto pieces = static_cast<double>(out.rows.size());
    const auto labels = static_cast<double>(out.positions.size());
    if (pieces + kLabelWork * labels > max_work) {
      LayoutEstimate seen = estimate;
      seen.pieces = std::max(seen.pieces, pieces);
      seen.labels = std::max(seen.labels, labels);
      throw SweepTooLarge(seen);
    }
  }
  return out;
}

}  // namespace rc::design
