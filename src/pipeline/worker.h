// The build worker: one whole step-2 build, run on the calling thread.
#pragma once

#include <string>

#include "pipeline/build_context.h"
#include "pipeline/build_params.h"
#include "pipeline/build_ui.h"

namespace rc::pipeline {

// Runs one build from its record to its output files. It talks to the user
// only through ui and always puts a "done" or "error" item last, so the
// window's busy cursor comes back whichever way the build ends: the final
// "done" item after a build that ran to its end, the cancellation's "done"
// item, or the error item of a failure that ended the build (alone).
void worker_build_3d(BuildParams p, BuildUi& ui);

// How a build computes what does not change its outputs, for comparing two
// builds of one record.
struct BuildTuning {
  // Heights from the triangulation of every sample instead of the samples
  // near the selected features (the same answers, at more cost).
  bool heights_from_all_samples = false;
};
void worker_build_3d(BuildParams p, BuildUi& ui, const BuildTuning& tuning);

// The title of the box a build shows once both its drawings are saved; no
// other box of a build carries it.
inline constexpr const char* kDrawingsSavedTitle = "Thành công";

// The local metric frame of the build in ctx.epsg: features with a vertex
// the system cannot take are reported and left out, then the anchor is
// chosen (and logged) from the others: a point named MOC_00, else the
// left-most vertex, else the centroid of the current feature. Throws when
// the code is no coordinate system.
void set_local_frame(BuildContext& ctx);

// The record's elevation samples in the local frame (pts_3d_local,
// p_xy_local), after set_local_frame. A sample whose position does not
// convert is dropped, from the record's lists too, with one line counting
// them.
void project_samples(BuildContext& ctx);

// The names of a build's two drawings in its project folder:
// "3D_Result_{mode}_{namemask}_{adaptiveinfo}.dxf" and the same with "2D_".
struct DrawingNames {
  std::string model_3d;
  std::string plan_2d;
};
DrawingNames drawing_file_names(const std::string& mode, const std::string& namemask, const std::string& adaptiveinfo);

}  // namespace rc::pipeline
