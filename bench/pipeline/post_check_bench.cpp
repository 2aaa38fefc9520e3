// The post-check of the slope split alone, on the parts that the branches of
// a generated hill carve (tools/site: one hill per 2 ha, the 2 m grid taken
// from the ground itself), made once before timing:
//  - BM_PostCheck/<ha>/<threads>: the small pieces joined to their
//    neighbours (merge_small_pieces), on one thread (1) or on all (0);
//    "pieces" counts the parts it starts from, "small" those under 500 m2,
//    "sub_plots" what it returns;
//  - BM_PostCheckWholeNeighbours/<ha>: the same joins made the plain way, on
//    one thread, for comparison: each piece's zone intersected with whole
//    neighbours, and each merged neighbour closed whole (out and back by
//    0.1 m), its cost growing with the neighbour's size;
//  - BM_SubPlotOutlines/<ha>: the sub-plots simplified, cut apart and drawn
//    (draw_sub_plots).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/work_pool.h"
#include "cad/dxf.h"
#include "design/sub_plots.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "site/hill_site.h"

namespace {

struct Carved {
  rc::geo::Geos geos;
  rc::numeric::TerrainGrid grid;
  rc::cad::Document doc;
  std::vector<std::string> parts;  // WKB of the carved parts
  double z_max = 0;
  std::vector<std::string> merged;  // WKB of the post-check's result

  explicit Carved(double hectares) {
    rc::site::HillSiteSpec spec;
    spec.hectares = hectares;
    spec.seed = 21;
    const rc::site::HillSite s = rc::site::make_hill_site(spec);
    const rc::geo::Geom clean_poly = geos.polygon(s.parcel_ring).buffer(0.01);
    grid = rc::numeric::grid_layout(clean_poly.bounds(), 2.0);
    for (size_t i = 0; i < grid.ZI.size(); ++i) grid.ZI.values()[i] = s.terrain.at(grid.XI.values()[i], grid.YI.values()[i]);
    const auto [lo, hi] = std::minmax_element(grid.ZI.values().begin(), grid.ZI.values().end());
    z_max = *hi;
    const rc::design::SplitContext ctx = context();
    for (const rc::geo::Geom& p : rc::design::carve_slope(ctx, clean_poly, *hi, *lo, 1)) parts.push_back(p.wkb());
    for (const rc::geo::Geom& p : rc::design::merge_small_pieces(read(parts))) merged.push_back(p.wkb());
  }
  rc::design::SplitContext context() {
    return {grid, "Lô đồi", "Lô_đồi", doc.modelspace(), [](const std::string&, const std::string&) {}};
  }
  std::vector<rc::geo::Geom> read(const std::vector<std::string>& wkb) const {
    std::vector<rc::geo::Geom> out;
    for (const std::string& w : wkb) out.push_back(geos.from_wkb(w));
    return out;
  }
};

// One carved hill of each size for the whole run.
Carved& carved(double hectares) {
  static std::map<double, std::unique_ptr<Carved>> made;
  auto& c = made[hectares];
  if (!c) c = std::make_unique<Carved>(hectares);
  return *c;
}

void BM_PostCheck(benchmark::State& state) {
  Carved& c = carved(static_cast<double>(state.range(0)));
  rc::base::WorkPool::shared().set_thread_limit(static_cast<std::size_t>(state.range(1)));
  std::size_t pieces = 0, small = 0, result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<rc::geo::Geom> parts = c.read(c.parts);
    pieces = small = 0;
    for (const rc::geo::Geom& p : parts) {
      for (int k = 0; k < p.num_geometries(); ++k) {
        ++pieces;
        if (p.num_geometries() > 1 ? p.part(k).area() < 500 : p.area() < 500) ++small;
      }
    }
    state.ResumeTiming();
    result = rc::design::merge_small_pieces(std::move(parts)).size();
  }
  rc::base::WorkPool::shared().set_thread_limit(0);
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["small"] = static_cast<double>(small);
  state.counters["sub_plots"] = static_cast<double>(result);
}
BENCHMARK(BM_PostCheck)
    ->Args({400, 1})
    ->Args({400, 0})
    ->Args({1600, 1})
    ->Args({1600, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The joins of the post-check with whole neighbours.
std::vector<rc::geo::Geom> merge_whole(std::vector<rc::geo::Geom> parts) {
  std::vector<rc::geo::Geom> final_plots, small;
  for (rc::geo::Geom& p : parts) {
    const int n = p.type_id() == GEOS_MULTIPOLYGON ? p.num_geometries() : 1;
    for (int k = 0; k < n; ++k) {
      rc::geo::Geom part = p.type_id() == GEOS_MULTIPOLYGON ? p.part(k) : std::move(p);
      if (part.is_empty()) continue;
      (part.area() >= 500 ? final_plots : small).push_back(std::move(part));
    }
  }
  for (rc::geo::Geom& g : small) {
    const rc::geo::Geom zone = g.buffer(2, 16);
    const rc::geo::Envelope box = zone.extent();
    std::size_t best = final_plots.size();
    double longest = 0;
    for (std::size_t i = 0; i < final_plots.size(); ++i) {
      if (!box.meets(final_plots[i].extent()) || !zone.intersects(final_plots[i])) continue;
      const double touch = zone.intersection(final_plots[i]).length();
      if (touch > longest) longest = touch, best = i;
    }
    if (best < final_plots.size()) {
      final_plots[best] = rc::geo::valid_area(final_plots[best].union_with(g).buffer(0.1, 16).buffer(-0.1, 16));
    } else if (g.area() > 150) {
      final_plots.push_back(std::move(g));
    }
  }
  return final_plots;
}

void BM_PostCheckWholeNeighbours(benchmark::State& state) {
  Carved& c = carved(static_cast<double>(state.range(0)));
  std::size_t result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<rc::geo::Geom> parts = c.read(c.parts);
    state.ResumeTiming();
    result = merge_whole(std::move(parts)).size();
  }
  state.counters["sub_plots"] = static_cast<double>(result);
}
BENCHMARK(BM_PostCheckWholeNeighbours)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SubPlotOutlines(benchmark::State& state) {
  Carved& c = carved(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<rc::geo::Geom> plots = c.read(c.merged);
    rc::cad::Document doc;
    const rc::design::SplitContext ctx{c.grid, "Lô đồi", "Lô_đồi", doc.modelspace(),
                                       [](const std::string&, const std::string&) {}};
    state.ResumeTiming();
    benchmark::DoNotOptimize(rc::design::draw_sub_plots(ctx, plots, c.z_max + 20));
  }
  state.counters["sub_plots"] = static_cast<double>(c.merged.size());
}
BENCHMARK(BM_SubPlotOutlines)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
