/*
 * Gives a kind's type name as text; values outside the enum yield "Point".
 */
#include "geo/feature.h"

namespace rc::geo {

std::string_view kind_name(GeomKind k) {
  switch (k) {
    case GeomKind::Point: return "Point";
    case GeomKind::LineString: return "LineString";
    case GeomKind::Polygon: return "Polygon";
  }
  return "Point";
}

}  // namespace rc::geo
