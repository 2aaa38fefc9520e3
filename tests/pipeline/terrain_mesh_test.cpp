// The terrain mesh of one feature on its own, read back with ezdxf: on a
// tilted plane every face lies on it, inside the parcel, and together they
// cover the parcel exactly, also where the parcel holds the triangulation's
// first triangle; a triangle whose cut fails ends the step there with its
// error. Whole builds are in surface_test.cpp.
#include "pipeline/terrain_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "pipeline/mode_fixture.h"
#include "pipeline/surface.h"

namespace rc::test {
namespace {

double plane(double x, double y) { return 100 + 0.25 * x - 0.1 * y; }

// A parcel with slanted sides and a notch, so that its boundary crosses the
// triangles of the samples' lattice and most boundary triangles are cut.
const std::vector<geo::XY> kParcel{{1.3, 0.4}, {28.7, 2.1}, {25.2, 18.6}, {15.5, 9.3}, {2.1, 17.9}};

// The summed plan area of 3DFACEs read back, and the farthest a corner lies
// from the parcel and from the plane.
struct FacesRead {
  std::size_t count = 0;
  double area = 0, farthest_out = 0, off_plane = 0;
};

FacesRead read_faces(const Json& drawing, const std::string& layer, const std::vector<geo::XY>& parcel_ring) {
  const geo::Geos geos;
  const geo::Geom parcel = geos.polygon_closed(parcel_ring);
  FacesRead out;
  for (const Json* f : entities_on(drawing, layer)) {
    EXPECT_EQ(f->at("type").get<std::string>(), "3DFACE");
    const auto& p = f->at("points");
    if (p.size() < 3) {
      ADD_FAILURE() << "a face of " << p.size() << " corners";
      continue;
    }
    ++out.count;
    const auto x = [&](std::size_t k) { return p.at(k).at(0).get<double>(); };
    const auto y = [&](std::size_t k) { return p.at(k).at(1).get<double>(); };
    out.area += std::abs((x(1) - x(0)) * (y(2) - y(0)) - (x(2) - x(0)) * (y(1) - y(0))) / 2;
    for (std::size_t k = 0; k < 3; ++k) {
      out.farthest_out = std::max(out.farthest_out, parcel.distance(geos.point({x(k), y(k)})));
      out.off_plane = std::max(out.off_plane, std::abs(p.at(k).at(2).get<double>() - plane(x(k), y(k))));
    }
  }
  return out;
}

// The index in the triangulation of the triangle holding p.
std::optional<std::size_t> triangle_index(const numeric::LinearInterpolator& lin, geo::XY p) {
  const std::optional<numeric::Triangle> t = lin.triangle_at(p);
  if (!t) return std::nullopt;
  const auto tris = lin.triangles();
  for (std::size_t i = 0; i < tris.size(); ++i) {
    if (std::equal(tris[i].v, tris[i].v + 3, t->v)) return i;
  }
  return std::nullopt;
}

TEST(TerrainMesh, FacesOnTheTerrainCoverTheParcelExactlyOnTheirLayer) {
  ModeRun run({}, local_polygon("Đồi A", kParcel), lattice(-2, 32, -2, 22, plane), "contour");
  pipeline::BuildContext& ctx = *run.ctx;
  ASSERT_TRUE(pipeline::make_working_area(ctx, ctx.p.features[0]));
  pipeline::draw_terrain_mesh(ctx);
  EXPECT_TRUE(run.texts("error").empty());
  const Json drawing = read_back_all({run.save_drawing()}).at(0);

  const Json* layer = find_layer(drawing, "3D-MESH_3D_Đồi_A");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->at("color").get<double>(), 8);

  const geo::Geos geos;
  const geo::Geom parcel = geos.polygon_closed(kParcel);
  const auto faces = entities_on(drawing, "3D-MESH_3D_Đồi_A");
  ASSERT_GT(faces.size(), 300u);
  double area = 0, farthest_out = 0, off_plane = 0;
  for (const Json* f : faces) {
    ASSERT_EQ(f->at("type").get<std::string>(), "3DFACE");
    const auto& p = f->at("points");
    ASSERT_GE(p.size(), 3u);
    area += std::abs((p.at(1).at(0).get<double>() - p.at(0).at(0).get<double>()) *
                         (p.at(2).at(1).get<double>() - p.at(0).at(1).get<double>()) -
                     (p.at(2).at(0).get<double>() - p.at(0).at(0).get<double>()) *
                         (p.at(1).at(1).get<double>() - p.at(0).at(1).get<double>())) /
            2;
    for (size_t k = 0; k < 3; ++k) {
      const double x = p.at(k).at(0).get<double>(), y = p.at(k).at(1).get<double>();
      farthest_out = std::max(farthest_out, parcel.distance(geos.point({x, y})));
      off_plane = std::max(off_plane, std::abs(p.at(k).at(2).get<double>() - plane(x, y)));
    }
  }
  // Corners are written to the micrometre.
  EXPECT_NEAR(area / parcel.area(), 1.0, 1e-6) << "faces missing or reaching past the parcel";
  EXPECT_LE(farthest_out, 1e-6) << "a face reaches past the parcel";
  EXPECT_LE(off_plane, 1e-5);
}

// The triangulation stores its triangles in the order of their vertices, and
// its first vertex is the first sample along its space-filling order: a
// corner of the samples' box. A parcel over that corner holds triangle 0,
// whose faces come first; every one of the parcel's faces must still be
// drawn, as many as an independent count and ezdxf find.
TEST(TerrainMesh, AParcelOverTheFirstTriangleGetsAllItsFaces) {
  struct Case {
    const char* what;
    std::vector<geo::XY> ring;
    std::size_t faces;  // 0: not counted (cut triangles)
  };
  const Case cases[] = {
      // On the lattice's lines: two faces to each of its 8 x 7 cells.
      {"a box over the corner", {{-2, -2}, {6, -2}, {6, 5}, {-2, 5}}, 2 * 8 * 7},
      {"a slanted parcel over the corner", {{-2, -2}, {9.3, -2}, {7.7, 6.6}, {-2, 8.2}}, 0},
      {"a parcel over every sample", {{-2, -2}, {32, -2}, {32, 22}, {-2, 22}}, 2 * 34 * 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModeRun run({}, local_polygon("Góc", c.ring), lattice(-2, 32, -2, 22, plane), "contour");
    pipeline::BuildContext& ctx = *run.ctx;
    ASSERT_TRUE(pipeline::make_working_area(ctx, ctx.p.features[0]));
    const numeric::LinearInterpolator& lin = ctx.sample_heights().linear_over(ctx.p_poly.bounds());
    ASSERT_FALSE(lin.triangles().empty());
    {
      // The premise: triangle 0 lies in the parcel.
      const numeric::Triangle& first = lin.triangles()[0];
      std::vector<geo::XY> corners;
      for (const std::uint32_t v : first.v) corners.push_back(lin.points()[v]);
      EXPECT_TRUE(ctx.p_poly.contains(ctx.geos.polygon_closed(corners))) << "the parcel does not hold triangle 0";
    }
    pipeline::draw_terrain_mesh(ctx);
    EXPECT_TRUE(run.texts("error").empty());
    const FacesRead got = read_faces(read_back_all({run.save_drawing()}).at(0), "3D-MESH_3D_Góc", c.ring);
    if (c.faces > 0) {
      EXPECT_EQ(got.count, c.faces);
    } else {
      EXPECT_GT(got.count, 2u * 9 * 8);
    }
    const geo::Geos geos;
    EXPECT_NEAR(got.area / geos.polygon_closed(c.ring).area(), 1.0, 1e-6)
        << "faces missing or reaching past the parcel";
    EXPECT_LE(got.farthest_out, 1e-6);
    EXPECT_LE(got.off_plane, 1e-5);
  }
}

// A cut that fails on a worker ends the step where its triangle comes in the
// triangulation's order, with that triangle's error (the build's outer
// handler then ends the build with it, and no drawing is saved): of several
// failing triangles the first in that order, whichever thread meets its own
// first, with the progress items up to it and none beyond. A mesh with a hole
// where the cut failed must never come of it. The failing triangles are
// those under points on the parcel's edges, which every one of them crosses.
TEST(TerrainMesh, AFailedCutEndsTheStepWithTheFirstFailingTrianglesError) {
  // The middles of the parcel's five edges.
  const geo::XY on_edge[] = {{15, 1.25}, {26.95, 10.35}, {20.35, 13.95}, {8.8, 13.6}, {1.7, 9.15}};
  const struct {
    const char* what;
    std::vector<std::size_t> failing;  // into on_edge
  } cases[] = {
      {"one triangle", {0}},
      {"two triangles", {2, 3}},
      {"five triangles", {4, 1, 0, 3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModeRun run({}, local_polygon("Đồi A", kParcel), lattice(-2, 32, -2, 22, plane), "contour");
    pipeline::BuildContext& ctx = *run.ctx;
    ASSERT_TRUE(pipeline::make_working_area(ctx, ctx.p.features[0]));
    const numeric::LinearInterpolator& lin = ctx.sample_heights().linear_over(ctx.p_poly.bounds());
    const std::size_t total = lin.triangles().size();
    ASSERT_GT(total, 1000u);
    std::vector<std::size_t> failing;
    for (const std::size_t e : c.failing) {
      const std::optional<std::size_t> i = triangle_index(lin, on_edge[e]);
      ASSERT_TRUE(i.has_value()) << "no triangle under edge middle " << e;
      failing.push_back(*i);
    }
    const std::size_t first = *std::min_element(failing.begin(), failing.end());
    // Each failing triangle by its plan corners, in the vertex order the
    // mesh takes them in.
    std::vector<std::array<geo::XY, 3>> failing_corners;
    for (const std::size_t i : failing) {
      const numeric::Triangle& t = lin.triangles()[i];
      failing_corners.push_back({lin.points()[t.v[0]], lin.points()[t.v[1]], lin.points()[t.v[2]]});
    }
    const pipeline::MeshClip failing_cut = [&](const geo::Geom& boundary, const geo::Geom& tri_poly,
                                               const std::array<geo::XYZ, 3>& tri_pts,
                                               std::vector<pipeline::MeshFace>& out) {
      for (std::size_t k = 0; k < failing.size(); ++k) {
        const auto& fc = failing_corners[k];
        if (fc[0] == geo::XY{tri_pts[0].x, tri_pts[0].y} && fc[1] == geo::XY{tri_pts[1].x, tri_pts[1].y} &&
            fc[2] == geo::XY{tri_pts[2].x, tri_pts[2].y}) {
          throw std::runtime_error("cut of triangle " + std::to_string(failing[k]));
        }
      }
      pipeline::clip_mesh_triangle(boundary, tri_poly, tri_pts, out);
    };
    try {
      pipeline::draw_terrain_mesh(ctx, failing_cut);
      ADD_FAILURE() << "the step ended as if every cut had worked";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "cut of triangle " + std::to_string(first));
    }
    // Progress every 500 triangles up to the failing one, none after it.
    std::vector<std::string> want;
    for (std::size_t test = 500; test <= first + 1; test += 500) {
      want.push_back("--- Tiến độ tạo lưới 3D Đồi A : " + std::to_string(test) + "/" + std::to_string(total) +
                     " phần ---");
    }
    EXPECT_EQ(run.texts("status"), want);
    EXPECT_TRUE(run.texts("error").empty());
  }
}

}  // namespace
}  // namespace rc::test
