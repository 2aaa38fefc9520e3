// Step 1: sample points for the elevation service.
//
// For each selected feature the scatter makes sample points (a lattice over
// an area, or even spacing along a line) and the writer puts them into one
// KML of bare points in the folder "Rải điểm" next to the input KML. The
// window (step 1's selection window and its spacing dialog) lives in the
// application; everything it decides, logs and shows is here, so the
// headless driver runs the same code and prints the same lines.
//
// The window calls, in this order:
//   load_kml_features       (kml_reader.h) with the KML the user picked; an
//                           empty list ends step 1, alert() is its error box
//   step1_selection_alert   when "TIẾP TỤC" is pressed (the warning box)
//   read_step1_spacing      with the spacing dialog's answer
//   run_step1_batch         after closing the window; then its closing box
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "input/messages.h"

namespace rc::input {

// The folder next to the input KML that receives the sample-point files.
inline constexpr std::string_view kStep1Folder = "Rải điểm";

// Most points one feature may produce: a spacing that would test more
// lattice nodes (grid mode) or place more points (line mode) is refused.
inline constexpr double kMaxStep1Points = 10'000'000;

// Metres per degree of latitude, and of longitude at the equator.
inline constexpr double kMetresPerDegreeLat = 111132.0;
inline constexpr double kMetresPerDegreeLon = 111320.0;

// ------------------------------------------------------------ scatter

// Lattice over the feature's area ("grid"): the nodes strictly inside the
// area, south to north and west to east, then every vertex of the area's ring
// in ring order with the closing vertex. A line string is closed into an area
// first; a point has no ring. Throws on a geometry that cannot make an area,
// a spacing that is not a positive finite number, or too many nodes.
std::vector<geo::XY> scatter_grid(const geo::Geometry& g, double step_m);

// scatter_grid's points, and how many of them are lattice nodes inside the
// area (the first ones; the ring's vertices follow).
struct GridScatter {
  std::vector<geo::XY> points;
  std::size_t inner = 0;
  bool has_ring = false;
};
GridScatter scatter_grid_parts(const geo::Geometry& g, double step_m);

// Points evenly spaced along the feature's line (a polygon's ring), both ends
// included: the whole part of length / spacing, at least 1, plus one points,
// found in one walk along the line. Throws for a point, for a line with a
// vertex that is not a finite number, or for a spacing as in scatter_grid.
std::vector<geo::XY> scatter_line(const geo::Geometry& g, double step_m);

// "grid" (compared exactly) selects scatter_grid, any other word scatter_line.
std::vector<geo::XY> scatter_points(const geo::Geometry& g, const std::string& mode, double step_m);

// Number of lattice nodes a grid scatter of the geometry would test.
double grid_candidate_count(const geo::Geometry& g, double step_m);

// ------------------------------------------------------------ names and file

// The feature's name with every character dropped that is not a letter, a
// numeric character, a blank or "_"; stripped of blanks at both ends; inner
// blanks turned into "_".
std::string step1_safe_name(std::string_view name);

// safe name + "_STEP" + spacing + "_" + MODE + "_" + time + ".kml", the safe
// name cut on a character boundary so that the file name holds at most 255
// bytes less spare_bytes.
std::string step1_file_name(std::string_view name, const std::string& mode, double step_m, std::string_view hhmmss,
                            size_t spare_bytes = 0);

// The Folder's name inside the file: name + "_" + MODE + "_" + whole metres + "m".
std::string step1_folder_label(std::string_view name, const std::string& mode, double step_m);

// The sample-point document: XML declaration, kml (KML 2.2 as the default
// namespace) / Document / Folder with its name and one Placemark / Point /
// coordinates "lon,lat,0" per point; pretty-printed UTF-8.
std::string sample_points_kml(std::string_view folder_label, const std::vector<geo::XY>& points);

// File names written so far by one batch: a later feature that would write
// the same name gets "_2", "_3", ... before ".kml" instead of replacing the
// earlier file.
using Step1WrittenNames = std::set<std::string>;

// Scatters one feature and writes its file. True when the file was written.
// Logs only its failures: "   ! Không tạo được điểm nào cho " + name, or
// "LỖI: Không rải được điểm cho " + name + ": " + the error text. Never
// throws.
bool execute_step1_batch(const std::string& kml_path, const std::string& name, const geo::Geometry& geom,
                         const std::string& mode, double step_m, const LogSink& log,
                         Step1WrittenNames* written = nullptr);

// ------------------------------------------------------------ the window's steps

// Texts of the step 1 dialogs.
inline constexpr std::string_view kStep1OpenTitle = "Chọn file KML ranh giới";
inline constexpr std::string_view kStep1SpacingTitle = "Cấu hình";
inline constexpr std::string_view kStep1SpacingPrompt = "Khoảng cách rải điểm (m):";

// Rows selected in the feature table (positions from 0, in any order of
// clicking), as the table lists them: ascending, each once.
std::vector<int> rows_in_table_order(std::vector<int> rows);

// The warning for pressing "TIẾP TỤC" with nothing selected; nothing when
// rows are selected.
std::optional<Alert> step1_selection_alert(const std::vector<int>& rows);

// The answer of the spacing dialog: nothing (cancelled or closed) and the
// empty text end step 1 silently; text that is not a positive finite number
// gives the error box and the window stays open; otherwise the spacing.
struct Step1Spacing {
  enum class Kind { Silent, Refused, Ok };
  Kind kind = Kind::Silent;
  double metres = 0;
  std::optional<Alert> alert;  // for Refused
};
Step1Spacing read_step1_spacing(const std::optional<std::string>& answer);

struct Step1BatchResult {
  int done = 0;   // features whose file was written
  int total = 0;  // features selected
  Alert alert;    // the closing box "Xong"
};

// The batch: for each position (in the order given, which the window takes
// from the table), logs its progress, scatters, writes and logs the outcome;
// then the closing line. Returns the counts and the closing box.
Step1BatchResult run_step1_batch(const std::string& kml_path, const std::vector<geo::KmlFeature>& features,
                                 const std::vector<int>& selected, const std::string& mode, double step_m,
                                 const LogSink& log);

}  // namespace rc::input
