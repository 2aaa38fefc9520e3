/*
 * Wraps the GEOS C API in owning objects whose failures become GeosError. A Geos holds one context
 * handle and the string its error handler writes to; a Geom or Prepared holds a raw GEOS pointer
 * plus a pointer to its context, so the Geos must outlive them. Geometry operations go through the
 * context's run, geom, test and measure, and fail() joins the stored GEOS text to the name of the
 * step. The functions at the end reduce results to polygons: polygonal_part drops lines and
 * points, valid_area repairs, and area_within and without_specks build on both.
 */
#include "geo/geos.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace rc::geo {

namespace {

// GEOS calls this with the address of the context's last_error_; the text waits there until
// Geos::fail quotes it.
void on_geos_error(const char* message, void* userdata) {
  *static_cast<std::string*>(userdata) = message ? message : "";
}

void on_geos_notice(const char*, void*) {}

}  // namespace

// ---------------------------------------------------------------- Envelope

double Envelope::distance(const Envelope& o) const {
  // Each axis gives the gap between the boxes, or 0 where they overlap. Gaps of 3 and 4 give a
  // distance of 5. The reversed box that extent() gives an empty geometry is infinitely far from
  // any finite box.
  const double dx = std::max({0.0, o.minx - maxx, minx - o.maxx});
  const double dy = std::max({0.0, o.miny - maxy, miny - o.maxy});
  return std::hypot(dx, dy);
}

// ---------------------------------------------------------------- Geos

Geos::Geos() : h_(GEOS_init_r()), last_error_(std::make_unique<std::string>()) {
  if (!h_) throw GeosError("GEOS: cannot create a context");
  // GEOS keeps this raw pointer, so the string must stay at its address while the context lives.
  // The destructor's body finishes the context before the member string is released.
  GEOSContext_setErrorMessageHandler_r(h_, on_geos_error, last_error_.get());
  GEOSContext_setNoticeMessageHandler_r(h_, on_geos_notice, nullptr);
}

Geos::~Geos() { GEOS_finish_r(h_); }

// The stored text is cleared before the throw, so that a later failure without a GEOS message does
// not repeat this one.
void Geos::fail(std::string_view what) const {
  std::string msg = "GEOS: ";
  msg += what;
  if (!last_error_->empty()) {
    msg += ": ";
    msg += *last_error_;
  }
  last_error_->clear();
  throw GeosError(msg);
}

namespace {

// A coordinate sequence of pts, with heights when P is XYZ.
template <class P>
GEOSCoordSequence* sequence(const Geos& ctx, std::span<const P> pts) {
  // The cast relies on XY being exactly two packed doubles and XYZ three; another field in either
  // would shift the coordinates GEOS reads. The last two arguments say whether the buffer has Z
  // and M values. The result has no owner until it is passed to a GEOS creator.
  return ctx.run("coordinate sequence", nullptr, GEOSCoordSeq_copyFromBuffer_r,
                 reinterpret_cast<const double*>(pts.data()), static_cast<unsigned>(pts.size()),
                 int{std::is_same_v<P, XYZ>}, 0);
}

}  // namespace

Geom Geos::point(XY p) const { return geom("point", GEOSGeom_createPointFromXY_r, p.x, p.y); }

Geom Geos::line_string(std::span<const XY> pts) const {
  // GEOS takes ownership of the sequence, so it is not freed here.
  return geom("line string", GEOSGeom_createLineString_r, sequence(*this, pts));
}

Geom Geos::line_string(std::span<const XYZ> pts) const {
  return geom("line string", GEOSGeom_createLineString_r, sequence(*this, pts));
}

Geom Geos::polygon(std::span<const XY> shell) const {
  GEOSGeometry* ring = nullptr;
  try {
    ring = run("linear ring", nullptr, GEOSGeom_createLinearRing_r, sequence(*this, shell));
  } catch (const GeosError& e) {
    // Only shells of one to three points get the message about the count. An unclosed ring of five
    // points, for example, keeps GEOS's own error.
    if (shell.empty() || shell.size() >= 4) throw;
    // The commonest cause, said in the user's words; GEOS's text follows.
    throw GeosError("Vòng ranh chỉ có " + std::to_string(shell.size()) +
                    " điểm: một vùng cần ít nhất 4 điểm (3 đỉnh và điểm cuối trùng điểm đầu) (" + e.what() + ")");
  }
  // The polygon takes over the ring; the null and 0 mean that it has no holes.
  return geom("polygon", GEOSGeom_createPolygon_r, ring, static_cast<GEOSGeometry**>(nullptr), 0u);
}

// Three corners A, B, C become the ring A, B, C, A. The comparison is exact, so a last point that
// differs from the first only by rounding still gets a closing point after it.
Geom Geos::polygon_closed(std::span<const XY> pts) const {
  if (!pts.empty() && !(pts.front() == pts.back())) {
    std::vector<XY> ring(pts.begin(), pts.end());
    ring.push_back(pts.front());
    return polygon(ring);
  }
  return polygon(pts);
}

// The reader is destroyed before the result is checked, so a failed read does not leak it. The
// length is passed along because WKB may contain zero bytes.
Geom Geos::from_wkb(std::string_view wkb) const {
  return geom("WKB", [&wkb](GEOSContextHandle_t h) -> GEOSGeometry* {
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    if (!reader) return nullptr;
    GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
    GEOSWKBReader_destroy_r(h, reader);
    return g;
  });
}

Geom Geos::empty_polygon() const { return geom("empty polygon", GEOSGeom_createEmptyPolygon_r); }

Geom Geos::from_wkt(std::string_view wkt) const {
  // A string_view need not end in a zero byte, which GEOS's reader depends on, hence the copy.
  const std::string text(wkt);
  return geom("WKT", [&text](GEOSContextHandle_t h) -> GEOSGeometry* {
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    if (!reader) return nullptr;
    GEOSGeometry* g = GEOSWKTReader_read_r(h, reader, text.c_str());
    GEOSWKTReader_destroy_r(h, reader);
    return g;
  });
}

Geom Geos::collection(int type, std::span<const Geom> parts) const {
  std::vector<const Geom*> pointers;
  pointers.reserve(parts.size());
  for (const Geom& g : parts) pointers.push_back(&g);
  return collection(type, pointers);
}

// A GEOS collection owns its parts, so it is built from clones and the caller's geometries stay
// untouched. The type is a GEOS type number such as GEOS_MULTIPOLYGON.
Geom Geos::collection(int type, std::span<const Geom* const> parts) const {
  std::vector<GEOSGeometry*> copies;
  copies.reserve(parts.size());
  try {
    for (const Geom* g : parts) copies.push_back(run("collection", nullptr, GEOSGeom_clone_r, g->get()));
  } catch (...) {
    // When a clone fails, those made before it belong to nobody yet and must be freed here.
    for (GEOSGeometry* g : copies) GEOSGeom_destroy_r(h_, g);
    throw;
  }
  // GEOS owns the copies from here, also when it fails.
  return geom("collection", GEOSGeom_createCollection_r, type, copies.data(), static_cast<unsigned>(copies.size()));
}

// The parts may overlap: a plain collection allows that, and the unary union then dissolves them
// in one operation instead of pair by pair.
Geom Geos::union_of(std::span<const Geom> parts) const {
  return collection(GEOS_GEOMETRYCOLLECTION, parts).unary_union();
}

Geom Geos::union_of(std::span<const Geom* const> parts) const {
  return collection(GEOS_GEOMETRYCOLLECTION, parts).unary_union();
}

// GEOS only borrows the lines. They must already meet end to end, since polygonizing does not
// split them where they cross.
Geom Geos::polygonize(std::span<const Geom> lines) const {
  std::vector<const GEOSGeometry*> geoms;
  geoms.reserve(lines.size());
  for (const Geom& g : lines) geoms.push_back(g.get());
  return geom("polygonize", GEOSPolygonize_r, geoms.data(), static_cast<unsigned>(geoms.size()));
}

Geom Geos::make(const Geometry& g) const {
  switch (g.kind) {
    case GeomKind::Point:
      // Calling front() on an empty vector is undefined, so the count is tested first.
      if (g.coords.empty()) fail("a point needs one coordinate");
      return point(g.coords.front());
    case GeomKind::LineString:
      return line_string(g.coords);
    case GeomKind::Polygon:
      return polygon(g.coords);
  }
  // Reached only for a value outside the enum.
  fail("unknown geometry kind");
}

// ---------------------------------------------------------------- Geom

Geom::Geom(const Geos& ctx, GEOSGeometry* g) : ctx_(&ctx), g_(g) {
  // Takes ownership of g. A null result throws, so a constructed Geom holds a geometry until it is
  // moved from.
  if (!g_) ctx.fail("operation failed");
}

Geom::~Geom() {
  if (g_) GEOSGeom_destroy_r(ctx_->handle(), g_);
}

// The source keeps its context but loses its geometry, so it is fit only to be destroyed or
// assigned to.
Geom::Geom(Geom&& o) noexcept : ctx_(o.ctx_), g_(std::exchange(o.g_, nullptr)) {}

Geom& Geom::operator=(Geom&& o) noexcept {
  // Without this test a self-move would free the geometry and then keep the dangling pointer.
  if (this != &o) {
    if (g_) GEOSGeom_destroy_r(ctx_->handle(), g_);
    ctx_ = o.ctx_;
    g_ = std::exchange(o.g_, nullptr);
  }
  return *this;
}

Geom Geom::clone() const { return ctx_->geom("clone", GEOSGeom_clone_r, g_); }

int Geom::type_id() const { return ctx_->run("geometry type", Geos::kFailedCount, GEOSGeomTypeId_r, g_); }

std::string Geom::type_name() const {
  // GEOS allocates the name, so it is copied and then released with GEOSFree_r.
  char* t = ctx_->run("geometry type", nullptr, GEOSGeomType_r, g_);
  std::string s(t);
  GEOSFree_r(ctx_->handle(), t);
  return s;
}

bool Geom::is_empty() const { return ctx_->test("isEmpty", GEOSisEmpty_r, g_); }
bool Geom::is_valid() const { return ctx_->test("isValid", GEOSisValid_r, g_); }
bool Geom::has_z() const { return ctx_->test("hasZ", GEOSHasZ_r, g_); }

double Geom::area() const { return ctx_->measure("area", GEOSArea_r, g_); }
double Geom::length() const { return ctx_->measure("length", GEOSLength_r, g_); }

// The geometry must be a point.
XY Geom::xy() const {
  return {ctx_->measure("point X", GEOSGeomGetX_r, g_), ctx_->measure("point Y", GEOSGeomGetY_r, g_)};
}

XY Geom::centroid() const {
  const Geom c = ctx_->geom("centroid", GEOSGetCentroid_r, g_);
  // The centroid of an empty geometry is an empty point, which has no coordinates to read.
  if (c.is_empty()) ctx_->fail("the centroid of an empty geometry");
  return c.xy();
}

Envelope Geom::bounds() const {
  return {ctx_->measure("bounds", GEOSGeom_getXMin_r, g_), ctx_->measure("bounds", GEOSGeom_getYMin_r, g_),
          ctx_->measure("bounds", GEOSGeom_getXMax_r, g_), ctx_->measure("bounds", GEOSGeom_getYMax_r, g_)};
}

// An empty geometry gets a reversed box, which works as the neutral start when boxes are merged by
// min and max: joined with 2..5 it gives min(inf, 2) = 2 and max(-inf, 5) = 5.
Envelope Geom::extent() const {
  if (is_empty()) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
  }
  return bounds();
}

namespace {

// The coordinate sequence of a point, line string or ring; of a polygon, of its shell.
const GEOSCoordSequence* sequence_of(const Geom& g) {
  const Geos& ctx = g.ctx();
  const GEOSGeometry* src = g.get();
  if (g.type_id() == GEOS_POLYGON) src = ctx.run("exterior ring", nullptr, GEOSGetExteriorRing_r, src);
  // The sequence still belongs to g and is valid only while g lives. Multi-part geometries have no
  // single sequence, so they fail here.
  return ctx.run("coordinates", nullptr, GEOSGeom_getCoordSeq_r, src);
}

}  // namespace

// Of a polygon this gives the shell only; polygon_rings also gives the holes.
template <class P>
std::vector<P> Geom::coords() const {
  static_assert(std::is_same_v<P, XY> || std::is_same_v<P, XYZ>, "coordinates are XY or XYZ");
  if (is_empty()) return {};
  const GEOSCoordSequence* seq = sequence_of(*this);
  // The vector gets its full size first, because GEOS writes two or three doubles per point
  // straight into it.
  std::vector<P> out(ctx_->measure<unsigned>("coordinates", GEOSCoordSeq_getSize_r, seq));
  if (!out.empty()) {
    ctx_->run("coordinates", Geos::kFailedStatus, GEOSCoordSeq_copyToBuffer_r, seq,
              reinterpret_cast<double*>(out.data()), int{std::is_same_v<P, XYZ>}, 0);
  }
  return out;
}

// The template's body is visible only here, so these two instantiations are what other files link
// against.
template std::vector<XY> Geom::coords<XY>() const;
template std::vector<XYZ> Geom::coords<XYZ>() const;

int Geom::num_geometries() const {
  return ctx_->run("number of parts", Geos::kFailedCount, GEOSGetNumGeometries_r, g_);
}

Geom Geom::part(int i) const {
  // GEOS reads past the end of the collection for an index out of range.
  if (i < 0 || i >= num_geometries()) ctx_->fail("part of a collection: no part " + std::to_string(i));
  // The part GEOS returns belongs to the collection; the clone lets the result outlive it.
  return ctx_->geom("part of a collection", GEOSGeom_clone_r,
                    ctx_->run("part of a collection", nullptr, GEOSGetGeometryN_r, g_, i));
}

// The ring and its sequence belong to the polygon, so the sequence is cloned and the new geometry
// takes over the clone. The result is a LineString, not a LinearRing.
Geom Geom::exterior_ring() const {
  const GEOSGeometry* ring = ctx_->run("exterior ring", nullptr, GEOSGetExteriorRing_r, g_);
  const GEOSCoordSequence* seq = ctx_->run("exterior ring", nullptr, GEOSGeom_getCoordSeq_r, ring);
  return ctx_->geom("exterior ring", GEOSGeom_createLineString_r,
                    ctx_->run("exterior ring", nullptr, GEOSCoordSeq_clone_r, seq));
}

int Geom::num_interior_rings() const {
  return ctx_->run("interior rings", Geos::kFailedCount, GEOSGetNumInteriorRings_r, g_);
}

namespace {

std::vector<XY> ring_coords(const Geos& ctx, const GEOSGeometry* ring) {
  const GEOSCoordSequence* seq = ctx.run("polygon rings", nullptr, GEOSGeom_getCoordSeq_r, ring);
  std::vector<XY> out(ctx.measure<unsigned>("polygon rings", GEOSCoordSeq_getSize_r, seq));
  if (!out.empty()) {
    ctx.run("polygon rings", Geos::kFailedStatus, GEOSCoordSeq_copyToBuffer_r, seq, reinterpret_cast<double*>(out.data()),
            0, 0);
  }
  return out;
}

// Walks nested collections and skips points and lines. Each shell is followed by its own holes,
// with nothing marking which is which: a polygon with one hole and then a plain one give shell,
// hole, shell.
void collect_rings(const Geos& ctx, const GEOSGeometry* g, std::vector<std::vector<XY>>& out) {
  const int type = ctx.run("polygon rings", Geos::kFailedCount, GEOSGeomTypeId_r, g);
  if (type == GEOS_POLYGON) {
    if (ctx.test("polygon rings", GEOSisEmpty_r, g)) return;
    out.push_back(ring_coords(ctx, ctx.run("polygon rings", nullptr, GEOSGetExteriorRing_r, g)));
    const int holes = ctx.run("polygon rings", Geos::kFailedCount, GEOSGetNumInteriorRings_r, g);
    for (int i = 0; i < holes; ++i) out.push_back(ring_coords(ctx, ctx.run("polygon rings", nullptr, GEOSGetInteriorRingN_r, g, i)));
  } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    const int parts = ctx.run("polygon rings", Geos::kFailedCount, GEOSGetNumGeometries_r, g);
    for (int i = 0; i < parts; ++i) collect_rings(ctx, ctx.run("polygon rings", nullptr, GEOSGetGeometryN_r, g, i), out);
  }
}

}  // namespace

std::vector<std::vector<XY>> Geom::polygon_rings() const {
  std::vector<std::vector<XY>> out;
  collect_rings(*ctx_, g_, out);
  return out;
}

Geom Geom::intersection(const Geom& o) const { return ctx_->geom("intersection", GEOSIntersection_r, g_, o.g_); }
Geom Geom::union_with(const Geom& o) const { return ctx_->geom("union", GEOSUnion_r, g_, o.g_); }
Geom Geom::difference(const Geom& o) const { return ctx_->geom("difference", GEOSDifference_r, g_, o.g_); }
// GEOS's rectangle clip is fast but may return an invalid geometry, which is why area_within
// passes the result on to valid_area.
Geom Geom::clip_by_rect(const Envelope& box) const {
  return ctx_->geom("clip by rectangle", GEOSClipByRect_r, g_, box.minx, box.miny, box.maxx, box.maxy);
}

// The fraction of this geometry, by area or by length, that lies outside the given area: a polygon
// of area 10 with 4 of it covered gives 6 / 10 = 0.6. Points, other types and geometries of zero
// size give NaN, which fails every ordered comparison, so callers have to test for it.
double Geom::share_outside(const Geom& area) const {
  const int type = type_id();
  if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) {
    const double whole = this->area();
    return whole > 0 ? difference(area).area() / whole : NAN;
  }
  if (type == GEOS_LINESTRING || type == GEOS_MULTILINESTRING) {
    const double whole = length();
    return whole > 0 ? difference(area).length() / whole : NAN;
  }
  return NAN;
}

// True for a line that is closed and does not cross itself; types other than lines and rings
// answer false without asking GEOS.
bool Geom::is_ring() const {
  const int type = type_id();
  if (type != GEOS_LINESTRING && type != GEOS_LINEARRING) return false;
  return ctx_->test("isRing", GEOSisRing_r, g_);
}

Geom Geom::unary_union() const { return ctx_->geom("union", GEOSUnaryUnion_r, g_); }
Geom Geom::boundary() const { return ctx_->geom("boundary", GEOSBoundary_r, g_); }
Geom Geom::point_on_surface() const { return ctx_->geom("point on surface", GEOSPointOnSurface_r, g_); }

// The cap and join styles are GEOS's own enum numbers, and the mitre limit matters only for mitred
// joins.
Geom Geom::buffer_styled(double distance, int quadsegs, int cap_style, int join_style, double mitre_limit) const {
  return ctx_->geom("buffer", GEOSBufferWithStyle_r, g_, distance, quadsegs, cap_style, join_style, mitre_limit);
}

// quadsegs is the number of segments per quarter circle, so 8 draws a full circle with 32. A
// negative distance shrinks a polygon, possibly to nothing.
Geom Geom::buffer(double distance, int quadsegs) const {
  return ctx_->geom("buffer", GEOSBuffer_r, g_, distance, quadsegs);
}

Geom Geom::simplify_preserve_topology(double tolerance) const {
  return ctx_->geom("simplify", GEOSTopologyPreserveSimplify_r, g_, tolerance);
}

Geom Geom::convex_hull() const { return ctx_->geom("convex hull", GEOSConvexHull_r, g_); }

Geom Geom::make_valid() const { return ctx_->geom("make valid", GEOSMakeValid_r, g_); }

// Coordinates are rounded to multiples of grid: 1.2345 on a grid of 0.01 becomes 1.23. The flag 0
// asks GEOS for valid output, with parts that collapse dropped.
Geom Geom::on_grid(double grid) const {
  return ctx_->geom("set precision", GEOSGeom_setPrecision_r, g_, grid, 0);
}

// make_valid can leave lines or points beside the polygons, and the zero buffer keeps only the
// areas. A valid geometry is copied as it is, so a valid line stays a line.
Geom Geom::enclosed_area() const {
  if (is_valid()) return clone();
  return make_valid().buffer(0);
}

namespace {

int rotate_xy(double* x, double* y, void* userdata) {
  const XY p = static_cast<const Rotation*>(userdata)->apply({*x, *y});
  *x = p.x;
  *y = p.y;
  // GEOS reads 0 as failure and would abandon the transformation.
  return 1;
}

}  // namespace

Geom Geom::rotated(const Rotation& t) const {
  // GEOS takes the user data as a non-const pointer, so it gets a local copy, which lives until
  // the call has returned.
  Rotation copy = t;
  return ctx_->geom("rotation", GEOSGeom_transformXY_r, g_, &rotate_xy, static_cast<void*>(&copy));
}

// The final 0 asks for triangles rather than for their edges.
Geom Geom::delaunay_triangles(double tolerance) const {
  return ctx_->geom("Delaunay triangulation", GEOSDelaunayTriangulation_r, g_, tolerance, 0);
}

// Unlike delaunay_triangles, this keeps the polygon's own edges and fills only its inside.
Geom Geom::constrained_delaunay_triangles() const {
  return ctx_->geom("constrained Delaunay triangulation", GEOSConstrainedDelaunayTriangulation_r, g_);
}

// A point or line lying wholly on the boundary is not contained.
bool Geom::contains(const Geom& o) const { return ctx_->test("contains", GEOSContains_r, g_, o.g_); }
bool Geom::intersects(const Geom& o) const { return ctx_->test("intersects", GEOSIntersects_r, g_, o.g_); }
double Geom::distance(const Geom& o) const { return ctx_->measure("distance", GEOSDistance_r, g_, o.g_); }

// The distance along this line to its point nearest p; interpolate turns it back into a position.
// On the line from (0, 0) to (10, 0) the point (3, 4) projects to 3, and interpolate(3) gives (3,
// 0).
double Geom::project(const Geom& p) const {
  return ctx_->run("project", Geos::kFailedDistance, GEOSProject_r, g_, p.g_);
}

XY Geom::interpolate(double distance) const {
  return ctx_->geom("interpolate", GEOSInterpolate_r, g_, distance).xy();
}

std::string Geom::wkt() const {
  char* text = ctx_->run("WKT", nullptr, [this](GEOSContextHandle_t h) -> char* {
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(h);
    if (!writer) return nullptr;
    // Trimming drops trailing zeros, so 1.5000 is written as 1.5.
    GEOSWKTWriter_setTrim_r(h, writer, 1);
    char* out = GEOSWKTWriter_write_r(h, writer, g_);
    GEOSWKTWriter_destroy_r(h, writer);
    return out;
  });
  std::string out(text);
  GEOSFree_r(ctx_->handle(), text);
  return out;
}

std::string Geom::wkb() const {
  std::size_t size = 0;
  unsigned char* bytes = ctx_->run("WKB", nullptr, [this, &size](GEOSContextHandle_t h) -> unsigned char* {
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(h);
    if (!writer) return nullptr;
    // Set explicitly so that heights are written exactly when the geometry has them, whatever the
    // writer's default.
    GEOSWKBWriter_setOutputDimension_r(h, writer, has_z() ? 3 : 2);
    unsigned char* out = GEOSWKBWriter_write_r(h, writer, g_, &size);
    GEOSWKBWriter_destroy_r(h, writer);
    return out;
  });
  // The size is needed because the bytes may contain zeros, at which a C string would end.
  std::string out(reinterpret_cast<const char*>(bytes), size);
  GEOSFree_r(ctx_->handle(), bytes);
  return out;
}

// ---------------------------------------------------------------- GeomCopy

GeomCopy::GeomCopy(std::string_view wkb) : geom_(geos_.from_wkb(wkb)), prepared_(geom_) {}

// ---------------------------------------------------------------- Prepared

Prepared::Prepared(const Geom& g)
    : ctx_(&g.ctx()), p_(g.ctx().run("prepare", nullptr, GEOSPrepare_r, g.get())) {}

// Frees the prepared form only. GEOS refers to the source geometry instead of copying it, so the
// Geom it was made from must outlive this object.
Prepared::~Prepared() { GEOSPreparedGeom_destroy_r(ctx_->handle(), p_); }

bool Prepared::contains(const Geom& o) const {
  return ctx_->test("prepared contains", GEOSPreparedContains_r, p_, o.get());
}

// Builds a GEOS point on every call. A point on the boundary gives false.
bool Prepared::contains_xy(double x, double y) const { return contains(ctx_->point({x, y})); }

// Stricter than contains: nothing of o may touch the boundary, so a polygon contains itself but
// not properly.
bool Prepared::contains_properly(const Geom& o) const {
  return ctx_->test("prepared contains properly", GEOSPreparedContainsProperly_r, p_, o.get());
}

double Prepared::distance(const Geom& o) const {
  return ctx_->measure("prepared distance", GEOSPreparedDistance_r, p_, o.get());
}

bool Prepared::intersects(const Geom& o) const {
  return ctx_->test("prepared intersects", GEOSPreparedIntersects_r, p_, o.get());
}

// ---------------------------------------------------------------- areas

namespace {

// Descends into nested collections and clones each polygon that is not empty; lines and points are
// dropped.
void collect_polygons(const Geom& g, std::vector<Geom>& out) {
  const int type = g.type_id();
  if (type == GEOS_POLYGON) {
    if (!g.is_empty()) out.push_back(g.clone());
  } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    const int n = g.num_geometries();
    for (int i = 0; i < n; ++i) collect_polygons(g.part(i), out);
  }
}

}  // namespace

// Polygons and multipolygons pass through unchanged, even when invalid. Those gathered from a
// collection are set side by side without a union, so callers that need a valid area follow with
// valid_area.
Geom polygonal_part(Geom g) {
  const int type = g.type_id();
  if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) return g;
  std::vector<Geom> polygons;
  collect_polygons(g, polygons);
  if (polygons.empty()) return g.ctx().empty_polygon();
  if (polygons.size() == 1) return std::move(polygons.front());
  return g.ctx().collection(GEOS_MULTIPOLYGON, polygons);
}

// Repairing a bow-tie ring gives two triangles; polygonal_part then removes lines or points that
// the repair may add.
Geom valid_area(Geom g) {
  if (g.is_valid()) return g;
  return polygonal_part(g.make_valid());
}

Geom area_within(const Geom& g, const Envelope& box) {
  try {
    return valid_area(polygonal_part(g.clip_by_rect(box)));
  } catch (const GeosError&) {
    // When the fast clip fails, the general intersection with the box as a polygon takes its
    // place. The first corner is repeated because a ring must be closed.
    const XY corners[] = {{box.minx, box.miny}, {box.maxx, box.miny}, {box.maxx, box.maxy}, {box.minx, box.maxy},
                          {box.minx, box.miny}};
    return valid_area(polygonal_part(g.intersection(g.ctx().polygon(corners))));
  }
}

// Removes whole polygons smaller than min_area and keeps those exactly that size; holes are left
// alone. With a limit of 1, parts of 0.5, 3 and 10 become a multipolygon of the last two.
Geom without_specks(Geom g, double min_area) {
  g = valid_area(polygonal_part(std::move(g)));
  std::vector<Geom> polygons;
  collect_polygons(g, polygons);
  std::vector<Geom> kept;
  for (Geom& p : polygons) {
    if (p.area() >= min_area) kept.push_back(std::move(p));
  }
  // Nothing was dropped, so g is returned as it is instead of being rebuilt from the copies.
  if (kept.size() == polygons.size()) return g;
  if (kept.empty()) return g.ctx().empty_polygon();
  if (kept.size() == 1) return std::move(kept.front());
  return g.ctx().collection(GEOS_MULTIPOLYGON, kept);
}

}  // namespace rc::geo
