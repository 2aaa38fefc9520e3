// Generated hilly sites for trying builds the way users bring them: one
// parcel of a given area (an irregular octagon) over a terrain of Gaussian
// hills on a tilted plane, with heights sampled on a square lattice as the
// elevation service answers. The samples cover the parcel's surroundings, or
// a bigger site around it, whole or cut back to the parcel's surroundings.
// Seeded, so that every run of one site gives the same numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geo/feature.h"

namespace rc::site {

struct HillSiteSpec {
  double hectares = 100;     // area of the parcel
  std::uint32_t seed = 1;    // every random choice follows from it
  double spacing = 5;        // metres between samples
  double hectares_per_hill = 2;
  double margin = 30;        // samples reach at least this far beyond the parcel's box, metres
  // A bigger site around the parcel: with site_hectares above 0, the ground,
  // its hills and the sample lattice cover a square of that area centred on
  // the parcel, and the whole square is sampled.
  double site_hectares = 0;
  // With site_hectares: only the samples of the square's lattice within the
  // parcel's box grown by margin, the same ground at the same points (the
  // site cut to the parcel's surroundings).
  bool cut_to_parcel = false;
  // One sample moved by this many metres (or set to this height when
  // outlier_is_height), near the parcel's centre: what a height service's
  // gap or glitch gives.
  std::optional<double> outlier;
  bool outlier_is_height = false;
  // The parcel's shape: an irregular octagon, a strip 44 m wide, or an L
  // (a square without its north-east quarter); all of the given area.
  std::string shape = "octagon";
  // The hills' heights times this (10 gives a few hundred metres of relief).
  double hill_scale = 1;
  std::string name = "Lô đồi";
};

struct Sample {
  double lon = 0, lat = 0, z = 0;
};

// The ground in the site's own metres (x east, y north of the parcel's
// centre): a tilted plane with Gaussian hills on it.
struct Terrain {
  struct Hill {
    double x, y, height, radius;
  };
  double gx = 0, gy = 0;  // tilt
  std::vector<Hill> hills;

  double at(double x, double y) const;
};

struct HillSite {
  geo::KmlFeature parcel;            // WGS84 degrees (a polygon, or a line once sampled along)
  std::vector<geo::XY> parcel_ring;  // the same ring in the site's metres, closed
  Terrain terrain;
  std::vector<Sample> samples;  // row by row, south to north (the outlier included)
};

HillSite make_hill_site(const HillSiteSpec& spec);

// The site's metres and WGS84 degrees, one from the other.
geo::XY to_lonlat(double x, double y);
geo::XY from_lonlat(double lon, double lat);

// The site as a user's files: a KML holding the parcel and the elevation
// service's tab-separated answer (header, then id, latitude, longitude,
// height).
void write_kml(const HillSite& site, const std::string& path);
void write_heights(const HillSite& site, const std::string& path);

}  // namespace rc::site
