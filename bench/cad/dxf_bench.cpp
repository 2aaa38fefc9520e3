// Writing a large drawing: 200,000 3DFACEs (a terrain mesh) plus 100,000
// LWPOLYLINEs of 20 vertices (contours, labels), from building the document
// to the file on disk. Counters: the file's size and the process's peak
// resident memory against it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "base/files.h"
#include "cad/dxf.h"

namespace {

constexpr int kFaces = 200000;
constexpr int kPolylines = 100000;
constexpr int kVertices = 20;

// Coordinates as a build makes them: local metres with every digit of the double.
struct Coords {
  std::vector<rc::cad::Vec3> pts;
  Coords() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> xy(-1500.0, 1500.0), z(80.0, 420.0);
    pts.resize(kFaces * 3 + kPolylines * kVertices);
    for (auto& p : pts) p = {xy(rng), xy(rng), z(rng)};
  }
};

rc::cad::Document build(const Coords& c) {
  rc::cad::Document doc;
  doc.ensure_layer("3D-MESH_3D_ĐỒI_CHÈ", 8);
  doc.ensure_layer("3D-CONTOUR_3D_ĐỒI_CHÈ", 3);
  auto& ms = doc.modelspace();
  rc::cad::Attribs mesh;
  mesh.layer = "3D-MESH_3D_ĐỒI_CHÈ";
  for (int i = 0; i < kFaces; ++i) ms.add_3dface(c.pts[3 * i], c.pts[3 * i + 1], c.pts[3 * i + 2], mesh);
  rc::cad::Attribs contour;
  contour.layer = "3D-CONTOUR_3D_ĐỒI_CHÈ";
  std::vector<rc::cad::Vec2> line(kVertices);
  const size_t base = static_cast<size_t>(kFaces) * 3;
  for (int i = 0; i < kPolylines; ++i) {
    for (int k = 0; k < kVertices; ++k) {
      const auto& p = c.pts[base + static_cast<size_t>(i) * kVertices + k];
      line[k] = {p.x, p.y};
    }
    ms.add_lwpolyline(line, contour, false, c.pts[base + static_cast<size_t>(i) * kVertices].z);
  }
  return doc;
}

double peak_rss_bytes() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) * 1024.0;
}

void BM_WriteLargeDrawing(benchmark::State& state) {
  const Coords coords;
  const double before = peak_rss_bytes();  // the test data alone
  const auto path = rc::base::temp_dir() / "rc_dxf_bench.dxf";
  for (auto _ : state) {
    const rc::cad::Document doc = build(coords);
    doc.save(path);
  }
  const double size = static_cast<double>(std::filesystem::file_size(path));
  state.counters["file_MB"] = size / 1e6;
  state.counters["peak_RSS_MB"] = peak_rss_bytes() / 1e6;
  state.counters["RSS_over_data_MB"] = (peak_rss_bytes() - before) / 1e6;
  state.counters["RSS_per_file_size"] = (peak_rss_bytes() - before) / size;
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteLargeDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text and the file alone, from a document already built.
void BM_SaveBuiltDrawing(benchmark::State& state) {
  const Coords coords;
  const rc::cad::Document doc = build(coords);
  const auto path = rc::base::temp_dir() / "rc_dxf_bench.dxf";
  for (auto _ : state) doc.save(path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveBuiltDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
