/*
 * Builds the whole report in memory and only then hands it to an atomic write, so formatting is
 * finished before the file is touched. Most figures are printed as the record gives them; the
 * height difference, hectares, percentage and bench count are derived here.
 */
#include "pipeline/fixed_terrace_report.h"

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"

namespace rc::pipeline {

std::string fixed_terrace_report_name(const std::string& key) { return "REPORT_contour_" + key + ".txt"; }

std::string fixed_terrace_report_text(const FixedTerraceReport& r) {
  using base::format_fixed;
  const char* const eol = "\r\n";
  std::string out;
  auto line = [&](const std::string& text) { out += text + eol; };
  line("--- BÁO CÁO THÔNG SỐ KỸ THUẬT SAN LẤP THEO TẦNG ĐỒNG MỨC---");
  line("--- TÊN SƠ ĐỒ :" + r.map_name + " ---");
  line("--- KHU: " + r.name_b + " ---");
  line("Ngày thực hiện: " + r.now);
  line("");
  line("1. THÔNG SỐ ĐỊA HÌNH TỰ NHIÊN:");
  line("- Cao độ cao nhất (Z-max): " + format_fixed(r.z_max, 2) + " m");
  line("- Cao độ thấp nhất (Z-min): " + format_fixed(r.z_min, 2) + " m");
  line("- Chênh lệch cao độ: " + format_fixed(r.z_max - r.z_min, 2) + " m");
  // Hectares are square metres over 10000: 12345.6 prints as 12345.60 m2 (1.2346 ha).
  line("- Diện tích khu vực (2D): " + format_fixed(r.area_2d, 2) + " m2 (" + format_fixed(r.area_2d / 10000, 4) +
       " ha)");
  line("");
  line("2. THÔNG SỐ SAN LẤP GIẬT CẤP THEO TẦNG:");
  line("- Khoảng cách tầng (Interval): " + base::format_real(r.t_interval) + " m");
  line("- Tỷ lệ băng phẳng: " + format_fixed(r.flat_ratio * 100, 0) + "%");
  // Counts the lines in report_data, so a bench that got no line there is missing from this total.
  line("- Tổng số tầng băng: " + std::to_string(r.report_data.size()));
  line("- TỔNG CHIỀU DÀI BĂNG (Mép ngoài): " + format_fixed(r.total_terrace_length, 2) + " m");
  line(std::string(40, '-'));
  line("");
  line("CHI TIẾT TỪNG TẦNG:");
  // join puts eol only between entries, so this bypasses line; with no benches the text ends at
  // the heading above.
  out += base::join(r.report_data, eol);
  return out;
}

void write_fixed_terrace_report(const std::filesystem::path& path, const FixedTerraceReport& r) {
  base::write_file_atomic(path, fixed_terrace_report_text(r));
}

}  // namespace rc::pipeline
