// The terrain mesh of one feature on its own, read back with ezdxf: on a
// tilted plane every face lies on it, inside the parcel, and together they
// cover the parcel exactly. Whole builds are in surface_test.cpp.
#include "pipeline/terrain_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geo/geos.h"
#include "pipeline/mode_fixture.h"
#include "pipeline/surface.h"

namespace rc::test {
namespace {

double plane(double x, double y) { return 100 + 0.25 * x - 0.1 * y; }

// A parcel with slanted sides and a notch, so that its boundary crosses the
// triangles of the samples' lattice and most boundary triangles are cut.
const std::vector<geo::XY> kParcel{{1.3, 0.4}, {28.7, 2.1}, {25.2, 18.6}, {15.5, 9.3}, {2.1, 17.9}};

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

}  // namespace
}  // namespace rc::test
