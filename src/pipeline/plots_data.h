// The surface modes' results per feature, kept for the steps that come later
// in the same build (the KML overlay reads them after the closing box).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/feature.h"
#include "numeric/contour.h"

namespace rc::pipeline {

// One accepted level of a slope-adaptive terrace sub-plot.
struct FloorInfo {
  int floor_idx = 0;      // number of the level in its sub-plot, from 1, top level first
  double z = 0;           // level height (outer edge), without the display offset
  double length = 0;      // total length of the level's outer-edge pieces
  double h = 0;           // height drop to the next level found; 0 when none was found
  double w = 0;           // batter width; 0 when no next level was found
  geo::XY start_xy;       // first point of the first outer piece
  geo::XY end_xy;         // last point of the last outer piece
  std::vector<geo::XYZ> points_outer;  // vertices of all outer pieces, at the drawn height
  std::vector<geo::XYZ> points_inner;  // vertices of all inner pieces, at the drawn height
};

// One sub-plot of a feature's adaptive terraces.
struct SubPlotRecord {
  double area = 0;
  std::pair<double, double> z_range;  // highest and lowest sample height inside, in that order
  std::vector<FloorInfo> floors;      // levels in the order found, top first
  double z_min = 0;
  double z_max = 0;
};

// A feature's sub-plots by their index (from 0) in the splitter's list; a
// sub-plot without any sample inside has no entry.
using AllPlotsData = std::map<int, SubPlotRecord>;

// The results of one feature.
struct FeaturePlots {
  std::optional<numeric::ContourSet> contour_cs;  // set once its contours are traced
  std::optional<AllPlotsData> alldata;            // set by the adaptive terraces
};

// fatherof_all_plots_data: the result map of one build, keyed by the
// feature's key (its sanitised name; see SurfaceFeature::clean_id), in the
// order the keys were first added.
class PlotsData {
 public:
  using Entry = std::pair<std::string, FeaturePlots>;

  // The entry under key, added empty when the map has none.
  FeaturePlots& entry(const std::string& key) {
    for (Entry& e : entries_) {
      if (e.first == key) return e.second;
    }
    return entries_.emplace_back(key, FeaturePlots{}).second;
  }
  const FeaturePlots* find(const std::string& key) const {
    for (const Entry& e : entries_) {
      if (e.first == key) return &e.second;
    }
    return nullptr;
  }
  bool contains(const std::string& key) const { return find(key) != nullptr; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace rc::pipeline
