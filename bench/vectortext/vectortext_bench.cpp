// Cost of the font step (once per build) and of drawing labels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geo/geos.h"
#include "vectortext/vector_text.h"

namespace {

using namespace rc;

const vectortext::StrokeFont& font() {
  static const vectortext::StrokeFont f = vectortext::build_stroke_font();
  return f;
}

// Write the embedded font to a temporary file, load 39 glyphs, delete the file.
void BM_BuildStrokeFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vectortext::build_stroke_font());
}
BENCHMARK(BM_BuildStrokeFont)->Unit(benchmark::kMillisecond);

// A plan tag: name and area into a block.
void BM_DrawVectorText(benchmark::State& state) {
  for (auto _ : state) {
    cad::Document doc;
    auto& blk = doc.new_block("TAG");
    for (int i = 0; i < 100; ++i) vectortext::draw_vector_text(font(), "LO SO 12 - 1.2345 HA", {0, 0, 0}, 2.0, blk, "L");
    benchmark::DoNotOptimize(blk.entity_count());
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawVectorText)->Unit(benchmark::kMillisecond);

// A terrace edge label along a bent 3D line.
void BM_DrawTextOnPath(benchmark::State& state) {
  geo::Geos geos;
  std::vector<geo::XYZ> pts;
  for (int i = 0; i <= 200; ++i) pts.push_back({i * 0.5, 3.0 * std::sin(i * 0.05), 100.0});
  const geo::Geom line = geos.line_string(pts);
  for (auto _ : state) {
    cad::Document doc;
    for (int i = 0; i < 100; ++i) {
      vectortext::draw_text_on_path(font(), geos, "G12 T7 Z123.4_OUT ", line, {0, 0}, 105.0, 0.7, 0.5,
                                    doc.modelspace(), doc, "3D_LINE_INFO");
    }
    benchmark::DoNotOptimize(doc.modelspace().entity_count());
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawTextOnPath)->Unit(benchmark::kMillisecond);

}  // namespace
