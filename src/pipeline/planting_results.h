// What the planting mode keeps of a build: one record per laid-out parcel,
// read by the planting reports and by the KML overlay of the rows.
//
// Coordinates are in the build's local metric frame (metres, x east, y north;
// BuildContext::to_geo gives WGS84), except center_gps, which is WGS84.
#pragma once

#include <string>
#include <vector>

#include "design/planting_layout.h"
#include "geo/feature.h"

namespace rc::pipeline {

// The text that stands for the bed count of a parcel laid out without beds.
inline constexpr const char* kNoBedsText = "Không phân luống";

// The planting result of one parcel.
struct ParcelPlanting {
  std::string name;                        // the parcel's name as read from the KML
  std::vector<design::PlantingRow> geoms;  // row pieces in drawing order: coords (local m) and
                                           // label ("L{bed}-H{row}" with beds, "H{n}" without)
  geo::XY center_gps;                      // longitude, latitude of the parcel polygon's centroid
  double area_total = 0;                   // parcel polygon, m2
  double area_usable = 0;                  // set-back area, m2
  bool is_bed_mode = false;                // bed width > 0
  int bed_count = 0;                       // numbered sweep positions: beds, or numbered rows without beds
  int rows_per_bed = 1;                    // rows of a bed (1 without beds)
  int total_rows = 0;                      // number of row pieces (geoms.size())
  double total_len = 0;                    // sum of the row pieces' lengths, m (0 without rows)

  // The bed count as the reports show it: the number, or "Không phân luống".
  std::string bed_count_text() const { return is_bed_mode ? std::to_string(bed_count) : kNoBedsText; }
};

// One entry of batch_results. The key is the parcel's sanitised name
// (sanitise_feature_name), the name of its layers and report files; a
// parcel whose key is already taken gets the first free one of
// "{key}_2", "{key}_3", ..., so every parcel keeps its record and files.
struct PlantingEntry {
  std::string key;
  ParcelPlanting parcel;
};

// The build's planting results in the order the parcels were laid out;
// keys are unique.
using PlantingResults = std::vector<PlantingEntry>;

}  // namespace rc::pipeline
