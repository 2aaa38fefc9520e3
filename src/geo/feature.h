// Plain geometry values and the KML feature record.
//
// Features travel between threads (the KML is read on the GUI thread and the
// list is handed to a build's worker), so they hold plain coordinates, not
// GEOS objects. Each user of GEOS makes its own geometries in its own context.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc::geo {

// The namespace of OGC KML 2.2, which the reader reads and the writers write.
inline constexpr std::string_view kKmlNamespace = "http://www.opengis.net/kml/2.2";

struct XY {
  double x = 0;
  double y = 0;
  bool operator==(const XY&) const = default;
};

struct XYZ {
  double x = 0;
  double y = 0;
  double z = 0;
  bool operator==(const XYZ&) const = default;
};

enum class GeomKind { Point, LineString, Polygon };

// The GEOS type name of a kind: "Point", "LineString" or "Polygon".
std::string_view kind_name(GeomKind k);

// A single-part geometry: a point (one coordinate), a line string (two or
// more) or a polygon given by its exterior ring (closed, four or more).
struct Geometry {
  GeomKind kind = GeomKind::Point;
  std::vector<XY> coords;
  bool operator==(const Geometry&) const = default;
};

// A geometry with its name: a feature of the 2D plan in the local frame.
struct NamedGeometry {
  std::string name;
  Geometry geometry;
  bool operator==(const NamedGeometry&) const = default;
};

// One feature read from the KML: name ("Layer" when the Placemark has none),
// geometry in WGS84 degrees (x = longitude, y = latitude), description.
struct KmlFeature {
  std::string name;
  Geometry geometry;
  std::string description;
  bool operator==(const KmlFeature&) const = default;
};

}  // namespace rc::geo
