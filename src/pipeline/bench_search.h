// The bench search of slope-adaptive terraces in one sub-plot: levels found
// from the sub-plot's highest sample downwards, each with an outer edge (the
// contour of its height), an inner edge (a higher contour a bench's width
// uphill) and a batter down to the next level, drawn into the 3D drawing and
// kept as level records.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cad/dxf.h"
#include "design/terrace_params.h"
#include "geo/feature.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "pipeline/plots_data.h"
#include "vectortext/stroke_font.h"

namespace rc::pipeline {

// The parameters of the search with the values derived from them.
struct BenchParams {
  explicit BenchParams(const design::TerraceParams& p);

  double W_BENCH;         // minimum bench width, m
  double W_SLOPE_TARGET;  // minimum batter width, m
  double ANGLE_TARGET;    // target batter angle, degrees
  double Z_OFFSET;        // added to every height drawn
  double TAN_ALPHA;         // tan(ANGLE_TARGET degrees)
  double W_TOTAL_REQUIRED;  // W_BENCH + W_SLOPE_TARGET
};

// The layer of sub-plot idx's terrace edges, "3D-TERRACE_ADAPTIVE_{c}_{idx}"
// (the index without leading zeros).
std::string terrace_layer(const std::string& clearn_selected_name, int idx);

// What the search reads and writes of its build, for every sub-plot of one
// feature.
struct BenchSearch {
  const geo::Geos& geos;             // the build's context, for drawing the labels
  const numeric::TerrainGrid& grid;  // the feature's 2 m grid
  const vectortext::StrokeFont& font;
  cad::Document& doc;  // the 3D drawing: edges, labels, warnings
  std::string name_b;
  std::string clearn_selected_name;
  std::span<const geo::XY> sample_xy;  // every elevation sample, local frame
  std::span<const double> sample_z;    // their heights (NaN: none)
  BenchParams params;
  std::function<void(const std::string& kind, const std::string& text)> post;

  double total_terrace_length = 0;  // sum of the accepted levels' lengths
  std::size_t traces = 0;           // contour levels traced
  std::size_t lookups = 0;          // contour levels asked for (traced or kept)
};

// The three rules of the search, each usable alone.

// An inner candidate is refused for its length (and tried 0.1 m higher) when
// no outer piece is a closed ring and the candidate's total length differs
// from the outer pieces' by more than 20 % of theirs and by more than 10 m.
bool inner_length_mismatch(double len_out, double len_in, bool is_any_ring_out);

// The bench width test of an inner candidate against the outer pieces: each
// piece is sampled at max(8, floor(length / 1.5)) + 1 points evenly along it,
// ends included, and a sample is narrow when its distance to combined_in is
// below W_BENCH - 0.1 (strictly). The first piece with a narrow sample
// decides and the later ones are not looked at: the candidate stays valid
// only as a near miss, with under a tenth of that piece's samples narrow and
// none closer than 0.8 x W_BENCH. Without a narrow sample anywhere it is
// valid. The figures are those of the deciding piece.
struct BenchWidth {
  bool valid = true;
  bool near_miss = false;
  double min_w = 0;
  double max_w = 0;
  int count_narrow = 0;
  int samples = 0;
};
BenchWidth check_bench_width(std::span<const geo::Geom> segs_out, const geo::Geom& combined_in, double W_BENCH);

// The same test with the outer pieces' sample points made beforehand: a
// level tries many candidates against the same pieces.
using WidthSamples = std::vector<std::vector<geo::Geom>>;  // points, piece by piece
WidthSamples bench_width_samples(std::span<const geo::Geom> segs_out);
BenchWidth check_bench_width(const WidthSamples& samples, const geo::Prepared& combined_in, double W_BENCH);

// A next level whose contour lies dist_t from the level's longest outer piece
// and dz below it fits when dist_t >= W_TOTAL_REQUIRED and the batter is no
// steeper than the target: dz / max(0.1, dist_t - W_BENCH) <= TAN_ALPHA.
bool next_level_fits(double dz, double dist_t, const BenchParams& p);

// search_benches: the levels of sub-plot idx (its index in the splitter's
// list). Creates its layer first (even when the sub-plot is then skipped),
// repairs the polygon when invalid (buffer 0) and simplifies it (0.05 m).
// Nothing when no sample lies strictly inside it. Otherwise the level loop
// runs from the highest sample height down while above the lowest, at most
// 200 passes, and the record holds the repaired polygon's area, the heights
// and the levels found. Adds to s.total_terrace_length; draws and logs as it
// goes; failures other than the no-next-level warning's throw.
std::optional<SubPlotRecord> search_benches(BenchSearch& s, const geo::Geom& plot_poly, int idx);

// search_benches of every sub-plot, idx counting from 0, with the records of
// those holding a sample. The sub-plots are searched side by side on the
// build's share of the cores, and what each search does to the build (its
// log items, its drawing, its terrace lengths) is done afterwards in the
// sub-plots' order, each after starting(idx): the same as searching them one
// after the other. A failure is thrown once the sub-plots before it are
// done, and later ones leave no trace.
AllPlotsData search_sub_plots(BenchSearch& s, std::span<const geo::Geom> plots,
                              const std::function<void(int idx)>& starting);

}  // namespace rc::pipeline
