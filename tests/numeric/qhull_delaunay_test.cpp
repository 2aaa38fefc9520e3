// qhull_delaunay against Qhull's own triangulated output ('Qt'): on samples
// that make Qhull merge facets (a projected lattice of longitudes and
// latitudes, rounded samples with repeated positions, an exact grid) and on
// random ones, the same triangles, each with its vertices in the same order,
// in the same order, so that every interpolated height stays the same to the
// bit.
#include "numeric/qhull_delaunay.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "numeric/numeric_error.h"
#include "site/sample_lattice.h"

namespace rc::numeric {
namespace {

using geo::XY;

// Runs Qhull through qh_new_qhull with `options` and hands each lower facet
// to visit(qh, facet).
template <class Visit>
void run_qhull(const std::vector<XY>& pts, const char* options, Visit visit) {
  std::vector<coordT> coords;
  for (const XY& p : pts) coords.insert(coords.end(), {p.x, p.y});
  std::string command = options;
  qhT qh_storage;
  qhT* qh = &qh_storage;
  FILE* err = std::tmpfile();
  qh_zero(qh, err);
  const int exitcode =
      qh_new_qhull(qh, 2, static_cast<int>(pts.size()), coords.data(), False, command.data(), nullptr, err);
  EXPECT_EQ(exitcode, 0) << options;
  if (exitcode == 0) {
    facetT* facet;
    FORALLfacets {
      if (!facet->upperdelaunay) visit(qh, facet);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  std::fclose(err);
}

// The triangles as the interpolator took them from Qhull's 'Qt' output.
std::vector<QhullTriangle> qt_triangles(const std::vector<XY>& pts) {
  std::vector<QhullTriangle> out;
  run_qhull(pts, "qhull d Qt Qbb Qc Qz Q12", [&](qhT* qh, facetT* facet) {
    QhullTriangle t{};
    int k = 0;
    vertexT *vertex, **vertexp;
    FOREACHvertex_(facet->vertices) {
      const int id = qh_pointid(qh, vertex->point);
      if (k == 3 || id < 0 || id >= static_cast<int>(pts.size())) return;
      t[k++] = static_cast<std::uint32_t>(id);
    }
    if (k == 3) out.push_back(t);
  });
  return out;
}

// How many lower facets Qhull leaves merged without 'Qt'.
size_t merged_facets(const std::vector<XY>& pts) {
  size_t n = 0;
  run_qhull(pts, "qhull d Qbb Qc Qz Q12", [&](qhT*, facetT* facet) { n += facet->simplicial ? 0 : 1; });
  return n;
}

using site::projected_lattice;

// Random positions in a 70 m x 45 m box rounded to whole metres: points on
// a lattice with gaps, and many positions given twice or more.
std::vector<XY> rounded_with_repeats(size_t n) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> ux(0, 70), uy(0, 45);
  std::vector<XY> out;
  for (size_t i = 0; i < n; ++i) out.push_back({500000.0 + std::round(ux(rng)), 2300000.0 + std::round(uy(rng))});
  return out;
}

std::vector<XY> exact_grid(size_t cols, size_t rows) {
  std::vector<XY> out;
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c) out.push_back({2.0 * static_cast<double>(c), 2.0 * static_cast<double>(r)});
  return out;
}

std::vector<XY> random_points(size_t n) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<XY> out;
  for (size_t i = 0; i < n; ++i) out.push_back({u(rng), u(rng)});
  return out;
}

struct SampleCase {
  const char* what;
  std::vector<XY> pts;
  size_t least_merged;  // the merged facets the case must make Qhull leave
};

TEST(QhullDelaunay, SameTrianglesInTheSameOrderAsQhullsTriangulatedOutput) {
  const std::vector<SampleCase> cases = {
      {"projected lattice", projected_lattice(50), 1000},
      {"rounded, with repeated positions", rounded_with_repeats(3000), 200},
      {"exact grid", exact_grid(50, 40), 1000},
      {"random", random_points(3000), 0},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(merged_facets(c.pts), c.least_merged);
    const std::vector<QhullTriangle> want = qt_triangles(c.pts);
    const std::vector<QhullTriangle> got = qhull_delaunay(c.pts);
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0, first = got.size();
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i] != want[i] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at " << first;
  }
}

TEST(QhullDelaunay, ThreePointsOnALineAreQhullsErrorAndOffItOneTriangle) {
  const std::vector<XY> on_line = {{0, 0}, {1, 1}, {2, 2}};
  try {
    qhull_delaunay(on_line);
    ADD_FAILURE() << "no error";
  } catch (const NumericError& e) {
    // One line: what failed, then Qhull's own error line in parentheses,
    // without its report of options and hints.
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("Không dựng được lưới tam giác Delaunay từ các điểm cao độ (Qhull, mã ", 0), 0u) << text;
    EXPECT_NE(text.find(": QH6"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(")")) << text;
  }
  const std::vector<XY> off_line = {{0, 0}, {1, 1}, {2, 2.001}};
  const auto t = qhull_delaunay(off_line);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0][0] + t[0][1] + t[0][2], 3u);  // the three points once each
}

}  // namespace
}  // namespace rc::numeric
