/*
 * Solves the plane through three points for its height, using the cross product of two edges from
 * the first point.
 */
#include "design/plane.h"

#include <stdexcept>
#include <string>

namespace rc::design {

double get_z_on_plane(double x, double y, std::span<const geo::XYZ> tri_pts) {
  if (tri_pts.size() != 3) {
    throw std::invalid_argument("Cần đúng 3 điểm để xác định mặt phẳng (nhận được " +
                                std::to_string(tri_pts.size()) + ").");
  }
  const geo::XYZ& p1 = tri_pts[0];
  const geo::XYZ& p2 = tri_pts[1];
  const geo::XYZ& p3 = tri_pts[2];
  const double ux = p2.x - p1.x, uy = p2.y - p1.y, uz = p2.z - p1.z;
  const double vx = p3.x - p1.x, vy = p3.y - p1.y, vz = p3.z - p1.z;
  const double a = uy * vz - uz * vy;
  const double b = uz * vx - ux * vz;
  const double c = ux * vy - uy * vx;
  const double d = -(a * p1.x + b * p1.y + c * p1.z);
  // For (0,0,0), (1,0,1), (0,1,0): a = -1, b = 0, c = 1, d = 0, so x = 2 gives height 2.
  if (c != 0) return -(a * x + b * y + d) / c;
  return p1.z;
}

}  // namespace rc::design
