// The slope split on generated hilly parcels of 40 to 60 ha: sites where
// simplified neighbouring sub-plots overlap along edges that nearly coincide,
// a corridor meets the parcel only along a line, and GEOS's inward buffer
// leaves a ring crossing itself. Each used to end the split with a GEOS
// TopologyException, so the feature got its sub-plot outlines but no terrace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cad/dxf.h"
#include "design/sub_plots.h"
#include "geo/geos.h"
#include "numeric/terrain.h"
#include "site/hill_site.h"

namespace rc::design {
namespace {

struct SiteCase {
  double hectares;
  std::uint32_t seed;
};

class SubPlotsOnHills : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SubPlotsOnHills, FormACleanPartitionOfTheParcel) {
  site::HillSiteSpec spec;
  spec.hectares = GetParam().hectares;
  spec.seed = GetParam().seed;
  const site::HillSite s = site::make_hill_site(spec);

  geo::Geos geos;
  const geo::Geom clean_poly = geos.polygon(s.parcel_ring).buffer(0.01);
  numeric::TerrainGrid grid = numeric::grid_layout(clean_poly.bounds(), 2.0);
  for (size_t i = 0; i < grid.ZI.size(); ++i) {
    grid.ZI.values()[i] = s.terrain.at(grid.XI.values()[i], grid.YI.values()[i]);
  }
  const auto [lo, hi] = std::minmax_element(grid.ZI.values().begin(), grid.ZI.values().end());

  cad::Document doc;
  std::vector<std::pair<std::string, std::string>> items;
  const SplitContext ctx{grid, "Lô đồi", "Lô_đồi", doc.modelspace(),
                         [&items](const std::string& k, const std::string& t) { items.emplace_back(k, t); }};
  const std::vector<geo::Geom> plots = generate_sub_plots_by_branchnew(ctx, clean_poly, *hi, *lo, 1);

  for (const auto& [kind, text] : items) EXPECT_NE(kind, "error") << text;
  ASSERT_GT(plots.size(), 1u);
  // Sub-plots follow the contours (land far from any contour piece belongs
  // to none), so they need not cover the parcel; but they never overlap,
  // and lie in the parcel but for what the 0.1 m simplification moves.
  const geo::Geom grown = clean_poly.buffer(0.1);
  for (size_t i = 0; i < plots.size(); ++i) {
    EXPECT_TRUE(plots[i].is_valid()) << "sub-plot " << i;
    EXPECT_TRUE(plots[i].type_id() == GEOS_POLYGON || plots[i].type_id() == GEOS_MULTIPOLYGON) << plots[i].type_name();
    EXPECT_TRUE(grown.contains(plots[i])) << "sub-plot " << i;
    for (size_t j = 0; j < i; ++j) {
      EXPECT_LT(plots[i].intersection(plots[j]).area(), 1e-6) << "sub-plots " << j << " and " << i << " overlap";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, SubPlotsOnHills,
                         ::testing::Values(SiteCase{40, 1}, SiteCase{60, 2}, SiteCase{60, 4}, SiteCase{60, 5},
                                           SiteCase{60, 8}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.hectares)) + "ha_seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace rc::design
