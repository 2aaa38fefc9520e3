// The planting reports: per parcel a text report (project folder) and a
// detail CSV (its sub-folder "csv"); for a run of several parcels a batch
// text report and a batch CSV. Text reports are UTF-8 with CR LF line ends,
// CSVs UTF-8 with a byte-order mark and CR LF; each file is written whole to
// a temporary file and renamed, and a failure is reported as an "error"
// item while the run goes on.
#pragma once

#include <string>

#include "design/planting_params.h"
#include "pipeline/build_context.h"
#include "pipeline/planting_results.h"

namespace rc::pipeline {

// The run totals over every parcel laid out.
struct PlantingTotals {
  double area = 0;  // parcel areas, m2
  int beds = 0;     // bed counters (numbered rows without beds)
  int rows = 0;     // row pieces
  double len = 0;   // row lengths, m
};

// Writes "BAO_CAO_PHAN_LUONG_{key}.txt", makes the folder "csv" (a failure
// there is not caught) and writes "csv/CHI_TIET_{key}.csv".
void write_parcel_planting_reports(BuildContext& ctx, const PlantingEntry& entry,
                                   const design::RowPlantingParams& p_row);

// Writes "BAO_CAO_TONG_HOP_PHAN_LUONG_{namemask}_{timemask}.txt" and
// "csv/TONG_HOP_PHAN_LUONG_{namemask}.csv" over ctx.batch_results.
void write_batch_planting_reports(BuildContext& ctx, const PlantingTotals& totals,
                                  const design::RowPlantingParams& p_row, int rows_per_bed);

// The files' bytes; now is the time of writing, "%Y-%m-%d %H:%M:%S".
std::string parcel_report_text(const ParcelPlanting& parcel, const design::RowPlantingParams& p_row);
std::string parcel_csv_text(const ParcelPlanting& parcel, const design::RowPlantingParams& p_row);

struct BatchReportInput {
  const PlantingResults& results;
  const PlantingTotals& totals;
  const design::RowPlantingParams& p_row;
  int rows_per_bed = 1;
  size_t selected_count = 0;  // features selected in step 2
  std::string namemask;
  std::string now;
};
std::string batch_report_text(const BatchReportInput& in);
std::string batch_csv_text(const BatchReportInput& in);

}  // namespace rc::pipeline
