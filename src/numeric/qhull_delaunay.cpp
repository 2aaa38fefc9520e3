#include "numeric/qhull_delaunay.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/strings.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

// Qhull's error output, collected in memory.
class MemoryStream {
 public:
  MemoryStream() : f_(open_memstream(&buf_, &len_)) {}
  ~MemoryStream() {
    if (f_) std::fclose(f_);
    std::free(buf_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  FILE* file() const { return f_; }
  std::string text() {
    if (!f_) return {};
    std::fflush(f_);
    return buf_ ? std::string(buf_, len_) : std::string();
  }

 private:
  char* buf_ = nullptr;
  size_t len_ = 0;
  FILE* f_;
};

// Qhull's steps as qh_new_qhull runs them, up to the finished hull: without
// preparing the output, which would triangulate (not asked) and mark "good"
// facets (unused). Returns Qhull's exit code. Qhull reports an error by a long
// jump back into this frame, which therefore holds nothing with a destructor.
int build_hull(qhT* qh, coordT* coords, int n, FILE* err) {
  if (!qh->qhmem.ferr) {
    qh_meminit(qh, err);
  } else {
    qh_memcheck(qh);
  }
  qh_initqhull_start(qh, nullptr, nullptr, err);
  // A Delaunay triangulation ('d') with the last coordinate scaled for
  // precision ('Qbb'), coplanar points kept ('Qc'), a point at infinity
  // against cospherical input ('Qz') and wide facets allowed ('Q12'); 'Q5'
  // skips the final check of outer planes, which only widens them. No 'Qt':
  // merged facets are split below.
  char options[] = "qhull d Qbb Qc Qz Q12 Q5";
  const int exitcode = setjmp(qh->errexit);
  if (exitcode == 0) {
    qh->NOerrexit = False;
    qh_initflags(qh, options);
    qh->PROJECTdelaunay = True;
    qh_init_B(qh, coords, n, 2, False);
    qh_qhull(qh);
    qh_check_output(qh);
  }
  qh->NOerrexit = True;
  return exitcode;
}

// Input indexes of a facet's (or ridge's) vertices, in Qhull's order; false
// for a vertex that is no input point (the point at infinity).
bool point_ids(qhT* qh, std::initializer_list<vertexT*> vertices, int n, QhullTriangle& out) {
  size_t k = 0;
  for (vertexT* v : vertices) {
    const int id = qh_pointid(qh, v->point);
    if (id < 0 || id >= n) return false;
    out[k++] = static_cast<std::uint32_t>(id);
  }
  return true;
}

// A merged facet split as 'Qt' splits it (qh_triangulate_facet): a fan from
// its first vertex, the one of highest id, to each of its ridges in the
// facet's order, the piece's vertices being that vertex, then the ridge's.
// A ridge through the first vertex would make a piece without area (Qt's
// "null facet", deleted there) and makes none here.
void split_merged_facet(qhT* qh, facetT* facet, int n, std::vector<QhullTriangle>& out) {
  vertexT* apex = SETfirstt_(facet->vertices, vertexT);
  ridgeT *ridge, **ridgep;
  FOREACHridge_(facet->ridges) {
    vertexT* a = SETfirstt_(ridge->vertices, vertexT);
    vertexT* b = SETsecondt_(ridge->vertices, vertexT);
    QhullTriangle t;
    if (a != apex && b != apex && point_ids(qh, {apex, a, b}, n, t)) out.push_back(t);
  }
}

// The lower facets as triangles, in the order 'Qt' leaves them: the facets
// Qhull made as triangles in the facet list's order, then the pieces of the
// merged facets (Qt appends each merged facet's pieces after the facets it
// keeps, in the facet list's order).
std::vector<QhullTriangle> lower_triangles(qhT* qh, int n) {
  std::vector<QhullTriangle> simplicial, pieces;
  simplicial.reserve(static_cast<size_t>(qh->num_facets));
  facetT* facet;
  FORALLfacets {
    if (facet->upperdelaunay) continue;
    if (!facet->simplicial) {
      split_merged_facet(qh, facet, n, pieces);
      continue;
    }
    QhullTriangle t;
    vertexT** v = SETaddr_(facet->vertices, vertexT);
    if (point_ids(qh, {v[0], v[1], v[2]}, n, t)) simplicial.push_back(t);
  }
  simplicial.insert(simplicial.end(), pieces.begin(), pieces.end());
  return simplicial;
}

// The line of Qhull's report that says what failed: its first error line
// (errors are numbered QH6xxx, warnings QH7xxx), else its first line; the
// rest of the report (options, statistics, hints) means nothing to a user.
std::string first_error_line(const std::string& report) {
  std::string first;
  for (const std::string& raw : base::split(report, "\n")) {
    const std::string line(base::strip(raw));
    if (line.empty()) continue;
    if (line.rfind("QH6", 0) == 0) return line;
    if (first.empty()) first = line;
  }
  return first;
}

}  // namespace

std::vector<QhullTriangle> qhull_delaunay(std::span<const geo::XY> pts) {
  std::vector<coordT> coords(pts.size() * 2);
  for (size_t i = 0; i < pts.size(); ++i) {
    coords[2 * i] = pts[i].x;
    coords[2 * i + 1] = pts[i].y;
  }
  const int n = static_cast<int>(pts.size());
  MemoryStream err;
  qhT qh_storage;
  qhT* qh = &qh_storage;
  qh_zero(qh, err.file());
  const int exitcode = build_hull(qh, coords.data(), n, err.file());
  std::vector<QhullTriangle> out;
  if (exitcode == 0) out = lower_triangles(qh, n);
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);

  if (exitcode != 0) {
    throw NumericError("Không dựng được lưới tam giác Delaunay từ các điểm cao độ (Qhull, mã " +
                       std::to_string(exitcode) + ": " + first_error_line(err.text()) + ")");
  }
  return out;
}

}  // namespace rc::numeric
