#include "pipeline/plan2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/csv.h"
#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "base/unicode.h"
#include "pipeline/names.h"
#include "vectortext/vector_text.h"

namespace rc::pipeline {

namespace {

using cad::Attribs;
using cad::Vec2;
using cad::Vec3;

double path_length(const std::vector<geo::XY>& pts) {
  double total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return total;
}

std::vector<geo::XY> closed_ring(const std::vector<geo::XY>& pts) {
  std::vector<geo::XY> ring = pts;
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  return ring;
}

std::string error_text(const std::exception& e) { return e.what(); }

std::string returns_without_area(const std::string& name) {
  return "Cảnh báo: " + name +
         " quay về điểm đầu nhưng không bao diện tích nào (đi ra rồi quay lại trên cùng một đường), nên được tính là "
         "đường, không phải lô.";
}

// Whether a ring through these vertices encloses any area: at least three
// distinct corners (the ring closed holds four points or more), and an area
// left once a crossing ring is repaired.
bool encloses_area(const BuildContext& ctx, const std::vector<geo::XY>& pts) {
  const std::vector<geo::XY> ring = closed_ring(pts);
  if (ring.size() < 4) return false;
  return ctx.geos.polygon(ring).enclosed_area().area() > 0;
}

// The parcel the plan measures, in the local frame. A ring that crosses
// itself would count its lobes against each other (a bow tie gives 0), so
// the plan takes the polygons it encloses, with a warning.
geo::Geom parcel_polygon(BuildContext& ctx, const std::vector<geo::XY>& ring, const std::string& name) {
  geo::Geom poly = ctx.geos.polygon_closed(ring);
  if (poly.is_valid()) return poly;
  ctx.log("Cảnh báo: ranh giới " + name + " tự cắt, diện tích tính theo vùng đã sửa.");
  return poly.enclosed_area();
}

// Where the parcel's tag stands: the centroid of the drawn polygon, taken in
// degrees and converted. Of a ring that crosses itself, the centroid of the
// polygons the plan measures: the raw ring's lobes cancel out, and its
// centroid lies far off the parcel (off the globe, even).
geo::XY tag_centre(BuildContext& ctx, const geo::Geometry& g, const geo::Geom& parcel) {
  const geo::Geom drawn = ctx.geos.polygon_closed(g.coords);
  if (!drawn.is_valid() && !parcel.is_empty()) return parcel.centroid();
  const geo::XY c = drawn.centroid();
  return ctx.tr(c.x, c.y);
}

// The marker of a point feature: an open circle, a cross and the name.
void draw_point_marker(BuildContext& ctx, cad::EntitySpace& feat_block, const std::string& clean_n,
                       const geo::XY& pos) {
  const std::string lay_point = ctx.safe_v_name + "_DIEM_MARKER";
  ctx.doc2.ensure_layer(lay_point, 1);
  const double m_size = 2;
  const double cross_size = 0.6 * m_size;
  cad::EntitySpace& p_blk = ctx.doc2.new_block(unique_block_name(ctx.doc2, "MARKER_" + clean_n));
  const Attribs red{"0", 1};
  p_blk.add_arc({0, 0, 0}, m_size, 10, 350, red);
  p_blk.add_line({-cross_size, 0, 0}, {cross_size, 0, 0}, red);
  p_blk.add_line({0, -cross_size, 0}, {0, cross_size, 0}, red);
  vectortext::draw_vector_text(ctx.font, clean_n, {1.2 * m_size, 4.5 * m_size, 0}, 0.8 * m_size, p_blk, lay_point);
  feat_block.add_insert(p_blk.name(), {pos.x, pos.y, 0}, Attribs{lay_point, {}});
}

// The name and area tag of a parcel: a block of three sub-blocks (arc and
// divider, name, area) inserted at the parcel's centre.
void draw_parcel_tag(BuildContext& ctx, cad::EntitySpace& feat_block, const std::string& name,
                     const std::string& clean_n, const std::string& lay_ten, double area_m2,
                     const geo::XY& centre) {
  const double area_ha = area_m2 / 10000.0;
  const double radius = std::max(3.5, std::sqrt(area_m2) / 10.0) * 1.2;
  const double t_h = 0.35 * radius;

  // The prefix stands in the tag's name as typed, but with the characters
  // that DXF forbids in block names made safe, so a prefix such as "V1/2"
  // cannot cost the plan its tags.
  const std::string block_name = unique_block_name(ctx.doc2, "TAG_" + clean_n + "_" + dxf_safe(ctx.v_name));
  cad::EntitySpace& main_block = ctx.doc2.new_block(block_name);

  cad::EntitySpace& geom_sub = ctx.doc2.new_block(block_name + "_GEOM");
  const Attribs yellow{"0", 2};
  geom_sub.add_arc({0, 0, 0}, radius, 5, 355, yellow);
  geom_sub.add_line({-0.7 * radius, 0, 0}, {0.7 * radius, 0, 0}, yellow);

  cad::EntitySpace& name_sub = ctx.doc2.new_block(block_name + "_NAME");
  const double name_len = static_cast<double>(base::code_point_count(name));
  vectortext::draw_vector_text(ctx.font, clean_n, {-0.3 * name_len * t_h, 0.3 * t_h, 0}, t_h, name_sub, lay_ten);

  const std::string area_str =
      area_m2 >= 10000 ? base::format_fixed(area_ha, 2) + " HA" : base::format_fixed(area_m2, 1) + " M2";
  cad::EntitySpace& area_sub = ctx.doc2.new_block(block_name + "_AREA");
  const double area_len = static_cast<double>(base::code_point_count(area_str));
  vectortext::draw_vector_text(ctx.font, area_str, {-0.3 * area_len * t_h, -1.3 * t_h, 0}, 0.8 * t_h, area_sub,
                               lay_ten);

  const Attribs no_layer{};
  main_block.add_insert(geom_sub.name(), {0, 0, 0}, no_layer);
  main_block.add_insert(name_sub.name(), {0, 0, 0}, no_layer);
  main_block.add_insert(area_sub.name(), {0, 0, 0}, no_layer);
  feat_block.add_insert(main_block.name(), {centre.x, centre.y, 0.1}, Attribs{lay_ten, {}});
}

void draw_compass(BuildContext& ctx) {
  ctx.log("Đang vẽ biểu tượng hướng tại gốc tọa độ...");
  const std::string layer = "2D_COMPASS_BASE";
  ctx.doc2.ensure_layer(layer, 7);
  cad::EntitySpace& blk = ctx.doc2.new_block("COMPASS_BASE_" + ctx.p.timemask);

  if (ctx.parcel_data_met.empty()) throw std::runtime_error("không có đối tượng nào để đặt biểu tượng hướng");
  double tx = std::numeric_limits<double>::infinity();
  double ty = std::numeric_limits<double>::infinity();
  for (const auto& f : ctx.parcel_data_met) {
    for (const auto& v : f.geometry.coords) {
      tx = std::min(tx, v.x);
      ty = std::min(ty, v.y);
    }
  }

  const Attribs on_layer{layer, {}};
  blk.add_circle({0, 0, 0}, 10, on_layer);
  blk.add_line({0, -10, 0}, {0, 10, 0}, on_layer);
  blk.add_line({-10, 0, 0}, {10, 0, 0}, on_layer);
  vectortext::draw_vector_text(ctx.font, "N", {-2.0, 12, 0}, 4.0, blk, layer);
  vectortext::draw_vector_text(ctx.font, "S", {-2.0, -16.0, 0}, 4.0, blk, layer);
  vectortext::draw_vector_text(ctx.font, "E", {12, -2.0, 0}, 4.0, blk, layer);
  vectortext::draw_vector_text(ctx.font, "W", {-16.0, -2.0, 0}, 4.0, blk, layer);
  ctx.doc2.modelspace().add_insert(blk.name(), {tx, ty, 0}, on_layer);
}

void draw_feature(BuildContext& ctx, const geo::KmlFeature& f, const std::string& lay_ten, int& stt_counter) {
  const std::string& n = f.name;
  const geo::Geometry& g = f.geometry;
  const std::string clean_n = plan_clean_name(n);
  const std::string lay_ranh = ctx.safe_v_name + "_" + clean_n + "_RANH";
  ctx.doc2.ensure_layer(lay_ranh, 7, "DASHED", 35);
  ctx.doc2.ensure_layer(lay_ten, 2);

  std::vector<geo::XY> pts_2d;
  pts_2d.reserve(g.coords.size());
  for (const auto& c : g.coords) pts_2d.push_back(ctx.tr(c.x, c.y));

  cad::EntitySpace& feat_block =
      ctx.doc2.new_block(unique_block_name(ctx.doc2, "FEATURE_" + clean_n + "_" + ctx.safe_v_name));
  feat_block.add_lwpolyline(cad::to_vec2(pts_2d), Attribs{lay_ranh, {}}, g.kind == geo::GeomKind::Polygon);
  ctx.log("Vẽ xong ranh (đã bọc block) cho: " + n);

  if (g.kind == geo::GeomKind::Point) {
    try {
      const geo::XY pos = ctx.tr(g.coords.at(0).x, g.coords.at(0).y);
      ctx.parcel_data_met.push_back({n, geo::Geometry{geo::GeomKind::Point, {pos}}});
      draw_point_marker(ctx, feat_block, clean_n, pos);
      ctx.log("Đã chèn điểm " + n + " vào block tổng");
    } catch (const std::exception& e) {
      ctx.post("error", "Lỗi vẽ điểm " + n + ": " + error_text(e));
    }
  }

  // A line whose ends nearly meet is taken as a parcel that was drawn open,
  // unless it encloses no area: one that runs out and back to its start
  // stays a line.
  bool is_failed_polygon = false;
  bool temp_is_polygon = g.kind == geo::GeomKind::Polygon;
  if (g.kind == geo::GeomKind::LineString && g.coords.size() >= 3) {
    const double d_start_end = std::hypot(pts_2d.back().x - pts_2d.front().x, pts_2d.back().y - pts_2d.front().y);
    const double total_length_m = path_length(pts_2d);
    if (d_start_end < 2.0 && total_length_m > 5.0 && !encloses_area(ctx, pts_2d)) {
      ctx.log(returns_without_area(n));
    } else if (d_start_end < 2.0 && total_length_m > 5.0) {
      try {
        geo::Geom poly = ctx.geos.polygon_closed(g.coords);
        temp_is_polygon = true;
        if (poly.is_valid()) is_failed_polygon = true;
      } catch (const std::exception&) {
        // The vertices cannot make a ring: the line stays a line.
      }
    }
  }

  const geo::Geom parcel = temp_is_polygon ? parcel_polygon(ctx, pts_2d, n) : geo::Geom();
  const double area_m2 = temp_is_polygon ? parcel.area() : 0.0;

  if (temp_is_polygon) {
    try {
      draw_parcel_tag(ctx, feat_block, n, clean_n, lay_ten, area_m2, tag_centre(ctx, g, parcel));
      ctx.log("Đã lồng TAG tên lô vào block tổng cho " + n);
    } catch (const std::exception& e) {
      ctx.post("error", "Lỗi tạo Group cho " + n + ": " + error_text(e));
    }
  }

  ctx.doc2.modelspace().add_insert(feat_block.name(), {0, 0, 0}, Attribs{});

  std::string display_val;
  std::string ghi_chu;
  if (temp_is_polygon) {
    ctx.parcel_data_met.push_back({n, geo::Geometry{geo::GeomKind::Polygon, closed_ring(pts_2d)}});
    const double area_ha = area_m2 / 10000.0;
    display_val = area_ha >= 1 ? base::format_fixed(area_ha, 2) + " ha" : base::format_fixed(area_m2, 2) + " m2";
    ghi_chu = f.description;
    if (is_failed_polygon) ghi_chu = "[Sửa lỗi hở] " + ghi_chu;
  } else if (g.kind == geo::GeomKind::LineString) {
    ctx.parcel_data_met.push_back({n, geo::Geometry{geo::GeomKind::LineString, pts_2d}});
    display_val = base::format_fixed(path_length(pts_2d), 1) + " m";
    ghi_chu = f.description;
  }
  if (!display_val.empty()) {
    const std::string stt = std::to_string(stt_counter);
    ctx.ui.append_table_row({stt, "", n, display_val, ghi_chu});
    ctx.areareport_data.push_back({stt_counter, "", n, display_val, ghi_chu});
    ++stt_counter;
  }
}

// A row of the area list in the CSV: the name and the note are the user's
// own texts, guarded against being run as spreadsheet formulas.
std::string area_csv_row(int stt, const AreaRow& r) {
  return base::csv_row({std::to_string(stt), base::csv_user_text(r.ma), base::csv_user_text(r.ten), r.thongso,
                        base::csv_user_text(r.note)});
}

}  // namespace

void draw_2d_plan(BuildContext& ctx) {
  ctx.log("Đang vẽ sơ đồ 2D dựa trên các hình đã vẽ trong kml: (Phun tên lô/ diện tích + vẽ vòng tròn Kỹ thuật)...");
  ctx.areareport_data.clear();
  ctx.ui.clear_table();
  int stt_counter = 1;

  const auto answer =
      ctx.ui.ask_text("Phiên bản", "Chọn hoặc nhập tiền tố dự án:", {ctx.p.namemask, "V1", "V2", "V69", "Final"});
  if (!answer) {
    ctx.v_name = "Vx";
    ctx.log("Người dùng không nhập tiền tố, sử dụng tiền tố mặc định: Vx");
  } else {
    ctx.v_name = *answer;
    ctx.log("Tiền tố phiên bản: " + ctx.v_name);
  }
  ctx.safe_v_name = safe_prefix(ctx.v_name);
  const std::string lay_ten = "2D-" + ctx.safe_v_name + "_BANGTEN";
  ctx.parcel_data_met.clear();

  for (const auto& f : ctx.p.features) {
    if (ctx.in_frame(f)) draw_feature(ctx, f, lay_ten, stt_counter);
  }

  try {
    draw_compass(ctx);
  } catch (const std::exception& e) {
    ctx.post("error", "Lỗi vẽ biểu tượng hướng: " + error_text(e));
  }
  ctx.log("Vẽ 2D xong layer " + ctx.safe_v_name);
}

std::string statistics_csv_text(const BuildContext& ctx, const std::string& now) {
  std::vector<const AreaRow*> list_polygon, list_line;
  for (const auto& r : ctx.areareport_data) {
    if (base::contains(r.thongso, "ha") || base::contains(r.thongso, "m2")) list_polygon.push_back(&r);
    if (base::contains(r.thongso, " m") && !base::contains(r.thongso, "m2")) list_line.push_back(&r);
  }
  const std::string ten_so_do = map_name(ctx.p.kml_path);

  std::string out(base::kUtf8Bom);
  out += "--- BÁO CÁO THÔNG SỐ KỸ THUẬT DỰ ÁN ---\n";
  out += "--- TÊN SƠ ĐỒ: " + ten_so_do + " ---\n";
  out += "--- PHIÊN BẢN: " + ctx.v_name + " ---\n";
  out += "Ngày thực hiện: " + now + "\n\n";
  out += base::csv_row({"STT", "MÃ", "TÊN ĐỐI TƯỢNG", "DIỆN TÍCH - ĐỘ DÀI", "NOTE"});
  int current_stt = 1;
  if (!list_polygon.empty()) {
    out += "\n--- NHÓM 1: THỐNG KÊ DIỆN TÍCH LÔ ĐẤT ---\n";
    for (const AreaRow* r : list_polygon) {
      out += area_csv_row(current_stt++, *r);
    }
  }
  if (!list_line.empty()) {
    out += "\n--- NHÓM 2: THỐNG KÊ CHIỀU DÀI TUYẾN ---\n";
    for (const AreaRow* r : list_line) {
      out += area_csv_row(current_stt++, *r);
    }
  }
  return out;
}

std::string statistics_csv_name(const BuildContext& ctx) {
  return "THONG_KE_SO_DO_" + ctx.safe_v_name + "_" + ctx.p.timemask + ".csv";
}

void write_statistics_csv(BuildContext& ctx) {
  if (ctx.areareport_data.empty()) return;
  try {
    const std::filesystem::path path = ctx.output_file(statistics_csv_name(ctx));
    const std::string area_filename = base::path_to_utf8(path.filename());
    const std::string text = statistics_csv_text(ctx, base::local_time_text("%d/%m/%Y %H:%M:%S"));
    base::write_file_atomic(path, text);
    ctx.log("--- ĐÃ XUẤT BÁO CÁO PHÂN NHÓM: " + area_filename + " ---");
  } catch (const std::exception& e) {
    ctx.post("error", "LỖI xuất file CSV: " + error_text(e));
  }
}

}  // namespace rc::pipeline
