// The build worker: one whole step-2 build, run on the calling thread.
#pragma once

#include "pipeline/build_params.h"
#include "pipeline/build_ui.h"

namespace rc::pipeline {

// Runs one build from its record to its output files. It talks to the user
// only through ui and always puts a "done" or "error" item last, so the
// window's busy cursor comes back whichever way the build ends.
void worker_build_3d(BuildParams p, BuildUi& ui);

}  // namespace rc::pipeline
