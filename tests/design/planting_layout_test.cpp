// Beds and rows laid out in one parcel, on small parcels in local metres.
#include "design/planting_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rc::design {
namespace {

RowPlantingParams defaults() { return *apply_row_planting_form(RowPlantingForm{}); }

RowPlantingParams without_beds(double row_spacing, double offset_border, double first_row_dist, double angle = 0) {
  RowPlantingParams p = defaults();
  p.bed_width = 0;
  p.edge_margin = 0;
  p.row_spacing = row_spacing;
  p.center_dist = row_spacing;
  p.offset_border = offset_border;
  p.first_row_dist = first_row_dist;
  p.angle = angle;
  return p;
}

struct Laid {
  geo::Geos geos;
  ParcelLayout layout;
  Laid(const char* wkt, const RowPlantingParams& p) {
    layout = layout_parcel_rows(geos, geos.from_wkt(wkt), p, sweep_layout(p));
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& r : layout.rows) out.push_back(r.label);
    return out;
  }
};

TEST(SweepLayout, RowsOfABed) {
  struct Case {
    double bed_width, edge_margin, row_spacing;
    std::vector<double> offsets;
  };
  const Case cases[] = {
      {3.0, 0.5, 1.0, {-1.0, 0.0, 1.0}},          // the dialog's defaults: u = 2.0
      {1.0, 0.5, 1.0, {0.0}},                     // u = 0: one row on the centre line
      {1.0, 0.6, 1.0, {0.0}},                     // u < 0
      {3.5, 0.5, 1.0, {-1.0, 0.0, 1.0}},          // u = 2.5: floor 2, a spread of 2.0
      {0.5, 0.1, 0.1, {-0.1, 0.0, 0.1}},          // 0.3 / 0.1 lies just below 3: 3 rows, not 4
      {3.0, 0.5, 0.5, {-1.0, -0.5, 0.0, 0.5, 1.0}},
  };
  for (const Case& c : cases) {
    RowPlantingParams p = defaults();
    p.bed_width = c.bed_width;
    p.edge_margin = c.edge_margin;
    p.row_spacing = c.row_spacing;
    const SweepLayout s = sweep_layout(p);
    EXPECT_TRUE(s.beds);
    EXPECT_EQ(s.step, 3.0);
    ASSERT_EQ(s.offsets.size(), c.offsets.size()) << c.bed_width << " " << c.edge_margin << " " << c.row_spacing;
    EXPECT_EQ(s.rows_per_bed, static_cast<double>(c.offsets.size()));
    for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_NEAR(s.offsets[i], c.offsets[i], 1e-15);
  }
  const SweepLayout plain = sweep_layout(without_beds(1.25, 1.5, 2.0));
  EXPECT_FALSE(plain.beds);
  EXPECT_EQ(plain.step, 1.25);
  EXPECT_EQ(plain.offsets, std::vector<double>{0.0});
}

TEST(SweepLayout, LabelHeights) {
  const std::pair<double, double> cases[] = {{6.0, 2.0}, {4.0, 2.0}, {3.8, 1.9}, {1.0, 0.5},
                                             {0.1, 0.05}, {0.0, 1.0}, {-2.0, 1.0}};
  for (const auto& [spacing, height] : cases) EXPECT_EQ(bed_label_height(spacing), height) << spacing;
}

TEST(PlantingLayout, WorkedExampleWithTheDialogDefaults) {
  // 40 x 19.2: the set-back area spans y 1.5 to 17.7.
  const Laid l("POLYGON ((0 0, 40 0, 40 19.2, 0 19.2, 0 0))", defaults());
  const std::vector<std::string> expected = {"L1-H1", "L1-H2", "L1-H3", "L2-H1", "L2-H2", "L2-H3",
                                             "L3-H1", "L3-H2", "L3-H3", "L4-H1", "L4-H2", "L4-H3",
                                             "L5-H1", "L5-H2", "L5-H3", "L6-H1"};
  EXPECT_EQ(l.labels(), expected);
  for (size_t i = 0; i < l.layout.rows.size(); ++i) {
    const auto& c = l.layout.rows[i].coords;
    ASSERT_EQ(c.size(), 2u);
    // Rows at -1, 0 and +1 m from bed centres every 3 m, the first 3.5 m from the south edge.
    const double y = 3.5 + static_cast<double>(i / 3) * 3.0 + (static_cast<double>(i % 3) - 1.0);
    EXPECT_EQ(c[0], (geo::XY{1.5, y})) << i;
    EXPECT_EQ(c[1], (geo::XY{38.5, y})) << i;
    EXPECT_EQ(row_length(l.layout.rows[i]), 37.0);
  }
  ASSERT_EQ(l.layout.bed_count(), 6);
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(l.layout.positions[static_cast<size_t>(n)].number, n + 1);
    EXPECT_EQ(l.layout.positions[static_cast<size_t>(n)].first_row, static_cast<size_t>(3 * n));
    EXPECT_EQ(l.layout.positions[static_cast<size_t>(n)].label, "L" + std::to_string(n + 1));
  }
  EXPECT_EQ(l.layout.total_len, 16 * 37.0);
  EXPECT_EQ(l.layout.area_total, 40 * 19.2);
  EXPECT_NEAR(l.layout.area_usable, 37 * 16.2, 1e-9);
  EXPECT_EQ(l.layout.centroid, (geo::XY{20, 9.6}));
}

TEST(PlantingLayout, SweepPositionsAreTheHeightOverTheStepPlusFive) {
  // A parcel 10 high, a step of 3: 8 positions, the first 20 below the
  // parcel. Only the last position (y = 1) falls inside; a ninth would
  // give a second row at y = 4.
  const Laid l("POLYGON ((0 0, 30 0, 30 10, 0 10, 0 0))", without_beds(3.0, 0.0, -20.0));
  EXPECT_EQ(l.labels(), std::vector<std::string>{"H1"});
  ASSERT_EQ(l.layout.rows.size(), 1u);
  ASSERT_FALSE(l.layout.rows[0].coords.empty());
  EXPECT_EQ(l.layout.rows[0].coords[0].y, 1.0);
}

TEST(PlantingLayout, AConcaveParcelGivesTwoPiecesPerRowUnderOneNumber) {
  const Laid l("POLYGON ((0 0, 30 0, 30 20, 20 20, 20 8, 10 8, 10 20, 0 20, 0 0))", without_beds(4.0, 0.0, 2.0));
  EXPECT_EQ(l.labels(), (std::vector<std::string>{"H1", "H2", "H3", "H3", "H4", "H4", "H5", "H5"}));
  for (const auto& r : l.layout.rows) EXPECT_LT(r.coords.front().x, r.coords.back().x) << r.label;
  ASSERT_EQ(l.layout.bed_count(), 5);
  EXPECT_EQ(l.layout.positions[2].first_row, 2u);
  EXPECT_EQ(l.layout.positions[3].first_row, 4u);
  EXPECT_EQ(l.layout.total_len, 2 * 30.0 + 6 * 10.0);
}

// Rows that run along an edge of the parcel, drawn either way round, still
// run west to east (GEOS keeps the sweep line's direction in its pieces, see
// GeosClip in the geo tests), the edge rows are kept, and a sweep line's
// pieces come from the west (the first carries the position's label).
TEST(PlantingLayout, RowsAlongTheParcelsEdgesRunWestToEastWhicheverWayItIsDrawn) {
  for (const char* wkt : {"POLYGON ((0 0, 0 10, 4 10, 4 5, 6 5, 6 10, 10 10, 10 0, 0 0))",
                          "POLYGON ((0 0, 10 0, 10 10, 6 10, 6 5, 4 5, 4 10, 0 10, 0 0))"}) {
    SCOPED_TRACE(wkt);
    const Laid l(wkt, without_beds(2.5, 0.0, 0.0));
    std::vector<std::pair<double, double>> spans;  // the x of each row's ends, y = 0 to 10
    for (const auto& r : l.layout.rows) {
      ASSERT_GE(r.coords.size(), 2u) << r.label;
      EXPECT_LT(r.coords.front().x, r.coords.back().x) << r.label;
      spans.push_back({std::round(r.coords.front().x * 1e6) / 1e6, std::round(r.coords.back().x * 1e6) / 1e6});
    }
    // The south edge, across, the notch's floor (split where it meets the
    // notch's corners), across both arms, along the tops of both arms.
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{
                         {0, 10}, {0, 10}, {0, 4}, {4, 6}, {6, 10}, {0, 4}, {6, 10}, {0, 4}, {6, 10}}));
  }
}

TEST(PlantingLayout, PiecesShorterThanTwentyCentimetresAreNoRows) {
  // A "C": two strips joined by a bar on the west. The bed's middle row
  // crosses only the bar: too short a piece leaves a gap in the bed's rows.
  RowPlantingParams p = defaults();
  p.center_dist = 10;
  p.offset_border = 0;
  p.first_row_dist = 1.5;
  const Laid narrow("POLYGON ((0 0, 20 0, 20 1, 0.15 1, 0.15 2, 20 2, 20 3, 0 3, 0 0))", p);
  EXPECT_EQ(narrow.labels(), (std::vector<std::string>{"L1-H1", "L1-H3"}));
  const Laid wide("POLYGON ((0 0, 20 0, 20 1, 0.2 1, 0.2 2, 20 2, 20 3, 0 3, 0 0))", p);
  ASSERT_EQ(wide.labels(), (std::vector<std::string>{"L1-H1", "L1-H2", "L1-H3"}));
  EXPECT_EQ(row_length(wide.layout.rows[1]), 0.2);
}

TEST(PlantingLayout, ANarrowParcelHasAnEmptySetBackAreaAndNoRows) {
  const Laid l("POLYGON ((0 0, 100 0, 100 2.9, 0 2.9, 0 0))", defaults());
  EXPECT_TRUE(l.layout.rows.empty());
  EXPECT_EQ(l.layout.bed_count(), 0);
  EXPECT_EQ(l.layout.area_usable, 0.0);
  EXPECT_EQ(l.layout.area_total, 290.0);
  EXPECT_EQ(l.layout.total_len, 0.0);
}

TEST(PlantingLayout, AtNinetyDegreesRowsRunNorthSouthNumberedFromTheEast) {
  const Laid l("POLYGON ((0 0, 10 0, 10 20, 0 20, 0 0))", without_beds(2.0, 0.0, 1.0, 90.0));
  EXPECT_EQ(l.labels(), (std::vector<std::string>{"H1", "H2", "H3", "H4", "H5"}));
  for (size_t i = 0; i < l.layout.rows.size(); ++i) {
    const double x = 9.0 - 2.0 * static_cast<double>(i);
    EXPECT_EQ(l.layout.rows[i].coords.front(), (geo::XY{x, 0.0})) << i;
    EXPECT_EQ(l.layout.rows[i].coords.back(), (geo::XY{x, 20.0})) << i;
  }
}

TEST(PlantingLayout, AtThirtyDegreesRowsFollowTheAngleOneSpacingApart) {
  RowPlantingParams p = defaults();
  p.angle = 30;
  geo::Geos geos;
  const geo::Geom parcel = geos.from_wkt("POLYGON ((0 0, 80 0, 80 60, 0 60, 0 0))");
  const ParcelLayout l = layout_parcel_rows(geos, parcel, p, sweep_layout(p));
  ASSERT_GT(l.rows.size(), 30u);
  const double ux = std::cos(M_PI / 6), uy = std::sin(M_PI / 6);
  const geo::Geom setback = parcel.buffer(-1.5);
  for (const auto& r : l.rows) {
    const geo::XY a = r.coords.front(), b = r.coords.back();
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    EXPECT_NEAR((b.x - a.x) / len, ux, 1e-9);  // running along the angle, forwards
    EXPECT_NEAR((b.y - a.y) / len, uy, 1e-9);
    for (const geo::XY& v : r.coords) EXPECT_LE(geos.point(v).distance(setback), 1e-9);
  }
  // Rows of one bed lie one row spacing apart (distance across the rows).
  auto across = [&](const PlantingRow& r) { return -r.coords.front().x * uy + r.coords.front().y * ux; };
  EXPECT_NEAR(across(l.rows[1]) - across(l.rows[0]), 1.0, 1e-9);
  EXPECT_NEAR(across(l.rows[3]) - across(l.rows[0]), 3.0, 1e-9);
}

TEST(PlantingLayout, ASweepOfTooManyLinesIsRefusedBeforeAnyWork) {
  geo::Geos geos;
  const geo::Geom parcel = geos.from_wkt("POLYGON ((0 0, 1000 0, 1000 1000, 0 1000, 0 0))");
  // No beds: 1000 / 0.001 + 5 positions.
  const RowPlantingParams fine = without_beds(0.001, 0.0, 0.0);
  try {
    layout_parcel_rows(geos, parcel, fine, sweep_layout(fine));
    FAIL() << "no SweepTooLarge";
  } catch (const SweepTooLarge& e) {
    EXPECT_EQ(e.estimate.positions, 1000005.0);
    EXPECT_EQ(e.estimate.lines, 1000005.0);
  }
  // Beds of 20,000,001 rows each: no offsets are made at all.
  RowPlantingParams many = defaults();
  many.row_spacing = 1e-7;
  const SweepLayout s = sweep_layout(many);
  EXPECT_TRUE(s.offsets.empty());
  EXPECT_GT(s.rows_per_bed, kMaxSweepLines);
  EXPECT_THROW(layout_parcel_rows(geos, parcel, many, s), SweepTooLarge);
  // At the limit with beds: 5 positions of 200,000 rows on a parcel lower
  // than one step, swept far above it (no line reaches it); one row more
  // per bed is refused.
  RowPlantingParams wide = defaults();
  wide.bed_width = 1.0;
  wide.edge_margin = 0.0;
  wide.center_dist = 1000;
  wide.first_row_dist = 5000;
  const geo::Geom low = geos.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
  wide.row_spacing = 1.0 / 199999.5;  // 1 / spacing just below 199,999.5: 200,000 rows
  const SweepLayout at_limit = sweep_layout(wide);
  ASSERT_EQ(at_limit.rows_per_bed * 5, kMaxSweepLines);
  EXPECT_TRUE(layout_parcel_rows(geos, low, wide, at_limit).rows.empty());
  wide.row_spacing = 1.0 / 200000.5;  // 200,001 rows: 1,000,005 lines
  const SweepLayout over = sweep_layout(wide);
  ASSERT_EQ(over.rows_per_bed * 5, kMaxSweepLines + 5);
  EXPECT_THROW(layout_parcel_rows(geos, low, wide, over), SweepTooLarge);
}

// The size of a layout, counted before any row is laid, against the rows a
// layout then lays.
TEST(PlantingEstimate, CountsTheRowsLabelsAndPiecesALayoutWillHave) {
  struct Case {
    const char* what;
    const char* wkt;
    RowPlantingParams p;
    double positions, rows, labels, pieces;
  };
  const Case cases[] = {
      // The worked example: 6 beds of 3 rows but the sixth bed's upper two
      // (y = 18.5, 19.5) beyond the set-back area's top at 17.7.
      {"defaults", "POLYGON ((0 0, 40 0, 40 19.2, 0 19.2, 0 0))", defaults(), 11, 16, 6, 16},
      // Sample lines below the notch's floor (y < 8) cross once, above it
      // twice: 13 of 32 once, 19 twice.
      {"concave", "POLYGON ((0 0, 30 0, 30 20, 20 20, 20 8, 10 8, 10 20, 0 20, 0 0))", without_beds(4.0, 0.0, 2.0),
       10, 5, 5, 5 * (13 + 2 * 19) / 32.0},
      // A parcel narrower than twice its set-back: nothing to lay.
      {"no set-back area", "POLYGON ((0 0, 100 0, 100 2.9, 0 2.9, 0 0))", defaults(), 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    geo::Geos geos;
    const geo::Geom parcel = geos.from_wkt(c.wkt);
    const SweepLayout s = sweep_layout(c.p);
    const LayoutEstimate e = estimate_parcel_layout(geos, parcel, c.p, s);
    EXPECT_EQ(e.positions, c.positions);
    EXPECT_EQ(e.lines, c.positions * s.rows_per_bed);
    EXPECT_EQ(e.rows, c.rows);
    EXPECT_EQ(e.labels, c.labels);
    EXPECT_DOUBLE_EQ(e.pieces, c.pieces);
    const ParcelLayout l = layout_parcel_rows(geos, parcel, c.p, s);
    EXPECT_NEAR(static_cast<double>(l.rows.size()), e.pieces, 0.05 * e.pieces);
    EXPECT_EQ(static_cast<double>(l.bed_count()), e.labels);
  }
}

// Beds of several rows whose first bed reaches the set-back area only with
// its highest row and whose last bed only with its lowest: each still gets
// its label, in the estimate as in the layout. The parcel is 40 m wide, the
// set-back 1.5 m; beds 6 m apart with rows 1 m apart, the first bed's centre
// half a metre less than its half-spread above the set-back area's bottom
// edge (y = 1.5), the top edge half a metre above the fifth bed's lowest row.
TEST(PlantingEstimate, BedsReachingTheSetBackAreaWithTheirOuterRowsAreLabelled) {
  for (const int n : {2, 3, 4, 5}) {
    SCOPED_TRACE(std::to_string(n) + " rows a bed");
    const double spread = (n - 1) / 2.0;  // of a bed's outer rows from its centre
    RowPlantingParams p = defaults();
    p.row_spacing = 1.0;
    p.edge_margin = 0.5;
    p.bed_width = n;  // usable n - 1: n rows
    p.center_dist = 6.0;
    p.offset_border = 1.5;
    p.first_row_dist = 0.5 - spread;
    const double height = 28 - 2 * spread;
    const std::string top = std::to_string(height);
    const std::string wkt = "POLYGON ((0 0, 40 0, 40 " + top + ", 0 " + top + ", 0 0))";
    const SweepLayout s = sweep_layout(p);
    ASSERT_EQ(s.offsets.size(), static_cast<size_t>(n));

    geo::Geos geos;
    const geo::Geom parcel = geos.from_wkt(wkt);
    const LayoutEstimate e = estimate_parcel_layout(geos, parcel, p, s);
    EXPECT_EQ(e.labels, 5);
    EXPECT_EQ(e.rows, 2 + 3 * n);
    EXPECT_EQ(e.pieces, e.rows);  // a rectangle: one piece a line

    const Laid l(wkt.c_str(), p);
    std::vector<std::string> rows{"L1-H" + std::to_string(n)};
    for (int bed = 2; bed <= 4; ++bed) {
      for (int r = 1; r <= n; ++r) rows.push_back("L" + std::to_string(bed) + "-H" + std::to_string(r));
    }
    rows.push_back("L5-H1");
    EXPECT_EQ(l.labels(), rows);
    std::vector<std::string> beds;
    for (const NumberedPosition& pos : l.layout.positions) beds.push_back(pos.label);
    EXPECT_EQ(beds, (std::vector<std::string>{"L1", "L2", "L3", "L4", "L5"}));
    EXPECT_EQ(static_cast<double>(l.layout.bed_count()), e.labels);
    EXPECT_EQ(static_cast<double>(l.layout.rows.size()), e.rows);
  }
}

TEST(PlantingEstimate, OneParcelHoldsAtMostTheCap) {
  LayoutEstimate e;
  e.lines = kMaxSweepLines;
  e.pieces = 10'000;
  e.labels = 20'000;  // 10,000 + 4.5 x 20,000 = 100,000
  EXPECT_EQ(e.work(), kMaxParcelWork);
  EXPECT_TRUE(fits_one_parcel(e));
  e.pieces += 1;
  EXPECT_FALSE(fits_one_parcel(e));
  e.pieces -= 1;
  e.lines += 1;
  EXPECT_FALSE(fits_one_parcel(e));
}

// Spacings far too fine for their parcel are refused before any row is laid,
// though their sweeps pass fewer than kMaxSweepLines lines.
TEST(PlantingEstimate, TinySpacingsAreRefusedBeforeAnyRowIsLaid) {
  RowPlantingParams tiny_bed = defaults();
  tiny_bed.bed_width = 0.0001;
  tiny_bed.center_dist = 0.0002;  // one row a bed (no usable width), a bed every 0.2 mm
  RowPlantingParams fine_rows = defaults();
  fine_rows.row_spacing = 0.001;  // 2,001 rows a bed
  const char* const wide = "POLYGON ((0 0, 100 0, 100 50, 0 50, 0 0))";
  const char* const tall = "POLYGON ((0 0, 100 0, 100 200, 0 200, 0 0))";
  struct Case {
    const char* what;
    const char* wkt;
    RowPlantingParams p;
    double rows, labels;
  };
  // Rows from the first position (y = 3.5) up to the set-back area's top (y = 48.5 or 198.5).
  const Case cases[] = {
      {"no beds, rows 0.1 mm apart", wide, without_beds(0.0001, 1.5, 2.0), 450'001, 450'001},
      {"beds 0.2 mm apart", wide, tiny_bed, 225'001, 225'001},
      // 65 whole beds and the lower half of the 66th, at y = 198.5.
      {"rows 1 mm apart", tall, fine_rows, 65 * 2001 + 1001, 66},
  };
  geo::Geos geos;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const geo::Geom parcel = geos.from_wkt(c.wkt);
    const SweepLayout s = sweep_layout(c.p);
    try {
      layout_parcel_rows(geos, parcel, c.p, s);
      ADD_FAILURE() << "laid out";
    } catch (const SweepTooLarge& e) {
      EXPECT_LE(e.estimate.lines, kMaxSweepLines);
      EXPECT_NEAR(e.estimate.rows, c.rows, 2);
      EXPECT_NEAR(e.estimate.labels, c.labels, 1);
      EXPECT_EQ(e.estimate.pieces, e.estimate.rows);  // a rectangle: one piece a line
      EXPECT_GT(e.estimate.work(), kMaxParcelWork);
    }
  }
}

// A shape whose pieces hide between the sample lines, which cross a 10 x 32
// strip at y = 0.5, 1.5, ..., 31.5: between each two of them a row of three
// holes (y from k + 0.6 to k + 1.4) splits each line that crosses it into
// four pieces. The estimate finds one piece a line and fits a cap of 2,000;
// the sweep stops once the pieces and labels it laid pass that cap.
TEST(PlantingEstimate, ASweepThatPassesTheCapWhileItRunsStops) {
  std::string wkt = "POLYGON ((0 0, 10 0, 10 32, 0 32, 0 0)";
  for (int k = 0; k < 31; ++k) {
    const std::string y0 = std::to_string(k + 0.6), y1 = std::to_string(k + 1.4);
    for (int x = 2; x <= 6; x += 2) {
      const std::string x0 = std::to_string(x), x1 = std::to_string(x + 1);
      wkt += ", (" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " + x0 +
             " " + y0 + ")";
    }
  }
  wkt += ")";
  geo::Geos geos;
  const geo::Geom parcel = geos.from_wkt(wkt);
  const RowPlantingParams p = without_beds(0.1, 0.0, 0.05);
  const SweepLayout s = sweep_layout(p);
  const LayoutEstimate e = estimate_parcel_layout(geos, parcel, p, s);
  EXPECT_EQ(e.rows, 320);
  EXPECT_EQ(e.pieces, 320);
  EXPECT_TRUE(fits_one_parcel(e, 2000)) << e.work();
  try {
    layout_parcel_rows(geos, parcel, p, s, 2000);
    ADD_FAILURE() << "laid out";
  } catch (const SweepTooLarge& stop) {
    // It stopped at the first position past the cap, with more pieces than estimated.
    EXPECT_GT(stop.estimate.work(), 2000);
    EXPECT_GT(stop.estimate.pieces, e.pieces);
    EXPECT_LT(stop.estimate.pieces, 2000);
  }
  // The whole strip is laid out under a cap it does not reach.
  EXPECT_NO_THROW(layout_parcel_rows(geos, parcel, p, s, 3500));
}

TEST(ParcelPolygon, ClosesRepairsOrFails) {
  geo::Geos geos;
  const geo::Geom open = parcel_polygon(geos, {{0, 0}, {4, 0}, {4, 3}});
  EXPECT_EQ(open.area(), 6.0);
  EXPECT_EQ(open.coords().size(), 4u);
  // A bow tie is not valid: its buffer of 0 stands in.
  const geo::Geom bow = parcel_polygon(geos, {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}});
  EXPECT_TRUE(bow.is_valid());
  EXPECT_THROW(parcel_polygon(geos, {{0, 0}, {4, 4}}), geo::GeosError);
  EXPECT_THROW(parcel_polygon(geos, {{0, 0}, {4, 4}, {0, 0}}), geo::GeosError);
  EXPECT_THROW(parcel_polygon(geos, {{0, 0}}), geo::GeosError);
  EXPECT_THROW(parcel_polygon(geos, {}), geo::GeosError);
  // Vertices on one line, or all on one spot, enclose nothing: the repair
  // leaves an empty polygon, which no layout can be made of.
  for (const std::vector<geo::XY>& flat : {std::vector<geo::XY>{{0, 0}, {4, 0}, {8, 0}},
                                            std::vector<geo::XY>{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}) {
    try {
      parcel_polygon(geos, flat);
      ADD_FAILURE() << "an empty parcel was accepted";
    } catch (const geo::GeosError& e) {
      EXPECT_STREQ(e.what(), "ranh giới lô không bao diện tích nào: các đỉnh thẳng hàng hoặc trùng nhau");
    }
  }
}

}  // namespace
}  // namespace rc::design
