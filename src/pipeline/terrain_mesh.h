// The terrain mesh of one feature: the Delaunay triangles of the build's
// samples, clipped to the feature's boundary, as 3DFACEs.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "pipeline/build_context.h"

namespace rc::pipeline {

using MeshFace = std::array<cad::Vec3, 3>;

// Cuts a mesh triangle that crosses the boundary to its part inside it:
// appends to out the faces that cover that part, their corners on the plane
// through tri_pts. tri_poly is the triangle's plan polygon, made in the
// boundary's GEOS context.
using MeshClip = std::function<void(const geo::Geom& boundary, const geo::Geom& tri_poly,
                                    const std::array<geo::XYZ, 3>& tri_pts, std::vector<MeshFace>& out)>;

// The mesh's own cut: the constrained Delaunay triangulation of the
// intersection.
void clip_mesh_triangle(const geo::Geom& boundary, const geo::Geom& tri_poly, const std::array<geo::XYZ, 3>& tri_pts,
                        std::vector<MeshFace>& out);

// Draws onto "3D-MESH_3D_" + clearn_selected_name (colour 8) every triangle
// of the samples' triangulation that lies inside p_poly, whole, and the part
// inside p_poly of every triangle that crosses it, split into triangles by a
// constrained Delaunay triangulation (so no face reaches past a bend of the
// boundary) whose corners lie on the plane of their mesh triangle. Reports
// progress every 500 triangles. Without any triangle (fewer than three
// samples, or all on one line) it puts an "error" item and draws nothing.
// The clipping is shared out over the cores; the faces, the progress and a
// failure come in the triangles' order, as from one pass over them.
// A failure of a triangle's cut ends the step where that triangle comes in
// the triangulation's order, its error thrown (the build's outer handler
// reports it); of several failures, the first in that order.
void draw_terrain_mesh(BuildContext& ctx);
// The same with another cut of the crossing triangles, which may run on
// several threads at once (one that fails, to show what a failure does).
void draw_terrain_mesh(BuildContext& ctx, const MeshClip& clip);

}  // namespace rc::pipeline
