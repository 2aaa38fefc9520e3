/*
 * Turns a profile's points into running totals and then into a fixed-width text table.
 * profile_stats yields one distance and one height per point, and line_report_lines reads those
 * distances by point index, so both must be given the same points. line_report_text joins the
 * finished lines into the file's text.
 */
#include "pipeline/line_report.h"

#include <algorithm>
#include <cmath>

#include "base/numtext.h"
#include "base/strings.h"
#include "base/unicode.h"

namespace rc::pipeline {

namespace {

// Table columns: widths in code points.
constexpr size_t kNumberWidth = 5;
constexpr size_t kDistanceWidth = 18;
constexpr size_t kCoordWidth = 12;
constexpr size_t kHeightWidth = 10;
constexpr size_t kRuleWidth = 70;

// The cells and their four separators fill 5 + 18 + 12 + 12 + 10 + 4 * 3 = 69 columns when no text
// exceeds its width.
std::string row(const std::string& n, const std::string& d, const std::string& x, const std::string& y,
                const std::string& z) {
  return base::pad_right(n, kNumberWidth) + " | " + base::pad_right(d, kDistanceWidth) + " | " +
         base::pad_right(x, kCoordWidth) + " | " + base::pad_right(y, kCoordWidth) + " | " +
         base::pad_right(z, kHeightWidth);
}

std::string f2(double v) { return base::format_fixed(v, 2); }

}  // namespace

ProfileStats profile_stats(std::span<const geo::XYZ> pts) {
  ProfileStats s;
  s.z_values.reserve(pts.size());
  s.distances_2d.reserve(pts.size());
  // No points leaves the zero defaults and empty vectors, and must return before pts[0] is read.
  if (pts.empty()) return s;
  s.z_max = s.z_min = pts[0].z;
  s.z_values.push_back(pts[0].z);
  s.distances_2d.push_back(0.0);
  for (size_t k = 1; k < pts.size(); ++k) {
    const double dx = pts[k].x - pts[k - 1].x;
    const double dy = pts[k].y - pts[k - 1].y;
    const double dz = pts[k].z - pts[k - 1].z;
    const double d2d = std::sqrt(dx * dx + dy * dy);
    // A step of dx 3, dy 4 and dz 12 adds 5 to the plan length and 13 to the 3D length.
    s.total_dist_3d += std::sqrt(d2d * d2d + dz * dz);
    s.cum_dist_2d += d2d;
    s.distances_2d.push_back(s.cum_dist_2d);
    s.z_values.push_back(pts[k].z);
    s.z_max = std::max(s.z_max, pts[k].z);
    s.z_min = std::min(s.z_min, pts[k].z);
  }
  s.z_diff = s.z_max - s.z_min;
  s.end_diff = std::abs(pts.back().z - pts.front().z);
  // The gradient rests on the height range, not the end difference: heights 10, 30, 10 over 200 m
  // give 10 % although end_diff is 0.
  s.gradient = s.cum_dist_2d == 0 ? 0.0 : s.z_diff / s.cum_dist_2d * 100;
  return s;
}

std::vector<std::string> line_report_lines(const std::string& name_b, const std::string& date,
                                           std::span<const geo::XYZ> pts, const ProfileStats& s) {
  std::vector<std::string> lines{
      "--- BÁO CÁO CHI TIẾT TUYẾN 3D: " + name_b + " ---",
      "Ngày thực hiện: " + date,
      "",
      "I. THÔNG SỐ TỔNG QUÁT:",
      "- Chiều dài thực tế (3D): " + f2(s.total_dist_3d) + " m",
      "- Cao độ lớn nhất: " + f2(s.z_max) + " m",
      "- Cao độ nhỏ nhất: " + f2(s.z_min) + " m",
      "- Chênh cao đầu cuối: " + f2(s.end_diff) + " m",
      "- Độ dốc trung bình: " + f2(s.gradient) + " %",
      "",
      "II. DỮ LIỆU CAO ĐỘ CHI TIẾT DỌC TUYẾN:",
      row("STT", "Khoảng cách (m)", "X (m)", "Y (m)", "Z (m)"),
      std::string(kRuleWidth, '-'),
  };
  lines.reserve(lines.size() + pts.size());
  // Rows are numbered from 0, so the first row is the start point at distance 0.00.
  for (size_t k = 0; k < pts.size(); ++k) {
    lines.push_back(row(std::to_string(k), f2(s.distances_2d[k]), f2(pts[k].x), f2(pts[k].y), f2(pts[k].z)));
  }
  return lines;
}

std::string line_report_text(const std::vector<std::string>& lines) { return base::join(lines, "\r\n"); }

}  // namespace rc::pipeline
