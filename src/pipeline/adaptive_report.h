// The plain-text report of a feature's slope-adaptive terraces.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "pipeline/plots_data.h"

namespace rc::pipeline {

struct AdaptiveReport {
  std::string map_name;  // the KML's name (map_name)
  std::string name_b;    // the feature's name as read
  std::string now;       // time of writing, "%d/%m/%Y %H:%M:%S"
  double z_max = 0;      // highest and lowest sample height in the feature
  double z_min = 0;
  double area_2d = 0;             // of the boundary polygon, m2
  std::size_t sub_plot_count = 0;  // as the splitter gave them, those without samples too
  double W_BENCH = 0;
  double ANGLE_TARGET = 0;
  double total_terrace_length = 0;
  const AllPlotsData* all_plots_data = nullptr;
};

// "REPORT_ADAPTIVE_{mode}_{name}_{adaptiveinfo}.txt", name being the
// feature's name through file_safe_name.
std::string adaptive_report_name(const std::string& mode, const std::string& name_b, const std::string& adaptiveinfo);

// The report's text: UTF-8, lines ending in CR LF, no line end after the
// closing line. Table columns are counted in characters and never cut.
std::string adaptive_report_text(const AdaptiveReport& r);

// Writes the text to path (BuildContext::output_file) through a temporary
// file renamed into place, so a failure leaves no partial report; throws
// std::runtime_error when it cannot.
void write_adaptive_report(const std::filesystem::path& path, const AdaptiveReport& r);

}  // namespace rc::pipeline
