#include "pipeline/worker.h"

namespace rc::pipeline {

void worker_build_3d(BuildParams p, BuildUi& ui) {
  // The build modes are not wired in yet: the build ends at once, and its
  // final item restores the window's cursor.
  (void)p;
  ui.post("done", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
}

}  // namespace rc::pipeline
