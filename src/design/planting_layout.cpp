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

SweepTooLarge::SweepTooLarge(double positions, double lines)
    : std::runtime_error("the sweep needs " + base::format_real(lines) + " lines"), positions(positions), lines(lines) {}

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
                                const SweepLayout& sweep) {
  ParcelLayout out;
  out.area_total = parcel.area();
  const geo::Geom setback = parcel.buffer(-p.offset_border, 16);
  out.area_usable = setback.area();
  out.centroid = parcel.centroid();
  const SweepFrame frame = sweep_frame(parcel, setback, out.centroid, p.angle);

  const double start_y = frame.bounds.miny + p.offset_border + p.first_row_dist;
  const double positions = std::floor((frame.bounds.maxy - frame.bounds.miny) / sweep.step) + 5;
  const double lines = positions * sweep.rows_per_bed;
  if (!(lines <= kMaxSweepLines)) throw SweepTooLarge(positions, lines);

  const int n_positions = static_cast<int>(positions);
  for (int i = 0; i < n_positions; ++i) {
    const double y = start_y + i * sweep.step;
    const int n = out.bed_count() + 1;
    const size_t first = out.rows.size();
    for (size_t r = 0; r < sweep.offsets.size(); ++r) {
      for (auto& pts : row_pieces(geos, frame, y + sweep.offsets[r])) {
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
  }
  return out;
}

}  // namespace rc::design
