#include "pipeline/terrain_mesh.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <vector>

#include "base/work_pool.h"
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

// Mesh triangles per part of the work shared out over the cores.
constexpr std::size_t kTrianglesPerPart = 64;

using Face = MeshFace;

// The faces of one mesh triangle, worked out on another thread, or the
// failure that stopped them.
struct TriangleFaces {
  std::vector<Face> faces;
  std::exception_ptr failure;
};

bool boxes_meet(const geo::Envelope& a, const std::array<geo::XYZ, 3>& t) {
  const double minx = std::min({t[0].x, t[1].x, t[2].x});
  const double maxx = std::max({t[0].x, t[1].x, t[2].x});
  const double miny = std::min({t[0].y, t[1].y, t[2].y});
  const double maxy = std::max({t[0].y, t[1].y, t[2].y});
  return !(maxx < a.minx || minx > a.maxx || maxy < a.miny || miny > a.maxy);
}

}  // namespace

// The part of a crossing triangle inside the boundary, as faces on the plane
// of the triangle. The constrained triangulation takes the polygons of any
// intersection result (a piece touching the boundary elsewhere may come back
// with a stray line or point beside it) and covers exactly their area.
void clip_mesh_triangle(const geo::Geom& boundary, const geo::Geom& tri_poly, const std::array<geo::XYZ, 3>& tri_pts,
                        std::vector<MeshFace>& out) {
  const geo::Geom intersection = boundary.intersection(tri_poly);
  if (intersection.is_empty()) return;
  const geo::Geom sub_triangles = intersection.constrained_delaunay_triangles();
  const int n = sub_triangles.num_geometries();
  for (int i = 0; i < n; ++i) {
    const geo::Geom sub = sub_triangles.part(i);
    if (sub.type_id() != GEOS_POLYGON) continue;
    const std::vector<geo::XY> ring = sub.coords();
    if (ring.size() < 3) continue;
    MeshFace sub_pts_3d;
    for (int k = 0; k < 3; ++k) {
      sub_pts_3d[k] = {ring[k].x, ring[k].y, design::get_z_on_plane(ring[k].x, ring[k].y, tri_pts)};
    }
    out.push_back(sub_pts_3d);
  }
}

namespace {

// A mesh triangle whole when it lies inside the boundary, its clipped part
// when it crosses it, nothing when it only touches it from outside.
TriangleFaces faces_of(const geo::GeomCopy& boundary, const std::array<geo::XYZ, 3>& tri_pts, const MeshClip& clip) {
  TriangleFaces out;
  try {
    const geo::XY ring[] = {{tri_pts[0].x, tri_pts[0].y}, {tri_pts[1].x, tri_pts[1].y},
                            {tri_pts[2].x, tri_pts[2].y}, {tri_pts[0].x, tri_pts[0].y}};
    const geo::Geom tri_poly = boundary.geos().polygon(ring);
    if (boundary.prepared().contains(tri_poly)) {
      out.faces.push_back({vec3(tri_pts[0]), vec3(tri_pts[1]), vec3(tri_pts[2])});
    } else if (boundary.prepared().intersects(tri_poly)) {
      clip(boundary.geom(), tri_poly, tri_pts, out.faces);
    }
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

}  // namespace

void draw_terrain_mesh(BuildContext& ctx) { draw_terrain_mesh(ctx, clip_mesh_triangle); }

void draw_terrain_mesh(BuildContext& ctx, const MeshClip& clip) {
  const std::string& name = ctx.name_b;
  ctx.log(starting(name));
  const numeric::LinearInterpolator& triang = ctx.sample_heights().linear_over(ctx.p_poly.bounds());
  const auto triangles = triang.triangles();
  if (triangles.empty()) {
    ctx.post("error", no_triangles(name));
    return;
  }

  const std::string mesh_layer = "3D-MESH_3D_" + ctx.clearn_selected_name;
  ctx.doc.ensure_layer(mesh_layer, 8);
  const cad::Attribs on_mesh{mesh_layer, {}};
  cad::EntitySpace& msp = ctx.doc.modelspace();
  const auto pts = triang.points();
  const auto heights = triang.heights();
  const auto corners = [&](const numeric::Triangle& t) {
    std::array<geo::XYZ, 3> tri_pts;
    for (int k = 0; k < 3; ++k) tri_pts[k] = {pts[t.v[k]].x, pts[t.v[k]].y, heights[t.v[k]]};
    return tri_pts;
  };

  // Most triangles lie far from the feature: their boxes tell at once. The
  // others are clipped on the cores, each thread against its own copy of the
  // boundary.
  const geo::Envelope box = ctx.p_poly.bounds();
  std::vector<std::uint32_t> near;
  for (std::uint32_t i = 0; i < triangles.size(); ++i) {
    if (boxes_meet(box, corners(triangles[i]))) near.push_back(i);
  }
  const std::string boundary = ctx.p_poly.wkb();
  const std::vector<std::vector<TriangleFaces>> parts = base::parallel_map_with(
      (near.size() + kTrianglesPerPart - 1) / kTrianglesPerPart,
      [&] { return std::make_unique<geo::GeomCopy>(boundary); },
      [&](std::unique_ptr<geo::GeomCopy>& copy, std::size_t part) {
        std::vector<TriangleFaces> out;
        const std::size_t end = std::min(near.size(), (part + 1) * kTrianglesPerPart);
        for (std::size_t k = part * kTrianglesPerPart; k < end; ++k) {
          out.push_back(faces_of(*copy, corners(triangles[near[k]]), clip));
        }
        return out;
      });

  // Drawn in the triangulation's order, with its progress, as one pass over
  // the triangles would: a failure ends the step where its triangle comes.
  const std::size_t total_simplices = triangles.size();
  std::size_t next_near = 0;
  for (std::size_t test = 1; test <= total_simplices; ++test) {
    if (test % kProgressEvery == 0) ctx.post("status", progress(name, test, total_simplices));
    if (next_near == near.size() || near[next_near] != test - 1) continue;
    const TriangleFaces& f = parts[next_near / kTrianglesPerPart][next_near % kTrianglesPerPart];
    ++next_near;
    if (f.failure) std::rethrow_exception(f.failure);
    for (const Face& face : f.faces) msp.add_3dface(face[0], face[1], face[2], on_mesh);
  }
}

}  // namespace rc::pipeline
