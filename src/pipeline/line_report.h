// The longitudinal profile's numbers and its text report
// "_LINE_REPORT_{namemask}.txt": a summary (3D length, highest and lowest
// height, end-to-end difference, average gradient) and a table of every
// profile point.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "geo/feature.h"

namespace rc::pipeline {

struct ProfileStats {
  std::vector<double> z_values;      // heights in order
  std::vector<double> distances_2d;  // cumulative plan distance of each point
  double z_max = 0;
  double z_min = 0;
  double z_diff = 0;         // z_max - z_min
  double total_dist_3d = 0;  // sum of the 3D step lengths
  double cum_dist_2d = 0;    // plan length
  double end_diff = 0;       // |last height - first height|
  double gradient = 0;       // z_diff / cum_dist_2d * 100, 0 for a plan length of 0
};

// The statistics of a profile of at least two points, in one pass over its
// steps.
ProfileStats profile_stats(std::span<const geo::XYZ> pts);

// The report's lines: title with the feature's name, the date given
// ("%d/%m/%Y %H:%M:%S"), the summary with 2 decimals, then the table: the
// header, 70 hyphens and one row per point, left-aligned cells of widths 5,
// 18, 12, 12 and 10 code points joined by " | ".
std::vector<std::string> line_report_lines(const std::string& name_b, const std::string& date,
                                           std::span<const geo::XYZ> pts, const ProfileStats& stats);

// The report file's bytes: the lines joined by CR LF, without a line break
// after the last one.
std::string line_report_text(const std::vector<std::string>& lines);

}  // namespace rc::pipeline
