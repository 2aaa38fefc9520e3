// What confirming the planting dialog makes of its entries.
#include "design/planting_params.h"

#include <gtest/gtest.h>

namespace rc::design {
namespace {

// A form with the presets and the given entries typed over them.
RowPlantingForm typed(std::initializer_list<std::pair<const char*, const char*>> entries) {
  RowPlantingForm f;
  for (const auto& [key, value] : entries) EXPECT_TRUE(f.set(key, value)) << key;
  return f;
}

TEST(RowPlantingForm, ConfirmingThePresetsGivesTheDefaults) {
  const auto p = apply_row_planting_form(RowPlantingForm{});
  ASSERT_TRUE(p);
  EXPECT_EQ(describe(*p), (std::vector<std::string>{
                              "plant=...", "angle=0.0", "bed_width=3.0", "center_dist=3.0", "row_spacing=1.0",
                              "plant_spacing=3.0", "edge_margin=0.5", "offset_border=1.5", "first_row_dist=2.0",
                              "kml_width=2.0", "kml_color=#00FF00"}));
  EXPECT_TRUE(p->has_beds());
  EXPECT_EQ(p->usable_bed_width(), 2.0);
}

TEST(RowPlantingForm, EntriesAreReadAsTyped) {
  const auto p = apply_row_planting_form(typed({{"plant", "  Cà phê "},
                                                {"angle", " 12.5 "},
                                                {"row_spacing", "1e0"},
                                                {"plant_spacing", "-3"},
                                                {"kml_width", "+4"},
                                                {"kml_color", "#1a2b3c"}}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->plant, "  Cà phê ");  // the plant keeps its blanks
  EXPECT_EQ(p->angle, 12.5);
  EXPECT_EQ(p->row_spacing, 1.0);
  EXPECT_EQ(p->plant_spacing, -3.0);  // no range is checked where no layout depends on it
  EXPECT_EQ(p->kml_width, 4.0);
  EXPECT_EQ(p->kml_color, "#1a2b3c");
  EXPECT_EQ(apply_row_planting_form(typed({{"plant", ""}}))->plant, "");
}

TEST(RowPlantingForm, WithoutBedsTheCentreDistanceIsTheRowSpacingAndTheMarginZero) {
  for (const char* bed : {"0", "-1", "0.0", "-0"}) {
    const auto p = apply_row_planting_form(typed({{"bed_width", bed}, {"center_dist", "9"}, {"edge_margin", "7"},
                                                  {"row_spacing", "1.25"}}));
    ASSERT_TRUE(p) << bed;
    EXPECT_FALSE(p->has_beds()) << bed;
    EXPECT_EQ(p->center_dist, 1.25) << bed;
    EXPECT_EQ(p->edge_margin, 0.0) << bed;
  }
  // The smallest bed width above 0 keeps the beds and what was typed.
  const auto beds = apply_row_planting_form(typed({{"bed_width", "1e-9"}, {"center_dist", "9"}}));
  ASSERT_TRUE(beds);
  EXPECT_TRUE(beds->has_beds());
  EXPECT_EQ(beds->center_dist, 9.0);
}

TEST(RowPlantingForm, RefusesWhatIsNotAFiniteNumber) {
  const char* keys[] = {"angle",       "bed_width",     "center_dist",    "row_spacing", "plant_spacing",
                        "edge_margin", "offset_border", "first_row_dist", "kml_width"};
  for (const char* key : keys) {
    for (const char* bad : {"", " ", "1,5", "abc", "2 m", "60°", "inf", "nan", "1.2.3"}) {
      EXPECT_FALSE(apply_row_planting_form(typed({{key, bad}}))) << key << " = '" << bad << "'";
    }
  }
  // Rows 3 and 6 are ignored without beds but must still be numbers.
  EXPECT_FALSE(apply_row_planting_form(typed({{"bed_width", "0"}, {"center_dist", "x"}})));
  EXPECT_FALSE(apply_row_planting_form(typed({{"bed_width", "0"}, {"edge_margin", "x"}})));
}

TEST(RowPlantingForm, RefusesSpacingsThatWouldMakeTheLayoutEndless) {
  struct Case {
    const char* bed_width;
    const char* edge_margin;
    const char* center_dist;
    const char* row_spacing;
    bool accepted;
  };
  const Case cases[] = {
      {"0", "0.5", "3", "0", false},      // no beds: the row spacing is the step
      {"0", "0.5", "3", "-1", false},
      {"0", "0.5", "3", "1e-9", true},
      {"0", "0.5", "0", "1", true},       // the centre distance becomes the row spacing
      {"3", "0.5", "3", "0", false},      // beds with room for several rows: it divides
      {"3", "0.5", "3", "-0.5", false},
      {"1", "0.5", "3", "0", true},       // usable width 0: one row, the spacing divides nothing
      {"1", "0.6", "3", "-2", true},      // usable width below 0
      {"3", "0.5", "0", "1", false},      // beds: the centre distance is the step
      {"3", "0.5", "-3", "1", false},
      {"3", "0.5", "1e-9", "1", true},
  };
  for (const Case& c : cases) {
    const auto p = apply_row_planting_form(typed({{"bed_width", c.bed_width},
                                                  {"edge_margin", c.edge_margin},
                                                  {"center_dist", c.center_dist},
                                                  {"row_spacing", c.row_spacing}}));
    EXPECT_EQ(p.has_value(), c.accepted) << c.bed_width << " " << c.edge_margin << " " << c.center_dist << " "
                                         << c.row_spacing;
  }
}

TEST(RowPlantingForm, KnowsItsKeysOnly) {
  RowPlantingForm f;
  EXPECT_FALSE(f.set("color", "#ff0000"));
  EXPECT_FALSE(f.set("Angle", "3"));
  EXPECT_FALSE(f.set("", "3"));
  EXPECT_EQ(f.texts[1], "0");
  EXPECT_EQ(f.color, "#00FF00");
  ASSERT_EQ(kRowPlantingFields.size(), 10u);
  EXPECT_STREQ(kRowPlantingFields[9].key, "kml_width");
}

}  // namespace
}  // namespace rc::design
