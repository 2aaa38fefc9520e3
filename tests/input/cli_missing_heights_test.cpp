// A whole build from the command line on an elevation model with no data
// over the western half of the parcel: the no-data cells give no samples,
// the build warns that half the parcel stands on the nearest samples'
// heights, and still ends and saves as before.
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "input_test_util.h"
#include "raster_fixture.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

const char* const kKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Lô nửa</name><Polygon><outerBoundaryIs><LinearRing><coordinates>
105.055,21.905 105.075,21.905 105.075,21.915 105.055,21.915 105.055,21.905
</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
</Document></kml>
)";

TEST(CliMissingHeights, AModelWithNoDataOverHalfTheParcelWarnsOfIt) {
  ScratchDir dir;
  write_text(dir / "site.kml", kKml);
  // Cells of 0.001 degree from (105.0, 22.0); columns west of 105.065 hold
  // the declared no-data value.
  make_geotiff(
      dir / "dem.tif", 200, 200, {105.0, 0.001, 0, 22.0, 0, -0.001}, "EPSG:4326",
      [](int r, int c) { return c < 65 ? -9999.0 : 100 + 0.5 * r + 0.25 * c; }, GDT_Float32, -9999.0);
  const auto r = cli({"launch",      u8(dir / "site.kml"),
                      "--rows",      "1",
                      "--mode",      "contour",
                      "--elevation", u8(dir / "dem.tif"),
                      "--timemask",  "2024-01-02-030405",
                      "--answer",    "3405",
                      "--answer",    "V1",
                      "--answer",    "no",
                      "--answer",    "5",
                      "--answer",    "no",
                      "--answer",    "no"});
  const std::vector<std::string> lines = base::split(r.out, "\n");
  const std::string head = R"({"type":"log","text":"Cảnh báo: )";
  const std::string tail = R"(% Lô nửa nằm ngoài vùng có dữ liệu cao độ; cao độ ở đó lấy theo điểm đo gần nhất."})";
  std::vector<double> shares;
  for (const std::string& l : lines) {
    if (l.rfind(head, 0) == 0 && l.ends_with(tail)) {
      shares.push_back(*base::parse_real(l.substr(head.size(), l.size() - head.size() - tail.size())));
    }
  }
  ASSERT_EQ(shares.size(), 1u) << r.out;
  // Half the parcel, to within the reach of the up-sampled cells.
  EXPECT_NEAR(shares[0], 50, 2);
  EXPECT_NE(r.out.find(R"({"type":"done","text":"--- ĐÃ HOÀN THÀNH TÁC VỤ ---"})"), std::string::npos) << r.out;
  const fs::path folder = dir / base::path_from_utf8("site_Lô_nửa_2024-01-02-030405");
  EXPECT_TRUE(fs::exists(folder / base::path_from_utf8("3D_Result_contour_site_Lô_nửa_2024-01-02-030405_.dxf")))
      << base::join(list_dir(folder), "\n");
}

}  // namespace
}  // namespace rc::test
