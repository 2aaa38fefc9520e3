// The slope of a parcel split into sub-plots along its ridges and spurs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf.h"
#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/terrain.h"

namespace rc::design {

// Puts one item on the build's log channel: a kind ("log", "error", ...) and
// its text.
using PostFn = std::function<void(const std::string& kind, const std::string& text)>;

// What the split reads of its build: the working feature's 2 m grid and
// names, the 3D drawing's model space and the log channel.
struct SplitContext {
  const numeric::TerrainGrid& grid;  // XI_S, YI_S, ZI_S
  std::string name_b;                // the feature's name, for the log texts
  std::string clearn_selected_name;  // its sanitised name, for the layer names
  cad::EntitySpace& msp;
  PostFn post;
};

// The sub-plot outline layer of sub-plot idx: "3D-SUB_PLOT_{c}_{idx}", the
// index in at least two digits.
std::string sub_plot_layer(std::string_view clearn_selected_name, std::size_t idx);

// Splits clean_poly (a polygon of the local frame) into sub-plots that follow
// the slope:
//  1. scan: the contour pieces of the grid inside clean_poly (mode "snap") at
//     z_max, z_max - step, ... while above z_min; each piece joins the first
//     branch (oldest first) whose last piece lies less than 20 m from it, or
//     starts a new branch;
//  2. the branches, longest union first (equal lengths in creation order),
//     each take the part of clean_poly within 10 m of their pieces (flat caps,
//     mitre joins) that no earlier branch took, when larger than 200 m2;
//  3. a peak branch (the first, or one whose union is a ring) is cut along a
//     line through its closed contours: through their centres (sorted by x,
//     then y) for several, along the long axis of the least-area rectangle of
//     one; a cut keeps its pieces larger than 100 m2 when they hold at least
//     95 % of the part, and a failing cut leaves the part whole with an
//     "error" item;
//  4. post-check: pieces under 500 m2 join the sub-plot that their 2 m zone
//     touches along the longest boundary (first of equals; joined through a
//     0.1 m buffer and back), or stand alone when larger than 150 m2;
//  5. each sub-plot is simplified (0.1 m, topology kept), less what earlier
//     sub-plots hold, and its outline drawn
//     with draw_poly_3d (draw3d.h) at z_max + 20, colour idx mod 7 + 1, on
//     sub_plot_layer(idx).
// Returns the sub-plots in that order: polygons, or multi-polygons where a
// merge left parts apart. Puts its progress items through ctx.post. Failures
// other than a cut's (tracing, geometry, drawing) throw.
std::vector<geo::Geom> generate_sub_plots_by_branchnew(const SplitContext& ctx, const geo::Geom& clean_poly,
                                                       double z_max, double z_min, double step = 1.5);

// The steps of the split, in the order they run (each usable alone).

// Steps 1 to 3 of the split: the parts that the branches carve and cut,
// before the post-check, with their log items.
std::vector<geo::Geom> carve_slope(const SplitContext& ctx, const geo::Geom& clean_poly, double z_max, double z_min,
                                   double step);

// The cut line of a peak branch from its closed contour pieces (rings), or
// nothing without one. Several rings: the line through their centroids (as
// lines), sorted by x then y, from the first centre minus 5 times the
// end-to-end vector to the last centre plus 5 times it; the vector is (1, 0)
// when both its components are below 0.1 in size. One ring: the long centre
// line of its minimum_area_rectangle (through the midpoints of the second and
// fourth sides when the first is the longer, else, a square included, of the
// first and third), extended at each end by 20 times its own length.
std::optional<std::vector<geo::XY>> summit_cut_line(std::span<const geo::Geom* const> rings);

// current_sub_plot cut by cut_line: the pieces larger than 100 m2, when they
// sum to at least 95 % of its area; else (a "log" warning) or when the cut
// fails (an "error" item with the failure's text) the sub-plot whole.
std::vector<geo::Geom> cut_peak(const SplitContext& ctx, const geo::Geom& current_sub_plot,
                                std::span<const geo::XY> cut_line);

// Called after each small piece of the post-check: how many of how many are done.
using MergeProgress = std::function<void(std::size_t done, std::size_t total)>;

// The post-check: the sub-plots with multi-polygons taken apart and empty
// ones dropped; those of 500 m2 or more stand, each smaller one joins the
// standing sub-plot (earlier joins and lone pieces included) that its 2 m
// zone touches along the longest boundary, the first of equals, through a
// union buffered by 0.1 m and back; one that touches none stands alone when
// larger than 150 m2 and is dropped otherwise.
//
// The work of a piece stays around it: the contact is measured on the
// sub-plot cut to the zone's box, and the closing (out and back by 0.1 m) is
// made on the sub-plot cut to the piece's box grown by 1 m, united with the
// piece; each sub-plot is dissolved with what it took at the end. A sub-plot
// is so closed around its seams only: where it never took a piece, a concave
// corner keeps its point (a closing would round it off, about 0.002 m2 each)
// and an inlet narrower than 0.2 m stays open. The zones, the cut sub-plots
// and the dissolving run on the pool; the choice of each piece's neighbour
// waits for the merges before it, and runs in order.
std::vector<geo::Geom> merge_small_pieces(std::vector<geo::Geom> sub_plots, const MergeProgress& progress = {});

// Simplifies each sub-plot (0.1 m, topology kept), less what the earlier
// simplified sub-plots hold (so that no two overlap), and draws its outline
// at z on sub_plot_layer(idx) with colour idx mod 7 + 1; returns the
// simplified sub-plots.
std::vector<geo::Geom> draw_sub_plots(const SplitContext& ctx, const std::vector<geo::Geom>& final_plots, double z);

}  // namespace rc::design
