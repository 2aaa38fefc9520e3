#include "pipeline/planting.h"

#include "base/numtext.h"
#include "pipeline/names.h"
#include "pipeline/planting_reports.h"
#include "vectortext/vector_text.h"

namespace rc::pipeline {

namespace {

const std::string kPreparing = "Chuẩn bị dữ liệu để phân luống cho ";
const std::string kCancelled = "Hủy bỏ: Chưa nhập thông số phân luống.";
const std::string kStarting = "Bắt đầu phân luống cho các đối tượng được chọn";
const std::string kParcelStart = "--- Bắt đầu phân luống cho: ";
const std::string kRowsLayer = "2D_PLANT_ROWS_";
const std::string kLabelLayer = "2D-Plant-Bed-Label-";
constexpr int kRowsColor = 3;
constexpr int kLabelColor = 2;
constexpr double kLabelOffset = 0.1;

// The spacing that makes the sweep: the row spacing without beds, the bed
// centre distance with beds (and the row spacing when a bed holds several).
std::string sweep_spacing(const design::RowPlantingParams& p, const design::SweepLayout& sweep) {
  if (!sweep.beds) return "khoảng cách hàng " + base::format_real(p.row_spacing) + " m";
  std::string text = "khoảng cách tim luống " + base::format_real(p.center_dist) + " m";
  if (sweep.rows_per_bed > 1) {
    text += " và hàng cách hàng " + base::format_real(p.row_spacing) + " m (" +
            base::format_fixed(sweep.rows_per_bed, 0) + " hàng mỗi luống)";
  }
  return text;
}

// Names what the parcel's layout would pass: its row pieces and labels, or,
// when only its sweep lines are too many (a sweep that reaches no row has no
// piece and no label to name), those.
std::string parcel_too_large(const std::string& name, const std::string& spacing, const design::LayoutEstimate& e) {
  const std::string need =
      e.work() <= design::kMaxParcelWork
          ? base::format_fixed(e.lines, 0) + " đường quét (tối đa " + base::format_fixed(design::kMaxSweepLines, 0) +
                " đường quét cho một lô)"
          : base::format_fixed(e.pieces, 0) + " đoạn hàng và " + base::format_fixed(e.labels, 0) + " nhãn (tối đa " +
                base::format_fixed(design::kMaxParcelWork, 0) + " đoạn hàng cho một lô, mỗi nhãn tính " +
                base::format_real(design::kLabelWork) + " đoạn)";
  return "Lỗi phân luống cho " + name + ": " + spacing + " quá nhỏ so với lô, cần khoảng " + need + ". Bỏ qua lô này.";
}

struct PlantingRun {
  design::RowPlantingParams p_row;
  design::SweepLayout sweep;
  PlantingTotals totals;
};

design::RowPlantingParams ask_planting_parameters(BuildContext& ctx) {
  auto p = ctx.ui.ask_row_planting_params();
  if (!p) throw BuildStop{"done", kCancelled};
  return *p;
}

// The parcel becomes the build's current feature; its key names its layers.
void make_current(BuildContext& ctx, const geo::KmlFeature& f) {
  ctx.name_b = f.name;
  ctx.geom_b = f.geometry;
  ctx.clearn_selected_name = sanitise_feature_name(f.name);
}

geo::Geom parcel_in_local_frame(const BuildContext& ctx, const geo::KmlFeature& f) {
  std::vector<geo::XY> vertices;
  vertices.reserve(f.geometry.coords.size());
  for (const geo::XY& v : f.geometry.coords) vertices.push_back(ctx.tr(v.x, v.y));
  return design::parcel_polygon(ctx.geos, vertices);
}

// A position's label along its first piece; a label that cannot be drawn is
// left out and the layout goes on.
void draw_position_label(BuildContext& ctx, const design::PlantingRow& first_piece, const std::string& text,
                         double char_h, const std::string& layer) {
  try {
    const geo::Geom path = ctx.geos.line_string(first_piece.coords);
    vectortext::draw_text_on_path(ctx.font, ctx.geos, text, path, first_piece.coords.front(), 0.0, char_h,
                                  kLabelOffset, ctx.doc.modelspace(), ctx.doc, layer);
  } catch (const std::exception&) {
  }
}

// Each numbered position's pieces, then its label, in sweep order.
void draw_parcel_rows(BuildContext& ctx, const design::ParcelLayout& layout, const std::string& key,
                      double char_h) {
  const std::string rows_layer = kRowsLayer + key;
  const std::string label_layer = kLabelLayer + key;
  ctx.doc.ensure_layer(rows_layer, kRowsColor);
  ctx.doc.ensure_layer(label_layer, kLabelColor);
  const cad::Attribs on_rows_layer{rows_layer, {}};
  for (size_t k = 0; k < layout.positions.size(); ++k) {
    const design::NumberedPosition& pos = layout.positions[k];
    const size_t end = k + 1 < layout.positions.size() ? layout.positions[k + 1].first_row : layout.rows.size();
    for (size_t i = pos.first_row; i < end; ++i) {
      ctx.doc.modelspace().add_lwpolyline(cad::to_vec2(layout.rows[i].coords), on_rows_layer);
    }
    draw_position_label(ctx, layout.rows[pos.first_row], pos.label, char_h, label_layer);
  }
}

// The key of a new record: the parcel's own, or the first of key_2, key_3,
// ... that no earlier parcel holds, so a parcel of the same name never
// replaces another's record and files.
std::string unique_key(const PlantingResults& results, const std::string& key) {
  auto taken = [&](const std::string& k) {
    for (const PlantingEntry& e : results) {
      if (e.key == k) return true;
    }
    return false;
  };
  if (!taken(key)) return key;
  for (int i = 2;; ++i) {
    const std::string candidate = key + "_" + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
}

ParcelPlanting parcel_record(const BuildContext& ctx, const geo::KmlFeature& f, const PlantingRun& run,
                             design::ParcelLayout&& layout) {
  ParcelPlanting rec;
  rec.name = f.name;
  rec.center_gps = ctx.to_geo(layout.centroid.x, layout.centroid.y);
  rec.area_total = layout.area_total;
  rec.area_usable = layout.area_usable;
  rec.is_bed_mode = run.sweep.beds;
  rec.bed_count = layout.bed_count();
  rec.rows_per_bed = static_cast<int>(run.sweep.offsets.size());
  rec.total_rows = static_cast<int>(layout.rows.size());
  rec.total_len = layout.total_len;
  rec.geoms = std::move(layout.rows);
  return rec;
}

void add_to_totals(PlantingTotals& t, const ParcelPlanting& rec) {
  t.area += rec.area_total;
  t.beds += rec.bed_count;
  t.rows += rec.total_rows;
  t.len += rec.total_len;
}

void plant_parcel(BuildContext& ctx, PlantingRun& run, const geo::KmlFeature& f) {
  make_current(ctx, f);
  const std::string key = ctx.clearn_selected_name;
  ctx.log(kParcelStart + f.name + " ---");

  const geo::Geom parcel = parcel_in_local_frame(ctx, f);
  design::ParcelLayout layout;
  try {
    layout = design::layout_parcel_rows(ctx.geos, parcel, run.p_row, run.sweep);
  } catch (const design::SweepTooLarge& e) {
    ctx.leave_out(parcel_too_large(f.name, sweep_spacing(run.p_row, run.sweep), e.estimate));
    return;
  }
  ctx.feature_built();
  draw_parcel_rows(ctx, layout, key, design::bed_label_height(run.p_row.row_spacing));

  const std::string record_key = unique_key(ctx.batch_results, key);
  ctx.batch_results.push_back({record_key, parcel_record(ctx, f, run, std::move(layout))});
  const PlantingEntry& entry = ctx.batch_results.back();
  add_to_totals(run.totals, entry.parcel);
  write_parcel_planting_reports(ctx, entry, run.p_row);
}

}  // namespace

void run_planting_mode(BuildContext& ctx) {
  ctx.log(kPreparing + ctx.p.selected_name);
  PlantingRun run;
  run.p_row = ask_planting_parameters(ctx);
  ctx.p_row = run.p_row;
  run.sweep = design::sweep_layout(run.p_row);
  ctx.log(kStarting);
  ctx.batch_results.clear();

  for (const geo::KmlFeature* f : ctx.active_features) plant_parcel(ctx, run, *f);

  if (ctx.batch_results.size() > 1) {
    write_batch_planting_reports(ctx, run.totals, run.p_row, static_cast<int>(run.sweep.offsets.size()));
  }
}

}  // namespace rc::pipeline
