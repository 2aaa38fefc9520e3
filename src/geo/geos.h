// RAII over the GEOS reentrant C API.
//
// A Geos object owns one context handle; every geometry made through it is a
// Geom that remembers its context. One context per thread of work (each build
// owns its own): GEOS contexts are not shared between threads.
//
// Every GEOS call goes through Geos::run (or one of its three short forms,
// geom, test and measure), which turns the call's error value into GeosError
// with GEOS's own message, so callers report failures with the library's
// wording. A new operation is one line, for example
//   Geom Geom::line_merge() const { return ctx_->geom("line merge", GEOSLineMerge_r, g_); }
#pragma once

#include <geos_c.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "geo/affine.h"
#include "geo/feature.h"

namespace rc::geo {

class GeosError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Envelope {
  double minx = 0, miny = 0, maxx = 0, maxy = 0;

  // The boxes share a point (touching counts).
  bool meets(const Envelope& o) const { return minx <= o.maxx && o.minx <= maxx && miny <= o.maxy && o.miny <= maxy; }
  // The least distance between the boxes: 0 when they meet, and never more
  // than the distance between any two geometries inside them.
  double distance(const Envelope& o) const;
  // The box grown by d on every side.
  Envelope grown(double d) const { return {minx - d, miny - d, maxx + d, maxy + d}; }
};

class Geos;

class Geom {
 public:
  Geom() = default;
  // Takes ownership of g; a null g throws GeosError with the context's last
  // message (Geos::geom names the operation that failed).
  Geom(const Geos& ctx, GEOSGeometry* g);
  ~Geom();
  Geom(Geom&& o) noexcept;
  Geom& operator=(Geom&& o) noexcept;
  Geom(const Geom&) = delete;
  Geom& operator=(const Geom&) = delete;

  Geom clone() const;
  GEOSGeometry* get() const { return g_; }
  const Geos& ctx() const { return *ctx_; }
  explicit operator bool() const { return g_ != nullptr; }

  int type_id() const;            // GEOS_POINT, GEOS_LINESTRING, GEOS_POLYGON, ...
  std::string type_name() const;  // "Point", "LineString", "Polygon", "MultiLineString", ...
  bool is_empty() const;
  bool is_valid() const;
  bool has_z() const;

  double area() const;
  double length() const;
  XY centroid() const;
  // The bounding box; GeosError for an empty geometry, which has none.
  Envelope bounds() const;
  // The bounding box, or for an empty geometry a box that meets no other.
  Envelope extent() const;

  // Coordinates of a point, line string or ring; of a polygon, its exterior
  // ring. coords<XYZ>() gives the heights too (NaN where the geometry has none).
  template <class P = XY>
  std::vector<P> coords() const;
  XY xy() const;  // a point's coordinates

  int num_geometries() const;
  Geom part(int i) const;          // a copy of part i of a collection (GeosError out of range)
  Geom exterior_ring() const;      // a polygon's shell as a LineString
  int num_interior_rings() const;
  // The rings of every polygon in the geometry (a polygon, a multi-polygon or
  // a collection), each polygon's shell first and then its holes, as closed
  // coordinate lists. Parts that are not polygons give none.
  std::vector<std::vector<XY>> polygon_rings() const;

  // A LineString (or LinearRing) that is closed and does not cross itself;
  // false for every other kind of geometry.
  bool is_ring() const;

  Geom intersection(const Geom& o) const;
  Geom union_with(const Geom& o) const;
  Geom difference(const Geom& o) const;
  // The geometry united with itself: lines noded where they cross, polygons
  // dissolved.
  Geom unary_union() const;
  // A polygon's rings as lines (a MultiLineString when it has holes).
  Geom boundary() const;
  // A point in the interior of a polygon (on a line, for a line).
  Geom point_on_surface() const;
  // Buffer with round caps and joins and quadsegs segments per quarter circle.
  Geom buffer(double distance, int quadsegs = 16) const;
  // Buffer with the end caps and joins given (GEOSBUF_CAP_FLAT,
  // GEOSBUF_JOIN_MITRE, ...) and the mitre limit of mitre joins.
  Geom buffer_styled(double distance, int quadsegs, int cap_style, int join_style, double mitre_limit) const;
  Geom simplify_preserve_topology(double tolerance) const;
  // The part of the geometry inside box, cut quickly along the box's edges:
  // what lies inside keeps its vertices as they are.
  Geom clip_by_rect(const Envelope& box) const;
  Geom convex_hull() const;
  // A valid geometry covering the same points (GEOSMakeValid): a ring that
  // crosses itself becomes the polygons it encloses, so their area counts.
  Geom make_valid() const;
  // The geometry with every coordinate rounded to a multiple of grid, kept
  // valid (GEOS's snap-rounding): edges that come to cross are noded and
  // parts that collapse go. What a drawing that writes coordinates to that
  // grid shows, with no ring crossing or touching itself.
  Geom on_grid(double grid) const;
  // The ground a polygon encloses, as valid polygons: the polygon itself when
  // it is valid; of a ring that crosses or touches itself, the polygons it
  // encloses (make_valid, then a buffer of 0, which drops the lines the
  // repair may leave beside them, a spike of the ring). A buffer alone would
  // keep one lobe of a bow tie, and the raw ring's signed area and centroid
  // count its lobes against each other. Empty when the ring encloses nothing
  // (a line drawn out and back).
  Geom enclosed_area() const;
  // The geometry with every coordinate moved by t (the same arithmetic as
  // Rotation::apply); heights are kept.
  Geom rotated(const Rotation& t) const;
  // Delaunay triangulation of the geometry's vertices (a collection of polygons).
  Geom delaunay_triangles(double tolerance = 0.0) const;
  // Constrained Delaunay triangulation of a polygon or multi-polygon (a
  // collection of polygons): the triangles cover exactly the polygons' area
  // and keep their edges, so none reaches past a bend of the boundary. Any
  // other geometry gives an empty collection.
  Geom constrained_delaunay_triangles() const;

  bool contains(const Geom& o) const;
  bool intersects(const Geom& o) const;
  double distance(const Geom& o) const;
  // The share, from 0 to 1, of this geometry that lies outside `area`: of a
  // polygon (or polygons) the share of its area, of a line (or lines) the
  // share of its length. NaN for anything else, and for a geometry of no
  // area or length, which has no share to give.
  double share_outside(const Geom& area) const;

  // Linear referencing on a line: distance along the line of the point of the
  // line nearest to p, and the point at a distance (a negative one counts back
  // from the end; both ends clamp to the line). The
  // point at a fraction f of the line is interpolate(f * length()), which is
  // what GEOS's normalized form computes.
  double project(const Geom& p) const;
  XY interpolate(double distance) const;

  std::string wkt() const;
  // The geometry as well-known binary, every coordinate exactly: to hand it
  // to another context (another thread's), which reads it with from_wkb.
  std::string wkb() const;

 private:
  const Geos* ctx_ = nullptr;
  GEOSGeometry* g_ = nullptr;
};

// A prepared geometry for many containment or intersection tests against one
// polygon. The source geometry must outlive it.
class Prepared {
 public:
  explicit Prepared(const Geom& g);
  ~Prepared();
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  bool contains(const Geom& o) const;
  bool contains_xy(double x, double y) const;  // the point lies in the interior
  // o lies in the interior: no point of it on the boundary or outside.
  bool contains_properly(const Geom& o) const;
  bool intersects(const Geom& o) const;
  // The least distance to o, found through an index of the geometry's
  // segments (built on the first call): the same value as Geom::distance,
  // without trying every pair of segments.
  double distance(const Geom& o) const;

 private:
  const Geos* ctx_;
  const GEOSPreparedGeometry* p_;
};

class Geos {
 public:
  Geos();
  ~Geos();
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSContextHandle_t handle() const { return h_; }

  Geom point(XY p) const;
  Geom line_string(std::span<const XY> pts) const;
  Geom line_string(std::span<const XYZ> pts) const;
  // A polygon from its shell; the ring must be closed (first == last).
  Geom polygon(std::span<const XY> shell) const;
  // A polygon whose shell is pts, closed by repeating the first point when the
  // last differs.
  Geom polygon_closed(std::span<const XY> pts) const;
  Geom empty_polygon() const;
  Geom from_wkt(std::string_view wkt) const;
  Geom from_wkb(std::string_view wkb) const;
  // A collection of copies of parts: type GEOS_MULTILINESTRING,
  // GEOS_MULTIPOLYGON, GEOS_GEOMETRYCOLLECTION...
  Geom collection(int type, std::span<const Geom> parts) const;
  Geom collection(int type, std::span<const Geom* const> parts) const;
  // The unary union of copies of parts (an empty collection when there are none).
  Geom union_of(std::span<const Geom> parts) const;
  Geom union_of(std::span<const Geom* const> parts) const;
  // The faces that the lines of `lines` enclose, as a GeometryCollection of
  // polygons in the polygonizer's order. The lines must be noded (meet only
  // at their end points) for every face to be found.
  Geom polygonize(std::span<const Geom> lines) const;
  // A GEOS geometry of a plain feature geometry.
  Geom make(const Geometry& g) const;

  // The values GEOS calls return when they failed (GEOS caught an exception
  // and reported its message): besides these, a null pointer from every call
  // that makes something.
  static constexpr char kFailedTest = 2;     // predicates and tests: 1 true, 0 false
  static constexpr int kFailedStatus = 0;    // calls that write their result through a pointer
  static constexpr int kFailedCount = -1;    // counts and type ids
  static constexpr double kFailedDistance = -1.0;  // distances along a line

  // Runs fn(handle(), args...) and returns its result. A result equal to
  // `failed` throws GeosError("GEOS: " + what + ": " + GEOS's message).
  template <class Fn, class... Args>
  auto run(std::string_view what, std::invoke_result_t<Fn, GEOSContextHandle_t, Args...> failed, Fn fn,
           Args... args) const {
    const auto r = fn(h_, args...);
    if (r == failed) fail(what);
    return r;
  }
  // A call that makes a geometry (null on failure), owned by the result.
  template <class Fn, class... Args>
  Geom geom(std::string_view what, Fn fn, Args... args) const;
  // A predicate or test.
  template <class Fn, class... Args>
  bool test(std::string_view what, Fn fn, Args... args) const {
    return run(what, kFailedTest, fn, args...) == 1;
  }
  // A value GEOS writes through a pointer after args (area, length, X...).
  template <class T = double, class Fn, class... Args>
  T measure(std::string_view what, Fn fn, Args... args) const {
    T value{};
    run(what, kFailedStatus, fn, args..., &value);
    return value;
  }

  // Throws GeosError("GEOS: " + what + ": " + GEOS's last message).
  [[noreturn]] void fail(std::string_view what) const;
  const std::string& last_error() const { return *last_error_; }

 private:
  GEOSContextHandle_t h_;
  std::unique_ptr<std::string> last_error_;
};

template <class Fn, class... Args>
Geom Geos::geom(std::string_view what, Fn fn, Args... args) const {
  return Geom(*this, run(what, nullptr, fn, args...));
}

// A geometry read from WKB into a GEOS context of its own, prepared: what one
// thread works on while others work on their own copies. GEOS contexts are
// not shared between threads, and neither are geometries, not even to read
// them: a geometry computes and keeps its envelope on first use.
class GeomCopy {
 public:
  explicit GeomCopy(std::string_view wkb);
  GeomCopy(const GeomCopy&) = delete;
  GeomCopy& operator=(const GeomCopy&) = delete;

  const Geos& geos() const { return geos_; }
  const Geom& geom() const { return geom_; }
  const Prepared& prepared() const { return prepared_; }

 private:
  Geos geos_;  // first made, last gone
  Geom geom_;
  Prepared prepared_;
};

// The areas of g: g itself when it is a polygon or a multi-polygon, else the
// polygons among its parts (collections searched through) as one polygon or
// a multi-polygon, or an empty polygon when it has none. An overlay of areas
// can leave the edges it collapsed as lines and points beside its polygons,
// and such a mixed collection is refused by every later overlay.
Geom polygonal_part(Geom g);

// g when it is valid, else the areas its rings enclose (polygonal_part of
// GEOS's repair, which keeps every area). GEOS's own buffers and
// simplifications can leave a ring crossing itself where edges nearly meet,
// and every later overlay refuses such a polygon.
Geom valid_area(Geom g);

// The areas of g within box, valid: clip_by_rect, whose cut along a box
// edge can leave a ring touching itself, repaired; a ring that GEOS's quick
// clip refuses (cut down to three points) is cut by an overlay with the box.
Geom area_within(const Geom& g, const Envelope& box);

// The areas of g (valid_area of its polygonal part) without the polygons of
// less than min_area: the specks, the rings of no area and the loops a ring
// crossing itself encloses, which an overlay can leave where edges nearly
// meet.
Geom without_specks(Geom g, double min_area);

extern template std::vector<XY> Geom::coords<XY>() const;
extern template std::vector<XYZ> Geom::coords<XYZ>() const;

}  // namespace rc::geo
