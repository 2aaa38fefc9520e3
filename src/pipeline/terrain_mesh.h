// The terrain mesh of one feature: the Delaunay triangles of the build's
// samples, clipped to the feature's boundary, as 3DFACEs.
#pragma once

#include "pipeline/build_context.h"

namespace rc::pipeline {

// Draws onto "3D-MESH_3D_" + clearn_selected_name (colour 8) every triangle
// of the samples' triangulation that lies inside p_poly, whole, and the part
// inside p_poly of every triangle that crosses it, split into triangles by a
// constrained Delaunay triangulation (so no face reaches past a bend of the
// boundary) whose corners lie on the plane of their mesh triangle. Reports
// progress every 500 triangles. Without any triangle (fewer than three
// samples, or all on one line) it puts an "error" item and draws nothing.
// The clipping is shared out over the cores; the faces, the progress and a
// failure come in the triangles' order, as from one pass over them.
void draw_terrain_mesh(BuildContext& ctx);

}  // namespace rc::pipeline
