// What the road and the longitudinal profile start from: the feature as a
// line in the local frame. Whole modes on such features are in
// road3d_test.cpp and line_profile_test.cpp.
#include "pipeline/line_sampling.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline/mode_fixture.h"

namespace rc::test {
namespace {

// The frame of ModeRun: local units are degrees from (100, 10).
std::vector<geo::XY> local(const pipeline::BuildContext& ctx, const geo::Geometry& g) {
  // The name is passed separately from the geometry, and it is the name the refusal test expects
  // to find quoted in the error message. Coordinates go in as degrees and come back relative to
  // the anchor, so a longitude of 100.5 gives x = 0.5.
  return pipeline::line_in_local_frame(ctx, g, "Tuyến 1");
}

TEST(LineInLocalFrame, ALineNeedsTwoPoints) {
  // This valid line only serves to set up the context and its frame; the geometries under test are
  // handed over one by one below.
  ModeRun run({}, local_line("Tuyến 1", {{0, 0}, {1, 0}}), {}, "line");
  const struct {
    const char* name;
    geo::Geometry g;
  } refused[] = {
      {"a point", {geo::GeomKind::Point, {{100.5, 10}}}},
      {"a line of one point", {geo::GeomKind::LineString, {{100.5, 10}}}},
      {"a line of no point", {geo::GeomKind::LineString, {}}},
      {"a polygon of one point", {geo::GeomKind::Polygon, {{100.5, 10}}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    try {
      local(*run.ctx, c.g);
      // Reached only when nothing was thrown. An exception of another type passes the catch and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "đối tượng \"Tuyến 1\" không phải là đường: cần một đường có ít nhất hai điểm.");
    }
  }
}

TEST(LineInLocalFrame, VerticesInOrderAndARingWithItsClosingVertex) {
  ModeRun run({}, local_line("Tuyến 1", {{0, 0}, {1, 0}}), {}, "line");
  const struct {
    const char* name;
    geo::GeomKind kind;
    std::vector<geo::XY> coords, want;
  } cases[] = {
      {"two points", geo::GeomKind::LineString, {{100.5, 10}, {101.5, 10.25}}, {{0.5, 0}, {1.5, 0.25}}},
      {"a line back on itself",
       geo::GeomKind::LineString,
       {{100, 10}, {100, 10.5}, {100, 10}},
       {{0, 0}, {0, 0.5}, {0, 0}}},
      {"a ring",
       geo::GeomKind::Polygon,
       {{100, 10}, {100.5, 10}, {100.5, 10.5}, {100, 10}},
       {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<geo::XY> got = local(*run.ctx, geo::Geometry{c.kind, c.coords});
    // Stops the test on a wrong count, because the loop indexes c.want by the size of got. The
    // count also shows that repeated vertices stay: the four coordinates of the ring must give
    // four points, the last equal to the first.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.want[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, c.want[i].y, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace rc::test
