#include "pipeline/modes.h"

#include <string_view>

#include "pipeline/kml_overlay.h"
#include "pipeline/planting.h"
#include "pipeline/surface.h"
#include "pipeline/line_profile.h"
#include "pipeline/road3d.h"

namespace rc::pipeline {

namespace {

using ModeStep = void (*)(BuildContext&);

struct ModeEntry {
  std::string_view mode;  // BuildParams::mode
  ModeStep run;           // the mode's step, between the 2D plan and the save
  ModeStep overlay;       // its KML overlay after the closing box, or nullptr
};

// One row per build mode, each mode in a file of its own. A mode missing
// from the table draws nothing of its own: the build still saves the 2D plan
// and an empty 3D drawing.
constexpr ModeEntry kModes[] = {
    {"", nullptr, nullptr},  // placeholder so the table is never empty
    {"contour", run_surface_mode, export_kml_overlays},
    {"auto_route", run_surface_mode, nullptr},
    {"generate_straight_rows", run_planting_mode, export_kml_overlays},
    {"3dRoad", build_road_3d, nullptr},
    {"line", build_line_profile, nullptr},
};

const ModeEntry* find_mode(std::string_view mode) {
  for (const ModeEntry& e : kModes) {
    if (e.run && e.mode == mode) return &e;
  }
  return nullptr;
}

}  // namespace

void run_mode(BuildContext& ctx) {
  if (const ModeEntry* e = find_mode(ctx.p.mode)) e->run(ctx);
}

void run_overlays(BuildContext& ctx) {
  const ModeEntry* e = find_mode(ctx.p.mode);
  if (e && e->overlay) e->overlay(ctx);
}

}  // namespace rc::pipeline
