#include "geo/geos.h"

#include <cmath>
#include <utility>

namespace rc::geo {

namespace {

void on_geos_error(const char* message, void* userdata) {
  *static_cast<std::string*>(userdata) = message ? message : "";
}

void on_geos_notice(const char*, void*) {}

}  // namespace

// ---------------------------------------------------------------- Geos

Geos::Geos() : h_(GEOS_init_r()), last_error_(std::make_unique<std::string>()) {
  if (!h_) throw GeosError("GEOS: cannot create a context");
  GEOSContext_setErrorMessageHandler_r(h_, on_geos_error, last_error_.get());
  GEOSContext_setNoticeMessageHandler_r(h_, on_geos_notice, nullptr);
}

Geos::~Geos() { GEOS_finish_r(h_); }

void Geos::fail(std::string_view what) const {
  std::string msg(what);
  if (!last_error_->empty()) {
    msg += ": ";
    msg += *last_error_;
  }
  last_error_->clear();
  throw GeosError(msg);
}

Geom Geos::point(XY p) const { return Geom(*this, GEOSGeom_createPointFromXY_r(h_, p.x, p.y)); }

Geom Geos::line_string(std::span<const XY> pts) const {
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(h_, reinterpret_cast<const double*>(pts.data()),
                                                         static_cast<unsigned>(pts.size()), 0, 0);
  if (!seq) fail("GEOS: cannot make a coordinate sequence");
  return Geom(*this, GEOSGeom_createLineString_r(h_, seq));
}

Geom Geos::line_string(std::span<const XYZ> pts) const {
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(h_, reinterpret_cast<const double*>(pts.data()),
                                                         static_cast<unsigned>(pts.size()), 1, 0);
  if (!seq) fail("GEOS: cannot make a coordinate sequence");
  return Geom(*this, GEOSGeom_createLineString_r(h_, seq));
}

Geom Geos::polygon(std::span<const XY> shell) const {
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(h_, reinterpret_cast<const double*>(shell.data()),
                                                         static_cast<unsigned>(shell.size()), 0, 0);
  if (!seq) fail("GEOS: cannot make a coordinate sequence");
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h_, seq);
  if (!ring) fail("GEOS: cannot make a linear ring");
  return Geom(*this, GEOSGeom_createPolygon_r(h_, ring, nullptr, 0));
}

Geom Geos::polygon_closed(std::span<const XY> pts) const {
  if (!pts.empty() && !(pts.front() == pts.back())) {
    std::vector<XY> ring(pts.begin(), pts.end());
    ring.push_back(pts.front());
    return polygon(ring);
  }
  return polygon(pts);
}

Geom Geos::empty_polygon() const { return Geom(*this, GEOSGeom_createEmptyPolygon_r(h_)); }

Geom Geos::from_wkt(std::string_view wkt) const {
  GEOSWKTReader* r = GEOSWKTReader_create_r(h_);
  GEOSGeometry* g = GEOSWKTReader_read_r(h_, r, std::string(wkt).c_str());
  GEOSWKTReader_destroy_r(h_, r);
  return Geom(*this, g);
}

Geom Geos::make(const Geometry& g) const {
  switch (g.kind) {
    case GeomKind::Point:
      if (g.coords.empty()) fail("GEOS: a point needs one coordinate");
      return point(g.coords.front());
    case GeomKind::LineString:
      return line_string(g.coords);
    case GeomKind::Polygon:
      return polygon(g.coords);
  }
  fail("GEOS: unknown geometry kind");
}

// ---------------------------------------------------------------- Geom

Geom::Geom(const Geos& ctx, GEOSGeometry* g) : ctx_(&ctx), g_(g) {
  if (!g_) ctx.fail("GEOS operation failed");
}

Geom::~Geom() {
  if (g_) GEOSGeom_destroy_r(ctx_->handle(), g_);
}

Geom::Geom(Geom&& o) noexcept : ctx_(o.ctx_), g_(std::exchange(o.g_, nullptr)) {}

Geom& Geom::operator=(Geom&& o) noexcept {
  if (this != &o) {
    if (g_) GEOSGeom_destroy_r(ctx_->handle(), g_);
    ctx_ = o.ctx_;
    g_ = std::exchange(o.g_, nullptr);
  }
  return *this;
}

Geom Geom::clone() const { return Geom(*ctx_, GEOSGeom_clone_r(ctx_->handle(), g_)); }

int Geom::type_id() const { return GEOSGeomTypeId_r(ctx_->handle(), g_); }

std::string Geom::type_name() const {
  char* t = GEOSGeomType_r(ctx_->handle(), g_);
  if (!t) ctx_->fail("GEOS: geometry type");
  std::string s(t);
  GEOSFree_r(ctx_->handle(), t);
  return s;
}

bool Geom::is_empty() const {
  const char r = GEOSisEmpty_r(ctx_->handle(), g_);
  if (r == 2) ctx_->fail("GEOS: isEmpty");
  return r == 1;
}

bool Geom::is_valid() const {
  const char r = GEOSisValid_r(ctx_->handle(), g_);
  if (r == 2) ctx_->fail("GEOS: isValid");
  return r == 1;
}

bool Geom::has_z() const {
  const char r = GEOSHasZ_r(ctx_->handle(), g_);
  if (r == 2) ctx_->fail("GEOS: hasZ");
  return r == 1;
}

double Geom::area() const {
  double a = 0;
  if (!GEOSArea_r(ctx_->handle(), g_, &a)) ctx_->fail("GEOS: area");
  return a;
}

double Geom::length() const {
  double l = 0;
  if (!GEOSLength_r(ctx_->handle(), g_, &l)) ctx_->fail("GEOS: length");
  return l;
}

XY Geom::centroid() const {
  Geom c(*ctx_, GEOSGetCentroid_r(ctx_->handle(), g_));
  if (c.is_empty()) ctx_->fail("GEOS: the centroid of an empty geometry");
  XY p;
  if (!GEOSGeomGetX_r(ctx_->handle(), c.get(), &p.x) || !GEOSGeomGetY_r(ctx_->handle(), c.get(), &p.y)) {
    ctx_->fail("GEOS: centroid");
  }
  return p;
}

Envelope Geom::bounds() const {
  Envelope e;
  if (!GEOSGeom_getXMin_r(ctx_->handle(), g_, &e.minx) || !GEOSGeom_getYMin_r(ctx_->handle(), g_, &e.miny) ||
      !GEOSGeom_getXMax_r(ctx_->handle(), g_, &e.maxx) || !GEOSGeom_getYMax_r(ctx_->handle(), g_, &e.maxy)) {
    ctx_->fail("GEOS: bounds");
  }
  return e;
}

namespace {

const GEOSCoordSequence* sequence_of(const Geom& g) {
  GEOSContextHandle_t h = g.ctx().handle();
  const GEOSGeometry* src = g.get();
  if (g.type_id() == GEOS_POLYGON) {
    src = GEOSGetExteriorRing_r(h, g.get());
    if (!src) g.ctx().fail("GEOS: exterior ring");
  }
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, src);
  if (!seq) g.ctx().fail("GEOS: coordinates");
  return seq;
}

}  // namespace

std::vector<XY> Geom::coords() const {
  if (is_empty()) return {};
  const GEOSCoordSequence* seq = sequence_of(*this);
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(ctx_->handle(), seq, &n);
  std::vector<XY> out(n);
  if (n && !GEOSCoordSeq_copyToBuffer_r(ctx_->handle(), seq, reinterpret_cast<double*>(out.data()), 0, 0)) {
    ctx_->fail("GEOS: coordinates");
  }
  return out;
}

std::vector<XYZ> Geom::coords_z() const {
  if (is_empty()) return {};
  const GEOSCoordSequence* seq = sequence_of(*this);
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(ctx_->handle(), seq, &n);
  std::vector<XYZ> out(n);
  if (n && !GEOSCoordSeq_copyToBuffer_r(ctx_->handle(), seq, reinterpret_cast<double*>(out.data()), 1, 0)) {
    ctx_->fail("GEOS: coordinates");
  }
  return out;
}

int Geom::num_geometries() const {
  const int n = GEOSGetNumGeometries_r(ctx_->handle(), g_);
  if (n < 0) ctx_->fail("GEOS: number of parts");
  return n;
}

Geom Geom::part(int i) const {
  const GEOSGeometry* p = GEOSGetGeometryN_r(ctx_->handle(), g_, i);
  if (!p) ctx_->fail("GEOS: part of a collection");
  return Geom(*ctx_, GEOSGeom_clone_r(ctx_->handle(), p));
}

Geom Geom::exterior_ring() const {
  const GEOSGeometry* ring = GEOSGetExteriorRing_r(ctx_->handle(), g_);
  if (!ring) ctx_->fail("GEOS: exterior ring");
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx_->handle(), ring);
  if (!seq) ctx_->fail("GEOS: exterior ring");
  return Geom(*ctx_, GEOSGeom_createLineString_r(ctx_->handle(), GEOSCoordSeq_clone_r(ctx_->handle(), seq)));
}

int Geom::num_interior_rings() const {
  const int n = GEOSGetNumInteriorRings_r(ctx_->handle(), g_);
  if (n < 0) ctx_->fail("GEOS: interior rings");
  return n;
}

Geom Geom::intersection(const Geom& o) const {
  return Geom(*ctx_, GEOSIntersection_r(ctx_->handle(), g_, o.g_));
}

Geom Geom::union_with(const Geom& o) const { return Geom(*ctx_, GEOSUnion_r(ctx_->handle(), g_, o.g_)); }

Geom Geom::difference(const Geom& o) const { return Geom(*ctx_, GEOSDifference_r(ctx_->handle(), g_, o.g_)); }

Geom Geom::buffer(double distance, int quadsegs) const {
  return Geom(*ctx_, GEOSBuffer_r(ctx_->handle(), g_, distance, quadsegs));
}

Geom Geom::simplify_preserve_topology(double tolerance) const {
  return Geom(*ctx_, GEOSTopologyPreserveSimplify_r(ctx_->handle(), g_, tolerance));
}

Geom Geom::convex_hull() const { return Geom(*ctx_, GEOSConvexHull_r(ctx_->handle(), g_)); }

Geom Geom::delaunay_triangles(double tolerance) const {
  return Geom(*ctx_, GEOSDelaunayTriangulation_r(ctx_->handle(), g_, tolerance, 0));
}

bool Geom::contains(const Geom& o) const {
  const char r = GEOSContains_r(ctx_->handle(), g_, o.g_);
  if (r == 2) ctx_->fail("GEOS: contains");
  return r == 1;
}

bool Geom::intersects(const Geom& o) const {
  const char r = GEOSIntersects_r(ctx_->handle(), g_, o.g_);
  if (r == 2) ctx_->fail("GEOS: intersects");
  return r == 1;
}

double Geom::distance(const Geom& o) const {
  double d = 0;
  if (!GEOSDistance_r(ctx_->handle(), g_, o.g_, &d)) ctx_->fail("GEOS: distance");
  return d;
}

double Geom::project(const Geom& p) const {
  const double d = GEOSProject_r(ctx_->handle(), g_, p.g_);
  if (d < 0) ctx_->fail("GEOS: project");
  return d;
}

XY Geom::interpolate(double distance) const {
  Geom p(*ctx_, GEOSInterpolate_r(ctx_->handle(), g_, distance));
  XY out;
  if (!GEOSGeomGetX_r(ctx_->handle(), p.get(), &out.x) || !GEOSGeomGetY_r(ctx_->handle(), p.get(), &out.y)) {
    ctx_->fail("GEOS: interpolate");
  }
  return out;
}

XY Geom::interpolate_normalized(double fraction) const {
  Geom p(*ctx_, GEOSInterpolateNormalized_r(ctx_->handle(), g_, fraction));
  XY out;
  if (!GEOSGeomGetX_r(ctx_->handle(), p.get(), &out.x) || !GEOSGeomGetY_r(ctx_->handle(), p.get(), &out.y)) {
    ctx_->fail("GEOS: interpolate");
  }
  return out;
}

std::string Geom::wkt() const {
  GEOSWKTWriter* w = GEOSWKTWriter_create_r(ctx_->handle());
  GEOSWKTWriter_setTrim_r(ctx_->handle(), w, 1);
  char* s = GEOSWKTWriter_write_r(ctx_->handle(), w, g_);
  GEOSWKTWriter_destroy_r(ctx_->handle(), w);
  if (!s) ctx_->fail("GEOS: WKT");
  std::string out(s);
  GEOSFree_r(ctx_->handle(), s);
  return out;
}

// ---------------------------------------------------------------- Prepared

Prepared::Prepared(const Geom& g) : ctx_(&g.ctx()), p_(GEOSPrepare_r(g.ctx().handle(), g.get())) {
  if (!p_) ctx_->fail("GEOS: prepare");
}

Prepared::~Prepared() { GEOSPreparedGeom_destroy_r(ctx_->handle(), p_); }

bool Prepared::contains(const Geom& o) const {
  const char r = GEOSPreparedContains_r(ctx_->handle(), p_, o.get());
  if (r == 2) ctx_->fail("GEOS: prepared contains");
  return r == 1;
}

bool Prepared::contains_xy(double x, double y) const {
  GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx_->handle(), x, y);
  if (!pt) ctx_->fail("GEOS: point");
  const char r = GEOSPreparedContains_r(ctx_->handle(), p_, pt);
  GEOSGeom_destroy_r(ctx_->handle(), pt);
  if (r == 2) ctx_->fail("GEOS: prepared contains");
  return r == 1;
}

bool Prepared::intersects(const Geom& o) const {
  const char r = GEOSPreparedIntersects_r(ctx_->handle(), p_, o.get());
  if (r == 2) ctx_->fail("GEOS: prepared intersects");
  return r == 1;
}

}  // namespace rc::geo
