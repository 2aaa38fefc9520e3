#include "pipeline/terrain_mesh.h"

#include <algorithm>
#include <array>

#include "design/plane.h"

namespace rc::pipeline {

namespace {

std::string starting(const std::string& name) { return "--- Đang tạo bề mặt lưới 3D bám ranh " + name + " ---"; }
std::string progress(const std::string& name, std::size_t test, std::size_t total) {
  return "--- Tiến độ tạo lưới 3D " + name + " : " + std::to_string(test) + "/" + std::to_string(total) + " phần ---";
}
std::string no_triangles(const std::string& name) {
  return "Bỏ qua lưới 3D cho " + name + ": cần ít nhất ba điểm cao độ không nằm trên một đường thẳng để tạo tam giác.";
}

constexpr std::size_t kProgressEvery = 500;

cad::Vec3 vec3(const geo::XYZ& p) { return {p.x, p.y, p.z}; }

bool boxes_meet(const geo::Envelope& a, const std::array<geo::XYZ, 3>& t) {
  const double minx = std::min({t[0].x, t[1].x, t[2].x});
  const double maxx = std::max({t[0].x, t[1].x, t[2].x});
  const double miny = std::min({t[0].y, t[1].y, t[2].y});
  const double maxy = std::max({t[0].y, t[1].y, t[2].y});
  return !(maxx < a.minx || minx > a.maxx || maxy < a.miny || miny > a.maxy);
}

// The part of a crossing triangle inside the boundary, as faces on the plane
// of the triangle. The constrained triangulation takes the polygons of any
// intersection result (a piece touching the boundary elsewhere may come back
// with a stray line or point beside it) and covers exactly their area.
void draw_clipped_faces(const BuildContext& ctx, const geo::Geom& tri_poly, const std::array<geo::XYZ, 3>& tri_pts,
                        cad::EntitySpace& msp, const cad::Attribs& on_mesh) {
  const geo::Geom intersection = ctx.p_poly.intersection(tri_poly);
  if (intersection.is_empty()) return;
  const geo::Geom sub_triangles = intersection.constrained_delaunay_triangles();
  const int n = sub_triangles.num_geometries();
  for (int i = 0; i < n; ++i) {
    const geo::Geom sub = sub_triangles.part(i);
    if (sub.type_id() != GEOS_POLYGON) continue;
    const std::vector<geo::XY> ring = sub.coords();
    if (ring.size() < 3) continue;
    std::array<cad::Vec3, 3> sub_pts_3d;
    for (int k = 0; k < 3; ++k) {
      sub_pts_3d[k] = {ring[k].x, ring[k].y, design::get_z_on_plane(ring[k].x, ring[k].y, tri_pts)};
    }
    msp.add_3dface(sub_pts_3d[0], sub_pts_3d[1], sub_pts_3d[2], on_mesh);
  }
}

}  // namespace

void draw_terrain_mesh(BuildContext& ctx) {
  const std::string& name = ctx.name_b;
  ctx.log(starting(name));
  const numeric::LinearInterpolator& triang = ctx.sample_heights().linear();
  const auto triangles = triang.triangles();
  if (triangles.empty()) {
    ctx.post("error", no_triangles(name));
    return;
  }

  const std::string mesh_layer = "3D-MESH_3D_" + ctx.clearn_selected_name;
  ctx.doc.ensure_layer(mesh_layer, 8);
  const cad::Attribs on_mesh{mesh_layer, {}};
  cad::EntitySpace& msp = ctx.doc.modelspace();
  const geo::Prepared prepared_poly(ctx.p_poly);
  const geo::Envelope box = ctx.p_poly.bounds();
  const auto pts = triang.points();
  const auto heights = triang.heights();

  const std::size_t total_simplices = triangles.size();
  std::size_t test = 0;
  for (const numeric::Triangle& t : triangles) {
    if (++test % kProgressEvery == 0) ctx.post("status", progress(name, test, total_simplices));
    std::array<geo::XYZ, 3> tri_pts;
    for (int k = 0; k < 3; ++k) tri_pts[k] = {pts[t.v[k]].x, pts[t.v[k]].y, heights[t.v[k]]};
    // Most triangles lie far from the feature: their boxes tell at once.
    if (!boxes_meet(box, tri_pts)) continue;

    const geo::XY ring[] = {{tri_pts[0].x, tri_pts[0].y}, {tri_pts[1].x, tri_pts[1].y},
                            {tri_pts[2].x, tri_pts[2].y}, {tri_pts[0].x, tri_pts[0].y}};
    const geo::Geom tri_poly = ctx.geos.polygon(ring);
    if (prepared_poly.contains(tri_poly)) {
      msp.add_3dface(vec3(tri_pts[0]), vec3(tri_pts[1]), vec3(tri_pts[2]), on_mesh);
    } else if (prepared_poly.intersects(tri_poly)) {
      draw_clipped_faces(ctx, tri_poly, tri_pts, msp, on_mesh);
    }
  }
}

}  // namespace rc::pipeline
