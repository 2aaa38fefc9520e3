// The batch reports compared whole, on records made by hand.
#include "pipeline/planting_reports.h"

#include <gtest/gtest.h>

namespace rc::test {
namespace {

using pipeline::ParcelPlanting;
using pipeline::PlantingEntry;

// Fills in the figures the reports print. The usable area is simply half of the total, and a
// parcel with beds gets three rows per bed, so the tests need not pass either; fields not assigned
// here keep their initial values.
ParcelPlanting parcel(std::string name, double area, bool beds, int bed_count, int rows, double len) {
  ParcelPlanting p;
  p.name = std::move(name);
  p.area_total = area;
  p.area_usable = area / 2;
  p.is_bed_mode = beds;
  p.bed_count = bed_count;
  p.rows_per_bed = beds ? 3 : 1;
  p.total_rows = rows;
  p.total_len = len;
  return p;
}

TEST(PlantingBatchReports, BedLayoutTextAndCsv) {
  const design::RowPlantingParams p_row = *design::apply_row_planting_form(design::RowPlantingForm{});
  // 12345.6 m2 prints as 1.2346 ha and 99.5 m2 as 0.0100. The second name is longer than its
  // 25-character column: the text shows it whole and lets the later columns shift. Its leading @
  // stays bare in the text but gets an apostrophe in the CSV, so that a spreadsheet reads the cell
  // as text.
  const pipeline::PlantingResults results = {
      {"Lo_1", parcel("Lo 1", 12345.6, true, 12, 30, 123.456)},
      {"x", parcel("@Lô có tên dài hơn hai mươi lăm ký tự", 99.5, true, 0, 0, 0)},
  };
  // The totals are handed in, not added up from printed figures: 12445.1 m2 gives 1.2445 ha, while
  // the printed 1.2346 and 0.0100 would add up to 1.2446.
  const pipeline::PlantingTotals totals{12445.1, 12, 30, 123.456};
  // The 3 is the rows per bed and the 5 the parcel count. Two records are passed and the heading
  // still prints 5, so that line comes from this field and not from the size of the results.
  const pipeline::BatchReportInput in{results, totals, p_row, 3, 5, "Dự_án", "2024-05-01 10:15:00"};
  const std::string eq(100, '=');
  EXPECT_EQ(pipeline::batch_report_text(in),
            "BÁO CÁO TỔNG HỢP PHÂN LUỐNG HÀNG LOẠT\r\n"
            " - DỰ ÁN: Dự_án\r\n"
            " - Số lượng tiểu khu : 5\r\n"
            " - Loại cây trồng: ...\r\n"
            " - TỔNG DIỆN TÍCH CÁC TIỂU KHU: 1.2445 HA\r\n"
            " Kết quả phân luống: \r\n"
            " - Tổng số luống: 12 \r\n"
            " - Số hàng trên mỗi luống: 3 hàng/luống\r\n"
            " - TỔNG SỐ HÀNG: 30\r\n"
            " - TỔNG CHIỀU DÀI HÀNG: 123.46 M\r\n" +
                eq +
                "\r\n"
                "\r\n"
                "---------- THÔNG SỐ CÀI ĐẶT:-----------\r\n"
                " - Bề rộng mặt luống: 3.0 m\r\n"
                " - Khoảng cách Tim-Tim luống: 3.0 m\r\n"
                " - Hướng hàng(So với hướng Đông - Tây): 0.0°\r\n"
                " - Lùi biên lô (Offset): 1.5 m\r\n"
                " - Hàng đầu cách mép: 2.0 m\r\n"
                " - Khoảng cách Hàng-Hàng: 1.0 m\r\n"
                "\r\n"
                "Thời gian: 2024-05-01 10:15:00\r\n" +
                eq +
                "\r\n"
                "\r\n"
                "STT   | TÊN LÔ                    | DIỆN TÍCH (HA)  | TỔNG SỐ LUỐNG        | TỔNG SỐ HÀNG | "
                "TỔNG CHIỀU DÀI CÁC HÀNG(m)\r\n" +
                std::string(105, '-') +
                "\r\n"
                "1     | Lo 1                      | 1.2346          |                   12 | 30           | "
                "123.46            \r\n"
                "2     | @Lô có tên dài hơn hai mươi lăm ký tự | 0.0100          |                    0 | 0            | "
                "0.00              \r\n" +
                std::string(100, '-') + "\r\n" + eq + "\r\n");
  // The CSV opens with a byte-order mark and drops trailing zeros: 0.0100 of the text is 0.01
  // here, and a length of zero is 0, while settings keep one decimal, as in 3.0.
  EXPECT_EQ(pipeline::batch_csv_text(in),
            "\xEF\xBB\xBF"
            "BÁO CÁO TỔNG HỢP PHÂN LUỐNG\r\n"
            "Dự án,Dự_án\r\n"
            "Thông số phân luống : \r\n"
            " Số hàng trên mỗi luống,3\r\n"
            " Bề rộng mặt luống (m):,3.0\r\n"
            " Khoảng cách Tim-Tim luống (m):,3.0\r\n"
            "Khoảng cách Hàng-Hàng(m):,1.0\r\n"
            "Giống cây trồng dự kiến,...\r\n"
            "Ngày xuất,2024-05-01 10:15:00\r\n"
            "\r\n"
            "STT,TÊN LÔ,DIỆN TÍCH (HA),TỔNG SỐ LUỐNG,TỔNG SỐ HÀNG,TỔNG CHIỀU DÀI CÁC HÀNG(m)\r\n"
            "1,Lo 1,1.2346,12,30,123.46\r\n"
            "2,'@Lô có tên dài hơn hai mươi lăm ký tự,0.01,0,0,0\r\n"
            "\r\n"
            "TỔNG CỘNG,,1.2445,12,30,123.46\r\n");
}

TEST(PlantingBatchReports, LayoutWithoutBedsAndARunWithoutRows) {
  design::RowPlantingForm form;
  // A bed width of 0 is what switches the form to rows without beds.
  form.set("bed_width", "0");
  form.set("angle", "12.5");
  form.set("plant", "-Cà, phê");
  const design::RowPlantingParams p_row = *design::apply_row_planting_form(form);
  // The first record has no bed mode but a bed count of 4: its column shows the words for "no
  // beds", while the 4 handed in with the totals still appears in the CSV's last row.
  const pipeline::PlantingResults results = {
      {"a", parcel("A", 100, false, 4, 0, 0)},
      {"b", parcel("B, \"nhỏ\"", 50, false, 0, 0, 0)},
  };
  const pipeline::PlantingTotals totals{150, 4, 0, 0};
  const pipeline::BatchReportInput in{results, totals, p_row, 1, 2, "-x", "T"};
  const std::string text = pipeline::batch_report_text(in);
  EXPECT_NE(text.find(" - TỔNG SỐ HÀNG: 0\r\n - TỔNG CHIỀU DÀI HÀNG: 0.00 M\r\n"), std::string::npos);
  // The direction follows the heading directly, which proves that the two bed settings printed
  // between them in the layout with beds are left out.
  EXPECT_NE(text.find("---------- THÔNG SỐ CÀI ĐẶT:-----------\r\n - Hướng hàng(So với hướng Đông - Tây): 12.5°\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("1     | A                         | 0.0100          | Không phân luống     | 0            | "
                      "0.00              \r\n"),
            std::string::npos);
  // One search covers the results heading, the bed count, the rows per bed, the bed width and the
  // centre distance, since each of those labels contains this word with its colon.
  EXPECT_EQ(text.find("luống:"), std::string::npos);
  // Guarding comes before quoting: "-Cà, phê" first gets its apostrophe, then quotes because of
  // the comma. Quotes inside a name are doubled.
  EXPECT_EQ(pipeline::batch_csv_text(in),
            "\xEF\xBB\xBF"
            "BÁO CÁO TỔNG HỢP PHÂN LUỐNG\r\n"
            "Dự án,'-x\r\n"
            "\"Rải hàng đều toàn lô, không phân luống\"\r\n"
            "Khoảng cách Hàng-Hàng(m):,1.0\r\n"
            "Giống cây trồng dự kiến,\"'-Cà, phê\"\r\n"
            "Ngày xuất,T\r\n"
            "\r\n"
            "STT,TÊN LÔ,DIỆN TÍCH (HA),TỔNG SỐ LUỐNG,TỔNG SỐ HÀNG,TỔNG CHIỀU DÀI CÁC HÀNG(m)\r\n"
            "1,A,0.01,Không phân luống,0,0\r\n"
            "2,\"B, \"\"nhỏ\"\"\",0.005,Không phân luống,0,0\r\n"
            "\r\n"
            "TỔNG CỘNG,,0.015,4,0,0\r\n");
}

TEST(PlantingParcelReports, AngleAndAreaFollowTheirFormats) {
  design::RowPlantingForm form;
  form.set("angle", "12.5");
  const design::RowPlantingParams p_row = *design::apply_row_planting_form(form);
  // 123.456 m2 is 0.0123456 ha, printed with three decimals as 0.012; the square metres round to
  // 123.46 in both reports.
  ParcelPlanting p = parcel("Lô", 123.456, true, 0, 0, 0);
  const std::string text = pipeline::parcel_report_text(p, p_row);
  EXPECT_NE(text.find(" - Tổng diện tích lô: 123.46 m2 (0.012 ha)\r\n"), std::string::npos);
  EXPECT_NE(text.find(" - Hướng hàng: 12.5° So với hướng Đông- Tây\r\n"), std::string::npos);
  EXPECT_NE(pipeline::parcel_csv_text(p, p_row).find("\r\nTổng diện tích (m2),123.46\r\n"), std::string::npos);
  // A parcel of no area has no share of land in use: the file is refused, not filled with "nan".
  p.area_total = 0;
  // The usable area keeps its 61.728 m2, so the refusal hangs on the total alone.
  EXPECT_THROW(pipeline::parcel_report_text(p, p_row), std::runtime_error);
}

}  // namespace
}  // namespace rc::test
