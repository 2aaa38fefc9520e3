// BuildContext: the state of one build.
//
// Made when the worker starts, owned by the worker thread, dropped when the
// build ends. Nothing in it is shared with another build: each build has its
// own GEOS context, PROJ context, stroke font and drawings, so any number of
// builds can run at once.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "cad/dxf.h"
#include "design/local_frame.h"
#include "design/planting_params.h"
#include "geo/feature.h"
#include "geo/geos.h"
#include "geo/proj.h"
#include "numeric/far_off_samples.h"
#include "numeric/nearest.h"
#include "numeric/terrain.h"
#include "pipeline/build_params.h"
#include "pipeline/build_ui.h"
#include "pipeline/planting_results.h"
#include "pipeline/plots_data.h"
#include "vectortext/stroke_font.h"

namespace rc::pipeline {

// Ends a build early with one last item on the log queue (a cancellation's
// "done" item, say). Modes throw it; the worker puts the item and stops
// without saving anything.
struct BuildStop {
  std::string kind;
  std::string text;
};

// One row of the area list (and of the result table).
struct AreaRow {
  int stt = 0;
  std::string ma;
  std::string ten;
  std::string thongso;
  std::string note;
};

// A feature of the 2D plan in the local frame.
using PlanFeature = geo::NamedGeometry;

struct BuildContext {
  BuildContext(BuildParams params, BuildUi& ui) : p(std::move(params)), ui(ui) {}

  void post(const std::string& kind, const std::string& text) { ui.post(kind, text); }
  void log(const std::string& text) { ui.post("log", text); }

  // Where an output named `name` goes: the project folder joined with the
  // name made fit to be a file name (control characters become "_", a name
  // over 255 bytes is cut, its extension kept). Every file a build writes
  // takes its path from here.
  std::filesystem::path output_file(std::string_view name) const {
    return base::path_from_utf8(p.output_folder) / base::path_from_utf8(base::fit_file_name(name));
  }
  // The name of a new output: name made fit as output_file makes it, or,
  // when the project folder already holds a regular file of that name (one
  // an earlier feature of this build wrote), the same name numbered "_2",
  // "_3"... before its extension, so no report ever replaces another.
  // Anything else in the way (a folder) is left to fail the write.
  std::string free_output_name(std::string_view name) const;

  // What became of the selected features. A mode counts each one it built
  // and leaves out each one it cannot build with leave_out, which puts the
  // feature's "error" item. A build that built none and left some out saves
  // nothing and ends with an error naming the first reason (the worker).
  void feature_built() { ++features_built_; }
  void leave_out(const std::string& error_text);
  bool built_nothing() const { return features_built_ == 0 && features_left_out_ > 0; }
  const std::string& first_left_out() const { return first_left_out_; }

  // Inputs, from BuildParams.
  BuildParams p;
  BuildUi& ui;
  std::vector<int> target_indices;  // selected features, in selection order
  std::vector<const geo::KmlFeature*> active_features;

  // The current feature.
  std::string name_b;
  geo::Geometry geom_b;
  std::string clearn_selected_name;

  // Per-build libraries.
  geo::Geos geos;
  geo::ProjContext proj_ctx;

  // Coordinate system and local frame.
  std::string epsg;
  std::optional<design::LocalFrame> frame;
  double anchor_lon = 0;
  double anchor_lat = 0;

  geo::XY tr(double lon, double lat) const { return frame->tr(lon, lat); }
  geo::XY to_geo(double x, double y) const { return frame->to_geo(x, y); }

  // Whether a feature of p.features converts into the user's system. A
  // feature with a vertex PROJ cannot take (not a number, off the globe) is
  // found when the projections are made, reported once with an "error" item
  // ("Bỏ qua {name}: tọa độ không chuyển được sang hệ {epsg}.") and left out
  // of the plan and of every mode: it is dropped from active_features, and a
  // mode that works on the feature at p.idx (geom_b) asks in_frame first.
  bool in_frame(const geo::KmlFeature& f) const;
  bool in_frame(int index) const;
  std::vector<char> feature_in_frame;  // by position in p.features

  // Drawing state.
  vectortext::StrokeFont font;
  cad::Document doc;   // the 3D drawing
  cad::Document doc2;  // the 2D plan
  std::string adaptiveinfo;

  // Elevation samples in the local frame. Samples whose position does not
  // convert into the user's system are dropped here and from p.lons, p.lats
  // and p.alts alike, so the lists stay parallel.
  std::vector<geo::XYZ> pts_3d_local;
  std::vector<geo::XY> p_xy_local;

  // Heights at plan positions over every sample of the build: linear within
  // the samples' Delaunay triangles that join neighbouring samples, the fill
  // from the nearest samples elsewhere (numeric/delaunay.h). Made on first use and shared by every step that needs heights or
  // the triangles: one triangulation per build, of the samples that can
  // reach the selected features and the current one (their boxes grown by
  // kHeightsReach), which answers there as the triangulation of all the
  // samples does (numeric::SampleHeights).
  const numeric::SampleHeights& sample_heights();
  // How far beyond a feature's box heights are asked for: more than the
  // widest step of the surface grids, whose last nodes lie past the box.
  static constexpr double kHeightsReach = 10.0;
  // Triangulate every sample instead (the same answers; for comparing).
  bool heights_from_all_samples = false;

  // Tells the user, with one log item, when more than 1 % of the current
  // feature (the area of its working polygon, or the length of its line, in
  // the local frame) lies where its heights do not rest on near samples:
  // beyond the samples' convex hull or in a triangle that gives no height,
  // farther than one sample spacing from the ground the samples cover
  // (numeric::LinearInterpolator::area_with_heights).
  // Says nothing when the samples span no area (the height steps report
  // that themselves) or the share cannot be measured.
  void warn_where_heights_missing(const geo::Geom& feature);

  // The samples that stand far off all their neighbours, found once per
  // build on first need (pipeline/height_check.h).
  std::optional<std::vector<numeric::FarOffSample>> far_off;

  // Filled by the 2D plan.
  std::string v_name;
  std::string safe_v_name;
  std::vector<AreaRow> areareport_data;
  std::vector<PlanFeature> parcel_data_met;

  // Surface modes ("contour", "auto_route"): the result map of the build, and
  // the working polygon and 2 m terrain grid of the current feature (each
  // feature's replace the previous one's).
  PlotsData fatherof_all_plots_data;
  geo::Geom p_poly;            // boundary polygon in the local frame (of a ring that crosses
                               // itself, the polygons it encloses)
  numeric::TerrainGrid grid_s;  // the 2 m grid: node x, node y, height
  const numeric::Grid& XI_S() const { return grid_s.XI; }
  const numeric::Grid& YI_S() const { return grid_s.YI; }
  const numeric::Grid& ZI_S() const { return grid_s.ZI; }

  // Filled by the planting mode: its parameters (p_row; kml_color,
  // kml_width and bed_width style the overlay's rows) and one record per
  // parcel (see pipeline/planting_results.h).
  std::optional<design::RowPlantingParams> p_row;
  PlantingResults batch_results;

 private:
  // The boxes of the selected features and the current one in the local
  // frame, grown by kHeightsReach.
  std::vector<geo::Envelope> feature_boxes() const;

  int features_built_ = 0;
  int features_left_out_ = 0;
  std::string first_left_out_;

  std::unique_ptr<numeric::SampleHeights> sample_heights_;
  std::optional<geo::Geom> samples_hull_;  // made on first use; empty when the samples span no area
};

}  // namespace rc::pipeline
