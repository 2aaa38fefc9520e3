/*
 * Turns the finished parcel layouts into text and CSV reports and puts them on disk. The four text
 * builders only read their arguments and return a whole file as one string, so the content can be
 * produced without touching a folder. The two write functions choose the file names and pass each
 * builder as a callback to one shared writer, which runs it, saves the result and logs success or
 * posts an error. The parcel reports have to be written before the batch ones, because the parcel
 * step is what creates the CSV folder both use.
 */
#include "pipeline/planting_reports.h"

#include <functional>
#include <stdexcept>

#include "base/csv.h"
#include "base/files.h"
#include "base/numtext.h"
#include "base/timefmt.h"
#include "base/unicode.h"

namespace rc::pipeline {

namespace {

using base::format_fixed;
using base::format_real;
using base::pad_right;

const std::string kCsvFolder = "csv";
const char* const kNowFormat = "%Y-%m-%d %H:%M:%S";
const std::string kSep = " | ";

// A text report, one line at a time, each ended by CR LF.
class TextLines {
 public:
  // Called without an argument it adds an empty line, which is how the reports separate their
  // sections.
  void add(std::string_view line = {}) {
    text_ += line;
    text_ += "\r\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A CSV, one row at a time.
class CsvRows {
 public:
  // The byte-order mark goes in once, before the first row, so spreadsheet programs read the
  // Vietnamese text as UTF-8.
  CsvRows() : text_(base::kUtf8Bom) {}
  void add(const std::vector<std::string>& fields = {}) { text_ += base::csv_row(fields); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A total length in a CSV: rounded to 2; a parcel (or run) without rows
// has the whole number 0.
std::string csv_length(double len, int rows) { return rows == 0 ? "0" : base::format_rounded(len, 2); }

// Throws on a zero parcel area, because a floating-point division by zero would quietly print
// "inf" or "nan" instead. The exception surfaces in write_report, so that parcel gets an error
// item in place of its text report, while its CSV, which has no percentage, is still attempted.
// Example: 8500 m2 usable of 10000 m2 gives 85.0.
std::string percent_used(const ParcelPlanting& parcel) {
  if (parcel.area_total == 0) throw std::runtime_error("diện tích lô bằng 0");
  return format_fixed(parcel.area_usable / parcel.area_total * 100, 1);
}

// Where a report goes: the project folder, or its sub-folder "csv", joined
// with the name made fit for files.
std::filesystem::path report_path(const BuildContext& ctx, bool in_csv_folder, const std::string& name) {
  if (!in_csv_folder) return ctx.output_file(name);
  // Only the folder name passes through output_file here, so the file name has to be fitted and
  // converted from UTF-8 before it is appended.
  return ctx.output_file(kCsvFolder) / base::path_from_utf8(base::fit_file_name(name));
}

// Writes one report file; its success or failure goes to the log.
void write_report(BuildContext& ctx, const std::filesystem::path& path, const std::string& done_text,
                  const std::string& error_text, const std::function<std::string()>& make) {
  try {
    // make() is evaluated as an argument, so a builder that throws does so before the write begins
    // and no partial report reaches the disk.
    base::write_file_atomic(path, make());
    ctx.log(done_text + base::path_to_utf8(path.filename()));
  } catch (const std::exception& e) {
    ctx.post("error", error_text + e.what());
  }
}

}  // namespace

std::string parcel_report_text(const ParcelPlanting& parcel, const design::RowPlantingParams& p_row) {
  const bool beds = p_row.has_beds();
  TextLines t;
  t.add("BÁO CÁO CHI TIẾT PHÂN LUỐNG & HÀNG TRỒNG");
  t.add("Tên lô/dự án: " + parcel.name);
  t.add("Giống cây trồng: " + p_row.plant);
  t.add(std::string("Trạng thái: ") + (beds ? "Có chia luống" : "Không chia luống"));
  t.add(std::string(50, '-'));
  t.add();
  t.add("1. THÔNG SỐ DIỆN TÍCH:");
  // One hectare is 10000 m2: an area of 12345.678 prints as 12345.68 m2 and 1.235 ha.
  t.add(" - Tổng diện tích lô: " + format_fixed(parcel.area_total, 2) + " m2 (" +
        format_fixed(parcel.area_total / 10000, 3) + " ha)");
  t.add(" - Diện tích canh tác (sau offset): " + format_fixed(parcel.area_usable, 2) + " m2");
  t.add(" - Tỷ lệ sử dụng đất: " + percent_used(parcel) + "%");
  t.add();
  t.add("2. THÔNG SỐ CÀI ĐẶT:");
  t.add(" - Hướng hàng: " + format_real(p_row.angle) + "° So với hướng Đông- Tây");
  t.add(" - Lùi biên lô (Offset): " + format_real(p_row.offset_border) + " m");
  t.add(" - Hàng đầu cách mép: " + format_real(p_row.first_row_dist) + " m");
  if (beds) {
    t.add(" - Bề rộng mặt luống: " + format_real(p_row.bed_width) + " m");
    t.add(" - Khoảng cách Tim-Tim luống: " + format_real(p_row.center_dist) + " m");
  }
  t.add(" - Khoảng cách Hàng-Hàng: " + format_real(p_row.row_spacing) + " m");
  t.add();
  t.add("3. KẾT QUẢ TỔNG HỢP:");
  if (beds) {
    t.add(" - Tổng số luống: " + std::to_string(parcel.bed_count) + " luống ");
    t.add(" - Số hàng trên mỗi luống: " + std::to_string(parcel.rows_per_bed) + " hàng/luống");
  }
  t.add(" - TỔNG SỐ HÀNG : " + std::to_string(parcel.total_rows) + " hàng");
  t.add(" - TỔNG CHIỀU DÀI CÁC HÀNG: " + format_fixed(parcel.total_len, 2) + " m");
  t.add();
  t.add("4. DANH SÁCH CHI TIẾT:");
  // The widths 8 and 15 are repeated in the row loop below; change them together or the columns
  // drift apart.
  t.add(pad_right("STT", 8) + kSep + pad_right("MÃ HÀNG", 15) + kSep + pad_right("CHIỀU DÀI (m)", 15));
  t.add(std::string(45, '-'));
  int k = 1;
  for (const design::PlantingRow& row : parcel.geoms) {
    // The running number counts row pieces from 1, so a row that the parcel's shape cuts into
    // several pieces takes several lines. The last column needs no padding.
    t.add(pad_right(std::to_string(k++), 8) + kSep + pad_right(row.label, 15) + kSep +
          format_fixed(design::row_length(row), 2));
  }
  return t.text();
}

std::string parcel_csv_text(const ParcelPlanting& parcel, const design::RowPlantingParams& p_row) {
  CsvRows c;
  // The parcel name and, further down, the plant come from outside the program and pass through
  // csv_user_text; fixed headings, numbers and generated row labels are added directly.
  c.add({"THÔNG TIN LÔ", base::csv_user_text(parcel.name)});
  c.add();
  c.add({"Tổng diện tích (m2)", base::format_rounded(parcel.area_total, 2)});
  c.add({"Diện tích canh tác (m2)", base::format_rounded(parcel.area_usable, 2)});
  c.add();
  if (p_row.has_beds()) {
    c.add({"Thông số phân luống : "});
    c.add({" Số luống", std::to_string(parcel.bed_count)});
    c.add({" Số hàng trên mỗi luống", std::to_string(parcel.rows_per_bed)});
    c.add({" Bề rộng mặt luống (m):", format_real(p_row.bed_width)});
    c.add({" Khoảng cách Tim-Tim luống (m):", format_real(p_row.center_dist)});
  } else {
    c.add({"Rải hàng đều toàn lô, không phân luống"});
  }
  // The piece count, not the length, decides whether the plain "0" is written.
  c.add({"Tổng chiều dài hàng (m)", csv_length(parcel.total_len, parcel.total_rows)});
  c.add({" Khoảng cách Hàng-Hàng(m):", format_real(p_row.row_spacing)});
  c.add();
  c.add({"Giống cây trồng dự kiến", base::csv_user_text(p_row.plant)});
  c.add();
  c.add({"STT", "MÃ HÀNG", "CHIỀU DÀI (m)"});
  int k = 1;
  for (const design::PlantingRow& row : parcel.geoms) {
    c.add({std::to_string(k++), row.label, base::format_rounded(design::row_length(row), 2)});
  }
  return c.text();
}

// The sums come from in.totals and are not recomputed from in.results, so the caller must have
// accumulated them over the same parcels.
std::string batch_report_text(const BatchReportInput& in) {
  const design::RowPlantingParams& p = in.p_row;
  const bool beds = p.has_beds();
  const std::string equals(100, '=');
  TextLines t;
  t.add("BÁO CÁO TỔNG HỢP PHÂN LUỐNG HÀNG LOẠT");
  t.add(" - DỰ ÁN: " + in.namemask);
  // This is the number of selected features, which can exceed the lines in the table: a parcel
  // whose layout was too large is left out without a record.
  t.add(" - Số lượng tiểu khu : " + std::to_string(in.selected_count));
  t.add(" - Loại cây trồng: " + p.plant);
  t.add(" - TỔNG DIỆN TÍCH CÁC TIỂU KHU: " + format_fixed(in.totals.area / 10000, 4) + " HA");
  if (beds) {
    t.add(" Kết quả phân luống: ");
    t.add(" - Tổng số luống: " + std::to_string(in.totals.beds) + " ");
    t.add(" - Số hàng trên mỗi luống: " + std::to_string(in.rows_per_bed) + " hàng/luống");
  }
  t.add(" - TỔNG SỐ HÀNG: " + std::to_string(in.totals.rows));
  t.add(" - TỔNG CHIỀU DÀI HÀNG: " + format_fixed(in.totals.len, 2) + " M");
  t.add(equals);
  t.add();
  t.add("---------- THÔNG SỐ CÀI ĐẶT:-----------");
  if (beds) {
    t.add(" - Bề rộng mặt luống: " + format_real(p.bed_width) + " m");
    t.add(" - Khoảng cách Tim-Tim luống: " + format_real(p.center_dist) + " m");
  }
  t.add(" - Hướng hàng(So với hướng Đông - Tây): " + format_real(p.angle) + "°");
  t.add(" - Lùi biên lô (Offset): " + format_real(p.offset_border) + " m");
  t.add(" - Hàng đầu cách mép: " + format_real(p.first_row_dist) + " m");
  t.add(" - Khoảng cách Hàng-Hàng: " + format_real(p.row_spacing) + " m");
  t.add();
  t.add("Thời gian: " + in.now);
  t.add(equals);
  t.add();
  t.add(pad_right("STT", 5) + kSep + pad_right("TÊN LÔ", 25) + kSep + pad_right("DIỆN TÍCH (HA)", 15) + kSep +
        pad_right("TỔNG SỐ LUỐNG", 20) + kSep + pad_right("TỔNG SỐ HÀNG", 12) + kSep +
        pad_right("TỔNG CHIỀU DÀI CÁC HÀNG(m)", 18));
  t.add(std::string(105, '-'));
  int k = 1;
  for (const PlantingEntry& e : in.results) {
    const ParcelPlanting& r = e.parcel;
    // A bed count stands right-aligned, the text of a run without beds left-aligned.
    const std::string beds_cell =
        r.is_bed_mode ? base::pad_left(r.bed_count_text(), 20) : pad_right(r.bed_count_text(), 20);
    // The table shows the parcel's name rather than its unique key, so parcels named alike are
    // told apart by the running number.
    t.add(pad_right(std::to_string(k++), 5) + kSep + pad_right(r.name, 25) + kSep +
          pad_right(format_fixed(r.area_total / 10000, 4), 15) + kSep + beds_cell + kSep +
          pad_right(std::to_string(r.total_rows), 12) + kSep + pad_right(format_fixed(r.total_len, 2), 18));
  }
  t.add(std::string(100, '-'));
  t.add(equals);
  return t.text();
}

std::string batch_csv_text(const BatchReportInput& in) {
  const design::RowPlantingParams& p = in.p_row;
  CsvRows c;
  c.add({"BÁO CÁO TỔNG HỢP PHÂN LUỐNG"});
  c.add({"Dự án", base::csv_user_text(in.namemask)});
  if (p.has_beds()) {
    c.add({"Thông số phân luống : "});
    c.add({" Số hàng trên mỗi luống", std::to_string(in.rows_per_bed)});
    c.add({" Bề rộng mặt luống (m):", format_real(p.bed_width)});
    c.add({" Khoảng cách Tim-Tim luống (m):", format_real(p.center_dist)});
  } else {
    c.add({"Rải hàng đều toàn lô, không phân luống"});
  }
  c.add({"Khoảng cách Hàng-Hàng(m):", format_real(p.row_spacing)});
  c.add({"Giống cây trồng dự kiến", base::csv_user_text(p.plant)});
  c.add({"Ngày xuất", in.now});
  c.add();
  // These six columns fix the field order for the parcel rows and the closing total row.
  c.add({"STT", "TÊN LÔ", "DIỆN TÍCH (HA)", "TỔNG SỐ LUỐNG", "TỔNG SỐ HÀNG", "TỔNG CHIỀU DÀI CÁC HÀNG(m)"});
  int k = 1;
  for (const PlantingEntry& e : in.results) {
    const ParcelPlanting& r = e.parcel;
    c.add({std::to_string(k++), base::csv_user_text(r.name), base::format_rounded(r.area_total / 10000, 4),
           r.bed_count_text(), std::to_string(r.total_rows), csv_length(r.total_len, r.total_rows)});
  }
  c.add();
  // The empty second field stands under the name column and keeps the sums under their headings.
  // Without beds, the bed total is still a number, the count of numbered rows, while the parcel
  // rows show the no-beds text.
  c.add({"TỔNG CỘNG", "", base::format_rounded(in.totals.area / 10000, 4), std::to_string(in.totals.beds),
         std::to_string(in.totals.rows), csv_length(in.totals.len, in.totals.rows)});
  return c.text();
}

void write_parcel_planting_reports(BuildContext& ctx, const PlantingEntry& entry,
                                   const design::RowPlantingParams& p_row) {
  // The key is unique within the run, so parcels of the same name get separate files. The lambda
  // may capture by reference because write_report calls it before returning.
  write_report(ctx, report_path(ctx, false, "BAO_CAO_PHAN_LUONG_" + entry.key + ".txt"), "Đã xuất báo cáo: ",
               "Lỗi xuất file TXT: ", [&] { return parcel_report_text(entry.parcel, p_row); });
  // The folder must exist before the CSV is written. This call stands outside write_report, so an
  // exception here leaves the function with the text report already handled and the CSV not
  // attempted.
  base::create_folders(ctx.output_file(kCsvFolder));
  write_report(ctx, report_path(ctx, true, "CHI_TIET_" + entry.key + ".csv"), "Đã xuất CSV chi tiết: ",
               "Lỗi xuất file CSV chi tiết: ", [&] { return parcel_csv_text(entry.parcel, p_row); });
}

void write_batch_planting_reports(BuildContext& ctx, const PlantingTotals& totals,
                                  const design::RowPlantingParams& p_row, int rows_per_bed) {
  // The fields are filled by position and must follow the order in BatchReportInput. The first
  // three are references, so in must not outlive the results, totals and parameters it points to.
  BatchReportInput in{ctx.batch_results, totals,         p_row, rows_per_bed, ctx.target_indices.size(),
                      ctx.p.namemask,    std::string()};
  in.now = base::local_time_text(kNowFormat);
  write_report(ctx, report_path(ctx, false, "BAO_CAO_TONG_HOP_PHAN_LUONG_" + ctx.p.namemask + "_" + ctx.p.timemask + ".txt"),
               "Đã xuất báo cáo tổng hợp hàng loạt: ", "Lỗi xuất báo cáo tổng hợp: ",
               [&] { return batch_report_text(in); });
  // The time is taken again so that the CSV carries its own moment of writing; the lambda reads in
  // by reference and sees the new value.
  in.now = base::local_time_text(kNowFormat);
  // Unlike the text report, this name has no timemask, so runs with the same namemask use the same
  // CSV name. The folder is not created here: the caller gets this far only after parcel reports
  // were written.
  write_report(ctx, report_path(ctx, true, "TONG_HOP_PHAN_LUONG_" + ctx.p.namemask + ".csv"), "Đã xuất CSV tổng hợp: ",
               "Lỗi xuất CSV tổng hợp: ", [&] { return batch_csv_text(in); });
}

}  // namespace rc::pipeline
