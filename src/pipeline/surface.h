// The terrain surface of the modes "contour" and "auto_route": the set-up
// questions once per build, then for every selected feature its boundary
// with heights, the clipped terrain mesh, the contour lines, the 2 m grid,
// and the steps that build on them (terraces, or the route).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/terrace_params.h"
#include "geo/feature.h"
#include "pipeline/build_context.h"

namespace rc::pipeline {

// The answers of the set-up, gathered and checked before any feature is drawn.
struct SurfaceOptions {
  bool is_mesh3d = false;
  double interval = 0;          // contour interval in metres, above 0
  std::vector<double> levels;   // the contour levels over all samples of the build
  // Mode "contour" only.
  bool is_create_terrace_line = false;               // fixed-interval terraces
  std::optional<design::ContourParams> c_params;     // their dialog's answer, if confirmed
  std::optional<design::TerraceParams> adaptive;     // slope-adaptive terraces, when chosen and confirmed
};

// What the surface step leaves of one feature for the steps after it (the
// current feature's names, p_poly and the 2 m grid are in the BuildContext).
struct SurfaceFeature {
  // The feature's key in fatherof_all_plots_data and in its report names:
  // its sanitised name, or that name with "_2", "_3", ... for a later
  // feature of the same sanitised name, so that no feature's records or
  // reports overwrite another's. Layers go by the sanitised name alone.
  std::string clean_id;
  std::vector<geo::XY> poly_pts;            // densified boundary, local metres
  std::vector<geo::XYZ> base_boundary_3d;  // poly_pts with terrain heights; empty when they failed
};

// The branch of both modes: the set-up, then every feature of
// active_features in turn. Ends the build (BuildStop) when the contour
// interval is cancelled or unusable.
void run_surface_mode(BuildContext& ctx);

// The working area of a feature as this mode makes it, without drawing
// anything (for the routines that no build mode runs): the feature becomes
// the current one, its densified boundary in the local frame gives p_poly,
// and the 2 m grid grid_s covers the boundary's box. False, with its "error"
// item, when the boundary makes no polygon. Needs the local frame and the
// samples in it.
bool make_working_area(BuildContext& ctx, const geo::KmlFeature& f);

// The contour levels over the sample heights (those that are not finite
// numbers ignored): lowest + k *
// interval for k = 0, 1, ... while k < ceil((highest + interval - lowest) /
// interval). Nothing when no list can be formed: no height, an interval
// that is not a positive finite number, or more than kMaxContourLevels.
inline constexpr std::size_t kMaxContourLevels = 100'000;
std::optional<std::vector<double>> contour_levels(const std::vector<double>& alts, double interval);

// Splits the boundary into pieces of 10 to 20 m: every segment from vertex i
// to vertex (i + 1) mod n gives max(1, floor(length / 10)) equal pieces,
// each contributing its start.
std::vector<geo::XY> densify_boundary(const std::vector<geo::XY>& pts);

}  // namespace rc::pipeline
