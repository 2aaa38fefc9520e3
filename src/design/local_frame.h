// The local metric frame of a build: the user's EPSG system shifted so that
// the build's anchor is the origin.
//
// tr takes WGS84 longitude and latitude into the frame; to_geo takes a point
// of the frame back. Both transformations are made once per build; the
// offsets are set once, right after the anchor is chosen, and never change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "geo/proj.h"

namespace rc::design {

class LocalFrame {
 public:
  // inv_proj (user system -> EPSG:4326) is made first, then proj, so that a
  // code PROJ does not know fails on the first. code is the user's text as
  // typed, put after "EPSG:". A code that names no system, or a system that
  // cannot serve as a drawing's frame (a vertical one), throws
  // geo::ProjError with one Vietnamese sentence naming the code and what to
  // type, PROJ's own words in parentheses.
  LocalFrame(const geo::ProjContext& ctx, std::string_view code);

  // Easting and northing of a WGS84 point in the user's system (no offsets).
  geo::XY project(double lon, double lat) const { return proj_(lon, lat); }

  // Fixes the origin at the anchor: dx, dy are minus its projected coordinates.
  void set_anchor(double lon, double lat);

  geo::XY tr(double lo, double la) const {
    const geo::XY p = proj_(lo, la);
    return {p.x + dx_, p.y + dy_};
  }
  geo::XY to_geo(double x, double y) const { return inv_proj_(x - dx_, y - dy_); }
  // tr of n points at once, in place: x[i], y[i] are longitude and latitude
  // on entry and local coordinates on return (the same values tr gives).
  void tr_inplace(double* x, double* y, size_t n) const;
  // The same for points of which some may not convert: those become NaN on
  // both axes instead of failing the call. Returns their number.
  size_t tr_inplace_or_nan(double* x, double* y, size_t n) const;
  // Whether every point (lon, lat) converts into the user's system.
  bool converts(const std::vector<geo::XY>& lonlat) const;
  // to_geo of n points at once, in place: x[i], y[i] are local coordinates
  // on entry and longitude and latitude on return (the same values to_geo
  // gives).
  void to_geo_inplace(double* x, double* y, size_t n) const;

  // Whether the user's system counts in degrees (a geographic system such as
  // EPSG:4326) instead of metres.
  bool in_degrees() const { return proj_.target_is_geographic(); }

  double dx() const { return dx_; }
  double dy() const { return dy_; }

 private:
  geo::Projection inv_proj_;
  geo::Projection proj_;
  double dx_ = 0;
  double dy_ = 0;
};

}  // namespace rc::design
