// Coordinate transformations through PROJ, one context per owner.
//
// A build owns its Projection objects (and so its PROJ context): two builds
// running at once never share one. Axis order is forced to x first on both
// sides (longitude before latitude, easting before northing), whatever order
// the EPSG definitions declare.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "geo/feature.h"

namespace rc::geo {

class ProjError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProjContext {
 public:
  ProjContext();
  ~ProjContext();
  ProjContext(const ProjContext&) = delete;
  ProjContext& operator=(const ProjContext&) = delete;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether PROJ knows a coordinate reference system by this name
// ("EPSG:3405"); false for a code that is in no catalogue, or text PROJ
// cannot read as a name.
bool crs_known(const ProjContext& ctx, std::string_view name);

class Projection {
 public:
  // A transformation from one CRS to another, each named as PROJ reads it
  // ("EPSG:4326", "EPSG:3405"). A name PROJ cannot resolve throws ProjError
  // with PROJ's own message.
  Projection(const ProjContext& ctx, std::string_view from, std::string_view to);
  ~Projection();
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;
  Projection(Projection&&) noexcept;

  // Transforms one point. A result PROJ reports as an error (or an infinite
  // value) throws ProjError: a failed transformation never becomes a silent
  // infinity in a drawing.
  XY operator()(double x, double y) const;
  // Transforms n points in place (x[i], y[i]); the same failure rule as above.
  void transform(double* x, double* y, size_t n) const;
  // Transforms n points in place and goes on past the ones PROJ cannot take
  // (not a number, off the globe): those become NaN on both axes. Returns
  // their number. Many points (a height file's samples) are shared out over
  // the cores, each thread through its own copy of the transformation: the
  // same numbers as one thread gives.
  size_t transform_or_nan(double* x, double* y, size_t n) const;

  // Whether the target system is geographic (its coordinates are angles,
  // as in EPSG:4326) rather than projected.
  bool target_is_geographic() const;

 private:
  // A copy of the transformation in another context.
  Projection(const ProjContext& ctx, const Projection& of);
  size_t transform_or_nan_here(double* x, double* y, size_t n) const;

  const ProjContext* ctx_;
  void* pj_;  // PJ*
};

}  // namespace rc::geo
