// The plain-text report of a feature's fixed-interval terraces.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rc::pipeline {

struct FixedTerraceReport {
  std::string map_name;  // the KML's name (map_name)
  std::string name_b;    // the feature's name as read
  std::string now;       // time of writing, "%d/%m/%Y %H:%M:%S"
  double z_max = 0;
  double z_min = 0;
  double area_2d = 0;  // m2
  double t_interval = 0;
  double flat_ratio = 0;
  double total_terrace_length = 0;
  std::vector<std::string> report_data;  // one line per bench with outer edges
};

// "REPORT_contour_{key}.txt".
std::string fixed_terrace_report_name(const std::string& key);

// The report's text: UTF-8, lines ending in CR LF, the bench lines last with
// no line end after the last one.
std::string fixed_terrace_report_text(const FixedTerraceReport& r);

// Writes the text to path (BuildContext::output_file) through a temporary
// file renamed into place; throws std::runtime_error when it cannot.
void write_fixed_terrace_report(const std::filesystem::path& path, const FixedTerraceReport& r);

}  // namespace rc::pipeline
