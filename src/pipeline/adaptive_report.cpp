/*
 * Builds the report of one feature as a single string in memory, then hands it to an atomic file
 * write. The text starts with figures for the whole feature, then walks the plots map and prints
 * one table per sub-plot with a row for each floor. Headings and data rows pass through the same
 * row helper, which is what keeps their columns aligned. The file name is made separately, and the
 * caller joins it to a folder before writing.
 */
#include "pipeline/adaptive_report.h"


#include "base/files.h"
#include "base/numtext.h"
#include "base/unicode.h"
#include "pipeline/names.h"

namespace rc::pipeline {

namespace {

// text followed by blanks up to width characters; a longer text whole.
std::string column(const std::string& text, std::size_t width) {
  std::string out = text;
  // Vietnamese letters take several bytes in UTF-8, so padding by byte length would shift the
  // columns: "Tầng" is 4 characters but 6 bytes, and in a width of 8 it needs 4 blanks, not 2.
  const std::size_t n = base::code_point_count(text);
  // The test also keeps the unsigned width - n from wrapping round for a longer text.
  if (n < width) out.append(width - n, ' ');
  return out;
}

// Two blanks, then each field left-aligned in its width and followed by a
// blank, but the last.
std::string table_row(const std::string (&fields)[7]) {
  static constexpr std::size_t kWidths[7] = {8, 10, 10, 10, 10, 25, 25};
  std::string out = "  ";
  for (int i = 0; i < 7; ++i) {
    if (i > 0) out += ' ';
    out += column(fields[i], kWidths[i]);
  }
  return out;
}

std::string point_text(geo::XY p) { return base::format_fixed(p.x, 2) + "," + base::format_fixed(p.y, 2); }

}  // namespace

std::string adaptive_report_name(const std::string& mode, const std::string& name_b, const std::string& adaptiveinfo) {
  // Only name_b is made file-safe here. free_report_name cuts the last four bytes as ".txt", so
  // the ending must stay that long.
  return "REPORT_ADAPTIVE_" + mode + "_" + file_safe_name(name_b) + "_" + adaptiveinfo + ".txt";
}

std::string adaptive_report_text(const AdaptiveReport& r) {
  using base::format_fixed;
  const char* const eol = "\r\n";
  std::string out;
  auto line = [&](const std::string& text) { out += text + eol; };
  line("--- BÁO CÁO KỸ THUẬT SAN LẤP THÍCH ỨNG PHÂN KHU (V6.4) ---");
  line("SƠ ĐỒ: " + r.map_name);
  line("Khu: " + r.name_b + " | NGÀY: " + r.now);
  line(std::string(60, '='));
  line("");
  line("1. THÔNG SỐ ĐỊA HÌNH TỔNG THỂ:");
  line("- Cao độ: " + format_fixed(r.z_max, 2) + "m -> " + format_fixed(r.z_min, 2) + "m (Chênh: " +
       format_fixed(r.z_max - r.z_min, 2) + "m)");
  line("- Tổng diện tích khu vực: " + format_fixed(r.area_2d / 10000, 4) + " ha");
  // This count can exceed the number of sections below, since a sub-plot without samples has no
  // entry in the map.
  line("- Số lượng phân khu sinh ra theo thông số thích ứng địa hình: " + std::to_string(r.sub_plot_count) +
       " phân khu");
  line("");
  line("2. THÔNG SỐ THIẾT KẾ SAN LẤP MỤC TIÊU:");
  line("- Bề rộng băng yêu cầu: " + base::format_real(r.W_BENCH) + " m");
  line("- Góc Taluy mục tiêu: " + base::format_real(r.ANGLE_TARGET) + "°");
  line("- Tổng chiều dài băng hình thành (toàn khu): " + format_fixed(r.total_terrace_length, 2) + " m");
  line(std::string(60, '-'));
  line("");
  line("3. CHI TIẾT THEO TỪNG PHÂN KHU:");
  // With a null pointer, section 3 keeps its heading and has no tables.
  if (r.all_plots_data) {
    for (const auto& [idx, plot] : *r.all_plots_data) {
      line(">>> PHÂN KHU [" + base::format_int(idx, 2) + "] <<<");
      line(" - Diện tích: " + format_fixed(plot.area, 2) + " m2 (" + format_fixed(plot.area / 10000, 4) + " ha)");
      line(" - Phạm vi cao độ: " + format_fixed(plot.z_range.first, 2) + "m -> " +
           format_fixed(plot.z_range.second, 2) + "m");
      line(" - Số tầng băng: " + std::to_string(plot.floors.size()));
      line(" " + std::string(20, '-'));
      line(table_row({"Tầng", "Cao độ", "Dài(m)", "H-Taluy âm", "W-Taluy âm", "Điểm đầu(X,Y)", "Điểm cuối(X,Y)"}));
      for (const FloorInfo& f : plot.floors) {
        line(table_row({std::to_string(f.floor_idx), format_fixed(f.z, 2), format_fixed(f.length, 1),
                        format_fixed(f.h, 2), format_fixed(f.w, 2), point_text(f.start_xy), point_text(f.end_xy)}));
      }
      line("");
    }
  }
  line(std::string(60, '='));
  out += "--- KẾT THÚC BÁO CÁO ---";
  return out;
}

void write_adaptive_report(const std::filesystem::path& path, const AdaptiveReport& r) {
  base::write_file_atomic(path, adaptive_report_text(r));
}

}  // namespace rc::pipeline
