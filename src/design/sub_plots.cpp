#include "design/sub_plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/numtext.h"
#include "base/work_pool.h"
#include "design/contour_pieces.h"
#include "design/draw3d.h"
#include "geo/disjoint_polygons.h"
#include "geo/geos.h"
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
constexpr double kSeamReach = 1.0;    // the closing after a merge is made this far around the piece
constexpr double kSimplifyTolerance = 0.1;
constexpr double kSpeckArea = 1e-4;  // parts of less area are dropped from a merge and from an outline
constexpr std::size_t kProgressPieces = 50;  // the post-check tells its progress from this many small pieces
constexpr double kOutlineLift = 20;
// The drawing keeps micrometres: an outline is drawn from its sub-plot put on
// that grid (kept valid), so that no ring as written crosses or touches
// itself where two vertices lie closer than the grid.
constexpr double kOutlineGrid = 1e-6;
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

namespace {

// A standing sub-plot of the post-check: the polygon it stood as, and what
// each small piece it took added there. The pieces are dissolved into it once
// all have joined, so that a merge costs what the piece and its surroundings
// cost, however large the sub-plot has grown.
struct Standing {
  geo::Geom base;
  geo::Envelope base_box;
  bool original = true;  // one of the sub-plots of 500 m2 or more (its clips are made ahead)
  std::vector<geo::Geom> patches;
  std::vector<geo::Envelope> patch_boxes;
};

// What a small piece's search needs that no earlier merge changes, made on
// the pool: its 2 m zone and the zone's box, and each sub-plot of 500 m2 or
// more whose box meets the zone's, cut to that box.
struct PieceZone {
  std::string zone;
  geo::Envelope zone_box;
  std::vector<std::pair<std::size_t, std::string>> clips;  // sub-plot index, its part within the box
};

std::vector<PieceZone> piece_zones(const std::vector<geo::Geom>& standing, const std::vector<geo::Geom>& small) {
  std::vector<std::string> standing_wkb, small_wkb;
  std::vector<geo::Envelope> boxes;
  for (const geo::Geom& f : standing) standing_wkb.push_back(f.wkb()), boxes.push_back(f.extent());
  for (const geo::Geom& g : small) small_wkb.push_back(g.wkb());
  // Each thread reads a sub-plot into its own context once, when a piece
  // near it first needs it.
  struct Own {
    geo::Geos geos;
    std::vector<std::optional<geo::Geom>> standing;
  };
  return base::parallel_map_with(
      small.size(),
      [&] {
        auto own = std::make_unique<Own>();
        own->standing.resize(standing_wkb.size());
        return own;
      },
      [&](std::unique_ptr<Own>& own, std::size_t k) {
        const geo::Geom zone = own->geos.from_wkb(small_wkb[k]).buffer(kNeighbourSearch, kQuadSegs);
        PieceZone z{zone.wkb(), zone.extent(), {}};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
          if (!z.zone_box.meets(boxes[i])) continue;
          if (!own->standing[i]) own->standing[i] = own->geos.from_wkb(standing_wkb[i]);
          const geo::Geom clip = geo::area_within(*own->standing[i], z.zone_box);
          if (!clip.is_empty()) z.clips.emplace_back(i, clip.wkb());
        }
        return z;
      });
}

// Each standing sub-plot that took pieces, dissolved with them, side by side.
std::vector<geo::Geom> dissolve(std::vector<Standing>& standing) {
  std::vector<geo::Geom> out;
  if (standing.empty()) return out;
  const geo::Geos& geos = standing.front().base.ctx();
  std::vector<std::vector<std::string>> wkb(standing.size());
  for (std::size_t i = 0; i < standing.size(); ++i) {
    if (standing[i].patches.empty()) continue;
    wkb[i].push_back(standing[i].base.wkb());
    for (const geo::Geom& p : standing[i].patches) wkb[i].push_back(p.wkb());
  }
  const std::vector<std::string> whole = base::parallel_map_with(
      standing.size(), [] { return std::make_unique<geo::Geos>(); },
      [&wkb](std::unique_ptr<geo::Geos>& own, std::size_t i) {
        if (wkb[i].empty()) return std::string();
        std::vector<geo::Geom> parts;
        for (const std::string& w : wkb[i]) parts.push_back(own->from_wkb(w));
        return geo::polygonal_part(own->union_of(parts)).wkb();
      });
  for (std::size_t i = 0; i < standing.size(); ++i) {
    out.push_back(standing[i].patches.empty() ? std::move(standing[i].base) : geos.from_wkb(whole[i]));
  }
  return out;
}

}  // namespace

std::vector<geo::Geom> merge_small_pieces(std::vector<geo::Geom> sub_plots, const MergeProgress& progress) {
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
  if (garbage_plots.empty()) return final_plots;
  const geo::Geos& geos = garbage_plots.front().ctx();

  const std::vector<PieceZone> zones = piece_zones(final_plots, garbage_plots);
  std::vector<Standing> standing;
  for (geo::Geom& f : final_plots) {
    const geo::Envelope box = f.extent();
    standing.push_back({std::move(f), box, true, {}, {}});
  }

  // The pieces in order, each against the sub-plots as the earlier merges
  // left them: a sub-plot counts when its own part, or what a merge added to
  // it, lies in the zone's box (a lone piece kept is a sub-plot of its own).
  // Only the parts within the box are measured, and the closing after a
  // merge is made around the seam alone: the sub-plot is closed already
  // everywhere else.
  for (std::size_t k = 0; k < garbage_plots.size(); ++k) {
    geo::Geom& g_poly = garbage_plots[k];
    const PieceZone& pz = zones[k];
    const geo::Geom search_zone = geos.from_wkb(pz.zone);
    const geo::Envelope& zone_box = pz.zone_box;
    std::size_t best_neighbor_idx = standing.size();  // none
    double max_touch_length = 0;
    geo::Geom best_local;  // the best neighbour within the zone's box
    std::size_t next_clip = 0;
    for (std::size_t idx = 0; idx < standing.size(); ++idx) {
      const Standing& s = standing[idx];
      std::vector<geo::Geom> parts;
      if (s.original) {
        while (next_clip < pz.clips.size() && pz.clips[next_clip].first < idx) ++next_clip;
        if (next_clip < pz.clips.size() && pz.clips[next_clip].first == idx) {
          parts.push_back(geos.from_wkb(pz.clips[next_clip].second));
        }
      } else if (zone_box.meets(s.base_box)) {
        parts.push_back(geo::area_within(s.base, zone_box));
      }
      for (std::size_t p = 0; p < s.patches.size(); ++p) {
        if (zone_box.meets(s.patch_boxes[p])) parts.push_back(geo::area_within(s.patches[p], zone_box));
      }
      if (parts.empty()) continue;
      geo::Geom local = parts.size() == 1 ? std::move(parts.front()) : geos.union_of(parts);
      if (local.is_empty()) continue;
      const double touch = search_zone.intersection(local).length();
      if (touch > max_touch_length) {
        max_touch_length = touch;
        best_neighbor_idx = idx;
        best_local = std::move(local);
      }
    }
    if (best_neighbor_idx < standing.size()) {
      // The union buffered out and back around the piece: a closing is local
      // (whether a point is in it depends on what lies within 0.2 m), so the
      // neighbour cut to the piece's box grown by a metre closes there as the
      // whole would. GEOS's inward buffer can leave a ring crossing itself,
      // which every later overlay refuses: such a patch is repaired at once,
      // and the specks the repair leaves beside it go.
      const geo::Envelope seam = g_poly.extent().grown(kSeamReach);
      geo::Geom patch = geo::without_specks(
          geo::area_within(best_local, seam).union_with(g_poly).buffer(kMergeClean, kQuadSegs).buffer(-kMergeClean, kQuadSegs),
          kSpeckArea);
      Standing& s = standing[best_neighbor_idx];
      s.patch_boxes.push_back(patch.extent());
      s.patches.push_back(std::move(patch));
    } else if (g_poly.area() > kLoneMinArea) {
      const geo::Envelope box = g_poly.extent();
      standing.push_back({std::move(g_poly), box, false, {}, {}});
    }
    if (progress) progress(k + 1, garbage_plots.size());
  }
  return dissolve(standing);
}

std::vector<geo::Geom> draw_sub_plots(const SplitContext& ctx, const std::vector<geo::Geom>& final_plots, double z) {
  std::vector<geo::Geom> sub_plots_cleaned;
  if (final_plots.empty()) return sub_plots_cleaned;
  const geo::Geos& geos = final_plots.front().ctx();
  // The simplifications, each on its own, side by side (each thread in a
  // GEOS context of its own, on its own copy of the sub-plot).
  std::vector<std::string> wkb;
  for (const geo::Geom& p : final_plots) wkb.push_back(p.wkb());
  struct Simplified {
    std::string wkb;
    geo::Envelope box;
  };
  const std::vector<Simplified> simplified = base::parallel_map_with(
      final_plots.size(), [] { return std::make_unique<geo::Geos>(); },
      [&wkb](std::unique_ptr<geo::Geos>& own, std::size_t i) {
        const geo::Geom s = geo::valid_area(own->from_wkb(wkb[i]).simplify_preserve_topology(kSimplifyTolerance));
        return Simplified{s.wkb(), s.extent()};
      });
  // Simplified one by one, neighbours would overlap along their shared edges
  // (up to the tolerance either way), and the terraces of both would be cut
  // there: each sub-plot leaves to the earlier ones what they hold. What the
  // earlier ones hold, less what those before them held, is all that the
  // earlier simplified sub-plots cover, so each sub-plot is cut by its
  // simplified earlier neighbours, side by side with the others. Specks and
  // parts of no area that the cut leaves where edges nearly meet go. The
  // outline drawn is the sub-plot on the drawing's grid of micrometres.
  struct Own {
    geo::Geos geos;
    std::vector<std::optional<geo::Geom>> simplified;
  };
  struct Cleaned {
    std::string sub_plot, outline;
  };
  const std::vector<Cleaned> cleaned = base::parallel_map_with(
      final_plots.size(),
      [&] {
        auto own = std::make_unique<Own>();
        own->simplified.resize(simplified.size());
        return own;
      },
      [&simplified](std::unique_ptr<Own>& own, std::size_t i) {
        const auto get = [&](std::size_t j) -> const geo::Geom& {
          if (!own->simplified[j]) own->simplified[j] = own->geos.from_wkb(simplified[j].wkb);
          return *own->simplified[j];
        };
        const geo::Geom& g = get(i);
        std::vector<const geo::Geom*> near;
        std::optional<geo::Prepared> prepared;
        for (std::size_t j = 0; j < i; ++j) {
          if (!simplified[i].box.meets(simplified[j].box)) continue;
          if (!prepared) prepared.emplace(g);
          if (prepared->intersects(get(j))) near.push_back(&get(j));
        }
        geo::Geom rest = near.empty()         ? g.clone()
                         : near.size() == 1 ? g.difference(*near.front())
                                            : g.difference(own->geos.union_of(near));
        const geo::Geom clean = geo::without_specks(std::move(rest), kSpeckArea);
        return Cleaned{clean.wkb(), clean.on_grid(kOutlineGrid).wkb()};
      });
  for (std::size_t idx = 0; idx < final_plots.size(); ++idx) {
    geo::Geom clean_p = geos.from_wkb(cleaned[idx].sub_plot);
    const int color_index = static_cast<int>(idx % 7) + 1;
    draw_poly_3d(geos.from_wkb(cleaned[idx].outline), ctx.msp, sub_plot_layer(ctx.clearn_selected_name, idx),
                 color_index, z);
    sub_plots_cleaned.push_back(std::move(clean_p));
  }
  return sub_plots_cleaned;
}

std::string sub_plot_layer(std::string_view clearn_selected_name, std::size_t idx) {
  return "3D-SUB_PLOT_" + std::string(clearn_selected_name) + "_" + base::format_int(static_cast<std::int64_t>(idx), 2);
}

std::vector<geo::Geom> carve_slope(const SplitContext& ctx, const geo::Geom& clean_poly, double z_max, double z_min,
                                   double step) {
  const std::vector<Branch> all_branches = scan_branches(ctx, clean_poly, z_max, z_min, step);
  const std::vector<RankedBranch> branches = order_branches(clean_poly.ctx(), all_branches);
  return carve_sub_plots(ctx, clean_poly, branches);
}

std::vector<geo::Geom> generate_sub_plots_by_branchnew(const SplitContext& ctx, const geo::Geom& clean_poly,
                                                       double z_max, double z_min, double step) {
  ctx.post("log", "---" + ctx.name_b + " :  Đang phân tích cấu trúc sườn núi (Spatial Partitioning) ---");
  std::vector<geo::Geom> sub_plots = carve_slope(ctx, clean_poly, z_max, z_min, step);

  ctx.post("log", "--- Bat dau hau kiem va ve CAD cho " + std::to_string(sub_plots.size()) + " phan khu thuộc " +
                      ctx.name_b + " ---");
  // The post-check's progress on a parcel of many pieces: at every tenth of
  // them, as the split and the search tell theirs.
  const MergeProgress progress = [&ctx](std::size_t done, std::size_t total) {
    if (total < kProgressPieces) return;
    const std::size_t tenth = (total + 9) / 10;
    if (done % tenth != 0 && done != total) return;
    ctx.post("log", "    + Hậu kiểm " + ctx.name_b + ": đã xét " + std::to_string(done) + "/" + std::to_string(total) +
                        " mảnh nhỏ.");
  };
  return draw_sub_plots(ctx, merge_small_pieces(std::move(sub_plots), progress), z_max + kOutlineLift);
}

}  // namespace rc::design
