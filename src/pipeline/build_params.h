// BuildParams: the record that step 2 hands to a build's worker.
#pragma once

#include <string>
#include <vector>

#include "geo/feature.h"

namespace rc::pipeline {

struct BuildParams {
  int idx = 0;                          // position of the first selected feature
  std::string mode;                     // "contour", "line", "3dRoad", "auto_route", "generate_straight_rows"
  std::string kml_path;                 // the KML chosen in step 2
  std::string output_folder;            // the project folder (exists when the worker starts)
  std::vector<double> lons, lats, alts; // elevation samples, WGS84 degrees and metres
  std::vector<geo::KmlFeature> features;  // every feature of the KML, in file order
  std::string namemask;                 // project folder name
  std::string timemask;                 // start of step 2, "%Y-%m-%d-%H%M%S"
  std::string selected_name;            // name of the first selected feature
  std::string elevation_type;           // lower-case extension of the elevation file, or ""
  std::vector<int> selected_indices;    // all selected features, in table order
};

}  // namespace rc::pipeline
