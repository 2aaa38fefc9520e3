// The build's check for samples far off all their neighbours: one warning
// per selected feature with such samples in or near it, in every mode that
// uses heights, naming where the worst lie; the build goes on, but for the
// adaptive terraces, which leave the feature out. Real ground says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/numtext.h"
#include "pipeline/build_context.h"
#include "pipeline/height_check.h"
#include "pipeline/mode_fixture.h"
#include "pipeline/surface_site.h"

namespace rc::test {
namespace {

const char* const kFinal = "--- ĐÃ HOÀN THÀNH TÁC VỤ ---";
const char* const kWarned = " điểm cao độ tách hẳn mọi điểm lân cận";

// The log items of this check (warnings and the adaptive refusal), as
// "kind: text".
std::vector<std::string> far_off_items(const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<std::string> out;
  for (const auto& [kind, text] : items) {
    if (text.find(kWarned) != std::string::npos) out.push_back(kind + ": " + text);
  }
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += t + "\n";
  return s;
}

// The sample of the site's lattice at column i, row j.
std::size_t site_sample(int i, int j) { return static_cast<std::size_t>(j * 21 + i); }

// One sample 300 m above the site's hill inside the near parcel, in every
// mode: a warning naming it for that parcel alone (the far one, 5 km off,
// and the planting mode say nothing), the build ending as it would anyway.
TEST(HeightCheck, OneWarningPerFeatureWithTheSpikeInEveryMode) {
  SurfaceSite site = surface_site(21);
  const std::size_t spike = site_sample(8, 8);  // about 105.8012, 21.0012
  site.alts[spike] += 300;
  const std::string where = base::format_fixed(site.lats[spike], 6) + ", " +
                            base::format_fixed(site.lons[spike], 6) + " (vĩ độ, kinh độ) cao " +
                            base::format_fixed(site.alts[spike], 1) + " m, cao hơn các điểm lân cận ";
  const std::vector<geo::KmlFeature> features = {
      polygon("Lô gần", square(105.8008, 21.0008, 0.0008)), polygon("Lô xa", square(105.8480, 21.0010, 0.0008)),
      line("Tuyến gần", {{105.8005, 21.0013}, {105.8020, 21.0011}})};
  const struct {
    const char* what;
    const char* mode;
    std::vector<int> selected;
    std::vector<std::string> answers;
    bool refused;  // the adaptive terraces leave the parcel out
  } cases[] = {
      {"surface", "contour", {0, 1}, {"3405", "V1", "yes", "5", "no", "no"}, false},
      {"fixed terraces", "contour", {0, 1}, {"3405", "V1", "no", "1", "yes", "<default>"}, false},
      {"adaptive terraces", "contour", {1, 0}, {"3405", "V1", "no", "1", "no", "yes", "<default>"}, true},
      {"route", "auto_route", {0, 1}, {"3405", "V1", "no", "5", "<cancel>", "<cancel>"}, false},
      {"profile", "line", {2}, {"3405", "V1"}, false},
      {"road", "3dRoad", {2}, {"3405", "V1", "6,1.5,center,optimize"}, false},
      {"planting", "generate_straight_rows", {0, 1}, {"3405", "V1", "<default>"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    BuildRun run(c.answers);
    run_build(run, site_params(features, site, dir.path(), c.selected, c.mode));
    const std::vector<std::string> got = far_off_items(run.items);
    const bool planting = std::string(c.mode) == "generate_straight_rows";
    ASSERT_EQ(got.size(), planting ? 0u : c.refused ? 2u : 1u) << joined(got);
    if (!planting) {
      const std::string name = c.selected.front() == 2 ? "Tuyến gần" : "Lô gần";
      EXPECT_EQ(got[0].rfind("log: Cảnh báo: " + name + " có 1" + kWarned, 0), 0u) << got[0];
      EXPECT_NE(got[0].find(where), std::string::npos) << got[0] << "\n" << where;
      EXPECT_NE(got[0].find("Bản vẽ vẫn dựng theo các cao độ này"), std::string::npos) << got[0];
    }
    if (c.refused) {
      EXPECT_EQ(got[1].rfind("error: \nLỗi : Bỏ qua cắt băng thích ứng cho Lô gần: 1" + std::string(kWarned), 0), 0u)
          << got[1];
      EXPECT_NE(got[1].find(where), std::string::npos) << got[1];
    }
    EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
  }
}

// The same builds without the spike: the site's hill gives no warning.
TEST(HeightCheck, TheSiteItselfIsSilent) {
  const SurfaceSite site = surface_site(21);
  ScratchDir dir;
  BuildRun run({"3405", "V1", "no", "1", "no", "yes", "<default>"});
  run_build(run, site_params({polygon("Lô gần", square(105.8008, 21.0008, 0.0008)), polygon("Lô U", u_parcel())},
                             site, dir.path(), {0, 1}));
  EXPECT_EQ(joined(far_off_items(run.items)), "");
  EXPECT_TRUE(run.texts("error").empty()) << joined(run.texts("error"));
  EXPECT_EQ(run.items.back(), (std::pair<std::string, std::string>{"done", kFinal}));
}

// A spike beside a parcel counts while its triangles reach into it: within
// its reach of the parcel (here the distance to its fifth neighbour, more
// than the 10 m every sample reaches), not beyond.
TEST(HeightCheck, NearMeansWithinTheSamplesReach) {
  const auto run_with_spike_at = [](double x) {
    std::vector<geo::XYZ> samples = lattice(-10, 10, -10, 10, [](double, double) { return 100.0; });
    for (geo::XYZ& p : samples) p.x *= 10, p.y *= 10;  // 10 m apart
    for (geo::XYZ& p : samples) {
      if (p.x == x && p.y == 0) p.z = 400;
    }
    ModeRun run({}, local_polygon("Lô", {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}), samples, "contour");
    pipeline::warn_of_far_off_samples(*run.ctx, run.ctx->geos.from_wkt("POLYGON ((-20 -20, 20 -20, 20 20, -20 20, -20 -20))"));
    return run.items().size();
  };
  // The fifth neighbour of a 10 m lattice lies 14.1 m off.
  EXPECT_EQ(run_with_spike_at(30), 1u);  // 10 m beyond the edge
  EXPECT_EQ(run_with_spike_at(40), 0u);  // 20 m beyond it
}

// More than three far-off samples: the three worst are named, the rest
// counted.
TEST(HeightCheck, TheWorstThreeAreNamedAndTheRestCounted) {
  std::vector<geo::XYZ> samples = lattice(-20, 20, -20, 20, [](double x, double) { return 100 + 0.1 * x; });
  const struct {
    double x, y, dz;
  } spikes[] = {{-10, -10, 50}, {10, -10, -700}, {-10, 10, 300}, {10, 10, 1000}, {0, 0, -60}};
  for (geo::XYZ& p : samples) {
    for (const auto& s : spikes) {
      if (p.x == s.x && p.y == s.y) p.z += s.dz;
    }
  }
  ModeRun run({}, local_polygon("Lô", {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}), samples, "contour");
  pipeline::warn_of_far_off_samples(*run.ctx, run.ctx->geos.from_wkt("POLYGON ((-15 -15, 15 -15, 15 15, -15 15, -15 -15))"));
  ASSERT_EQ(run.items().size(), 1u);
  const std::string text = run.items()[0].second;
  EXPECT_EQ(text.rfind("Cảnh báo: Lô có 5" + std::string(kWarned), 0), 0u) << text;
  const std::size_t a = text.find("cao hơn các điểm lân cận 1000.0 m");
  const std::size_t b = text.find("thấp hơn các điểm lân cận 700.0 m");
  const std::size_t c = text.find("cao hơn các điểm lân cận 300.0 m");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(text.find("60.0 m"), std::string::npos) << text;
  EXPECT_NE(text.find("; và 2 điểm khác."), std::string::npos) << text;
}

}  // namespace
}  // namespace rc::test
