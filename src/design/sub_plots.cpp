#include "design/sub_plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>

#include "base/numtext.h"
#include "base/work_pool.h"
#include "design/contour_pieces.h"
#include "design/draw3d.h"
#include "geo/disjoint_polygons.h"
#include "geo/min_area_rect.h"
#include "geo/polygon_split.h"

namespace rc::design {

namespace {

// Thresholds of the split (metres, square metres).
constexpr double kJoinDistance = 20;         // a piece joins a branch whose last piece is nearer
constexpr double kCorridorHalfWidth = 10.0;  // a branch's sub-plot: its pieces' corridor
constexpr double kMinBranchArea = 200.0;     // a branch's sub-plot must be larger
constexpr double kMinCutPieceArea = 100;     // a cut's piece must be larger
constexpr double kCutAreaShare = 0.95;       // a cut must keep this share of the area
constexpr double kMinAreaClean = 500.0;      // MIN_AREA_CLEAN: smaller sub-plots are merged
constexpr double kNeighbourSearch = 2.0;
constexpr double kLoneMinArea = 150;  // a small piece without neighbour must be larger
constexpr double kMergeClean = 0.1;   // buffer out and back after a merge
constexpr double kSimplifyTolerance = 0.1;
constexpr double kOutlineLift = 20;
constexpr int kQuadSegs = 16;
constexpr double kMitreLimit = 5.0;

using Branch = std::vector<geo::Geom>;

// Contour pieces from the top down, chained into branches: a piece joins the
// first branch (oldest first) whose last piece lies near it, even one that
// took a piece of the same level. A branch's last piece is kept prepared (an
// index of its segments answers the distance), and one whose box lies as far
// from the piece's box is passed over unmeasured.
std::vector<Branch> scan_branches(const SplitContext& ctx, const geo::Geom& clean_poly, double z_max, double z_min,
                                  double step) {
  struct Last {
    geo::Envelope box;
    std::unique_ptr<geo::Prepared> prepared;
  };
  std::vector<Branch> all_branches;
  std::vector<Last> last;  // of each branch: its last piece
  // The scan's tracing surface: the levels below the current one are traced
  // ahead, side by side, and each is let go of once its pieces are chained.
  PolygonContours scan(ctx.grid, clean_poly, "snap");
  double curr_z = z_max;
  while (curr_z > z_min) {
    std::vector<geo::Geom> pieces;
    for (const geo::Geom& piece : scan.at(curr_z, -step)) pieces.push_back(piece.clone());
    scan.forget_above(curr_z - step / 2);
    for (geo::Geom& s : pieces) {
      const geo::Envelope box = s.extent();
      std::size_t taker = 0;
      while (taker < all_branches.size() &&
             !(last[taker].box.distance(box) < kJoinDistance && last[taker].prepared->distance(s) < kJoinDistance)) {
        ++taker;
      }
      if (taker == all_branches.size()) {
        all_branches.emplace_back();
        last.emplace_back();
      }
      all_branches[taker].push_back(std::move(s));
      last[taker] = {box, std::make_unique<geo::Prepared>(all_branches[taker].back())};
    }
    curr_z -= step;
  }
  return all_branches;
}

struct RankedBranch {
  geo::Geom branch_union;
  geo::Geom mask;  // the corridor of its pieces
  const Branch* pieces;
};

// The branches, longest union first; equal lengths keep their creation order.
// Each branch's union and corridor are made side by side on the build's share
// of the cores, each thread in a GEOS context of its own with its own copies
// of the pieces (the buffers of long branches are most of the split's work).
std::vector<RankedBranch> order_branches(const geo::Geos& geos, const std::vector<Branch>& all_branches) {
  std::vector<std::vector<std::string>> wkb(all_branches.size());
  for (std::size_t i = 0; i < all_branches.size(); ++i) {
    for (const geo::Geom& piece : all_branches[i]) wkb[i].push_back(piece.wkb());
  }
  struct Made {
    std::string branch_union, mask;
  };
  const std::vector<Made> made = base::parallel_map_with(
      all_branches.size(), [] { return std::make_unique<geo::Geos>(); },
      [&wkb](std::unique_ptr<geo::Geos>& own, std::size_t i) {
        std::vector<geo::Geom> pieces;
        for (const std::string& w : wkb[i]) pieces.push_back(own->from_wkb(w));
        const geo::Geom branch_union = own->union_of(pieces);
        const geo::Geom mask = branch_union.buffer_styled(kCorridorHalfWidth, kQuadSegs, GEOSBUF_CAP_FLAT,
                                                          GEOSBUF_JOIN_MITRE, kMitreLimit);
        return Made{branch_union.wkb(), mask.wkb()};
      });
  std::vector<RankedBranch> ranked;
  std::vector<double> lengths;
  for (std::size_t i = 0; i < all_branches.size(); ++i) {
    ranked.push_back({geos.from_wkb(made[i].branch_union), geos.from_wkb(made[i].mask), &all_branches[i]});
    lengths.push_back(ranked.back().branch_union.length());
  }
  std::vector<std::size_t> order(ranked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
  std::vector<RankedBranch> sorted;
  for (std::size_t i : order) sorted.push_back(std::move(ranked[i]));
  return sorted;
}

// The cut line of a peak branch, or nothing when it holds no closed contour;
// puts the item that says which kind of cut it is.
std::optional<std::vector<geo::XY>> peak_cut_line(const SplitContext& ctx, const Branch& pieces) {
  std::vector<const geo::Geom*> rings;
  for (const geo::Geom& p : pieces) {
    if (p.is_ring()) rings.push_back(&p);
  }
  auto cut = summit_cut_line(rings);
  if (rings.size() > 1) {
    ctx.post("log", "    + Đã nối " + std::to_string(rings.size()) + " điểm đỉnh " + ctx.name_b +
                        " thành đường xương sống.");
  } else if (rings.size() == 1) {
    ctx.post("log", "  " + ctx.name_b + "  + Đã xác định trục cắt từ một đỉnh duy nhất.");
  }
  return cut;
}

// One sub-plot per branch, longest first: the corridor of its pieces that no
// earlier branch took; a peak's is cut apart along its summit line.
std::vector<geo::Geom> carve_sub_plots(const SplitContext& ctx, const geo::Geom& clean_poly,
                                       const std::vector<RankedBranch>& branches) {
  std::vector<geo::Geom> sub_plots;
  geo::DisjointPolygons occupied_zones(clean_poly.ctx());
  for (std::size_t i = 0; i < branches.size(); ++i) {
    const geo::Geom& branch_union = branches[i].branch_union;
    const geo::Geom& mask = branches[i].mask;
    geo::Geom current_sub_plot = occupied_zones.less_held(geo::polygonal_part(clean_poly.intersection(mask)));
    if (current_sub_plot.is_empty() || current_sub_plot.area() <= kMinBranchArea) continue;

    std::vector<geo::Geom> parts;
    const bool is_peak = i == 0 || branch_union.is_ring();
    if (is_peak) {
      ctx.post("log", ctx.name_b + " --> Đang phân tích cấu trúc đỉnh phức tạp cho lô " + std::to_string(i) + "...");
      if (const auto cut_line = peak_cut_line(ctx, *branches[i].pieces)) {
        parts = cut_peak(ctx, current_sub_plot, *cut_line);
      }
    }
    if (parts.empty()) parts.push_back(std::move(current_sub_plot));

    for (geo::Geom& part : parts) {
      occupied_zones.add(part.clone());
      sub_plots.push_back(std::move(part));
    }
  }
  return sub_plots;
}

geo::XY midpoint(geo::XY a, geo::XY b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Through several summit rings: their centres, sorted by x then y, extended
// at each end by five times the end-to-end vector.
std::vector<geo::XY> spine_through(std::span<const geo::Geom* const> rings) {
  std::vector<geo::XY> centers;
  for (const geo::Geom* r : rings) centers.push_back(r->centroid());
  std::stable_sort(centers.begin(), centers.end(),
                   [](geo::XY a, geo::XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const geo::XY p_start = centers.front(), p_end = centers.back();
  double dx = p_end.x - p_start.x, dy = p_end.y - p_start.y;
  if (std::abs(dx) < 0.1 && std::abs(dy) < 0.1) dx = 1, dy = 0;
  std::vector<geo::XY> cut{{p_start.x - 5 * dx, p_start.y - 5 * dy}};
  cut.insert(cut.end(), centers.begin(), centers.end());
  cut.push_back({p_end.x + 5 * dx, p_end.y + 5 * dy});
  return cut;
}

// Through one summit ring: the long centre line of its least-area rectangle,
// extended at each end by twenty times its own length.
std::vector<geo::XY> axis_of(const geo::Geom& ring) {
  const std::array<geo::XY, 4> c = geo::minimum_area_rectangle(ring.coords());
  const double d01 = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
  const double d12 = std::hypot(c[2].x - c[1].x, c[2].y - c[1].y);
  geo::XY p1, p2;
  if (d01 > d12) {
    p1 = midpoint(c[1], c[2]), p2 = midpoint(c[3], c[0]);
  } else {
    p1 = midpoint(c[0], c[1]), p2 = midpoint(c[2], c[3]);
  }
  const double dx = p2.x - p1.x, dy = p2.y - p1.y;
  return {{p1.x - 20 * dx, p1.y - 20 * dy}, {p2.x + 20 * dx, p2.y + 20 * dy}};
}

}  // namespace

std::optional<std::vector<geo::XY>> summit_cut_line(std::span<const geo::Geom* const> rings) {
  if (rings.size() > 1) return spine_through(rings);
  if (rings.size() == 1) return axis_of(*rings.front());
  return std::nullopt;
}

std::vector<geo::Geom> cut_peak(const SplitContext& ctx, const geo::Geom& current_sub_plot,
                                std::span<const geo::XY> cut_line) {
  try {
    const geo::Geos& geos = current_sub_plot.ctx();
    std::vector<geo::Geom> temp_parts;
    double kept = 0;
    for (geo::Geom& piece : geo::split_polygon(current_sub_plot, geos.line_string(cut_line))) {
      const double a = piece.area();
      if (a > kMinCutPieceArea) {
        kept += a;
        temp_parts.push_back(std::move(piece));
      }
    }
    if (!(kept < kCutAreaShare * current_sub_plot.area())) return temp_parts;
    ctx.post("log", "    ! Canh bao: " + ctx.name_b + "Lenh split co the lam mat du lieu, giu nguyen lo.");
  } catch (const std::exception& e) {
    ctx.post("error", " " + ctx.name_b + ":   ! Loi khi cat: " + e.what() + ", giu nguyen lo.");
  }
  std::vector<geo::Geom> whole;
  whole.push_back(current_sub_plot.clone());
  return whole;
}

std::vector<geo::Geom> merge_small_pieces(std::vector<geo::Geom> sub_plots) {
  std::vector<geo::Geom> exploded_plots;
  for (geo::Geom& p : sub_plots) {
    if (p.is_empty()) continue;
    if (p.type_id() == GEOS_MULTIPOLYGON) {
      const int n = p.num_geometries();
      for (int k = 0; k < n; ++k) exploded_plots.push_back(p.part(k));
    } else {
      exploded_plots.push_back(std::move(p));
    }
  }
  std::vector<geo::Geom> final_plots, garbage_plots;
  for (geo::Geom& p : exploded_plots) {
    (p.area() >= kMinAreaClean ? final_plots : garbage_plots).push_back(std::move(p));
  }

  // Boxes first: a standing sub-plot whose box misses the zone's cannot
  // touch it, and the zone is prepared for the sub-plots that remain.
  std::vector<geo::Envelope> boxes;
  for (const geo::Geom& f : final_plots) boxes.push_back(f.extent());
  for (geo::Geom& g_poly : garbage_plots) {
    const geo::Geom search_zone = g_poly.buffer(kNeighbourSearch, kQuadSegs);
    const geo::Envelope zone_box = search_zone.extent();
    const geo::Prepared zone(search_zone);
    std::size_t best_neighbor_idx = final_plots.size();  // none
    double max_touch_length = 0;
    for (std::size_t idx = 0; idx < final_plots.size(); ++idx) {
      if (!zone_box.meets(boxes[idx]) || !zone.intersects(final_plots[idx])) continue;
      const double touch = search_zone.intersection(final_plots[idx]).length();
      if (touch > max_touch_length) {
        max_touch_length = touch;
        best_neighbor_idx = idx;
      }
    }
    if (best_neighbor_idx < final_plots.size()) {
      geo::Geom& f_poly = final_plots[best_neighbor_idx];
      // GEOS's inward buffer can leave a ring crossing itself, which every
      // later overlay refuses: such a sub-plot is repaired at once.
      f_poly = geo::valid_area(
          f_poly.union_with(g_poly).buffer(kMergeClean, kQuadSegs).buffer(-kMergeClean, kQuadSegs));
      boxes[best_neighbor_idx] = f_poly.extent();
    } else if (g_poly.area() > kLoneMinArea) {
      boxes.push_back(g_poly.extent());
      final_plots.push_back(std::move(g_poly));
    }
  }
  return final_plots;
}

std::vector<geo::Geom> draw_sub_plots(const SplitContext& ctx, const std::vector<geo::Geom>& final_plots, double z) {
  std::vector<geo::Geom> sub_plots_cleaned;
  if (final_plots.empty()) return sub_plots_cleaned;
  const geo::Geos& geos = final_plots.front().ctx();
  // The simplifications, each on its own, side by side (each thread in a
  // GEOS context of its own, on its own copy of the sub-plot).
  std::vector<std::string> wkb;
  for (const geo::Geom& p : final_plots) wkb.push_back(p.wkb());
  const std::vector<std::string> simplified = base::parallel_map_with(
      final_plots.size(), [] { return std::make_unique<geo::Geos>(); },
      [&wkb](std::unique_ptr<geo::Geos>& own, std::size_t i) {
        return geo::valid_area(own->from_wkb(wkb[i]).simplify_preserve_topology(kSimplifyTolerance)).wkb();
      });
  // Simplified one by one, neighbours would overlap along their shared edges
  // (up to the tolerance either way), and the terraces of both would be cut
  // there: each sub-plot leaves to the earlier ones what they hold already.
  geo::DisjointPolygons taken(geos);
  for (std::size_t idx = 0; idx < final_plots.size(); ++idx) {
    geo::Geom clean_p = taken.less_held(geos.from_wkb(simplified[idx]));
    taken.add(clean_p.clone());
    const int color_index = static_cast<int>(idx % 7) + 1;
    draw_poly_3d(clean_p, ctx.msp, sub_plot_layer(ctx.clearn_selected_name, idx), color_index, z);
    sub_plots_cleaned.push_back(std::move(clean_p));
  }
  return sub_plots_cleaned;
}

std::string sub_plot_layer(std::string_view clearn_selected_name, std::size_t idx) {
  return "3D-SUB_PLOT_" + std::string(clearn_selected_name) + "_" + base::format_int(static_cast<std::int64_t>(idx), 2);
}

std::vector<geo::Geom> generate_sub_plots_by_branchnew(const SplitContext& ctx, const geo::Geom& clean_poly,
                                                       double z_max, double z_min, double step) {
  ctx.post("log", "---" + ctx.name_b + " :  Đang phân tích cấu trúc sườn núi (Spatial Partitioning) ---");
  const std::vector<Branch> all_branches = scan_branches(ctx, clean_poly, z_max, z_min, step);
  const std::vector<RankedBranch> branches = order_branches(clean_poly.ctx(), all_branches);
  std::vector<geo::Geom> sub_plots = carve_sub_plots(ctx, clean_poly, branches);

  ctx.post("log", "--- Bat dau hau kiem va ve CAD cho " + std::to_string(sub_plots.size()) + " phan khu thuộc " +
                      ctx.name_b + " ---");
  return draw_sub_plots(ctx, merge_small_pieces(std::move(sub_plots)), z_max + kOutlineLift);
}

}  // namespace rc::design
