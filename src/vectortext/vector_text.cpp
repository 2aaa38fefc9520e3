#include "vectortext/vector_text.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>

#include "base/unicode.h"

namespace rc::vectortext {

std::string remove_vietnamese_accents(std::string_view text) {
  if (text.empty()) return {};
  std::u32string kept;
  for (char32_t c : base::to_utf32(base::to_nfd(text))) {
    if (base::is_nonspacing_mark(c)) continue;
    // Đ and đ are letters of their own, without a decomposition.
    if (c == U'đ') c = U'd';
    if (c == U'Đ') c = U'D';
    kept.push_back(c);
  }
  return base::to_upper(base::to_nfc(base::to_utf8(kept)));
}

namespace {

// The strokes of one character placed with its glyph-box origin at origin,
// turned by the angle whose cosine and sine are ca and sa.
void place_glyph(const std::vector<Stroke>& strokes, geo::XY origin, double ca, double sa, double char_h,
                 std::vector<std::vector<geo::XY>>& out) {
  for (const Stroke& s : strokes) {
    if (s.size() < 2) continue;
    std::vector<geo::XY> pts;
    pts.reserve(s.size());
    for (const geo::XY& p : s) {
      const double lx = p.x * char_h * 0.5;
      const double ly = p.y * char_h;
      pts.push_back({origin.x + (lx * ca - ly * sa), origin.y + (lx * sa + ly * ca)});
    }
    out.push_back(std::move(pts));
  }
}

// Below this length the step used for a character's direction has no length
// worth measuring (the pen stands at the line's very end).
constexpr double kMinDirectionStep = 1e-6;
// Length of the piece of line over which a character's direction is taken.
constexpr double kDirectionStep = 0.1;

// Direction of the line at distance d: over the next 0.1, or over the last 0.1
// when the pen stands at the very end and no length is left ahead.
double direction_at(const geo::Geom& line, double length, double d, geo::XY pt) {
  const double ahead = std::min(d + kDirectionStep, length);
  geo::XY from = pt;
  geo::XY to = line.interpolate(ahead);
  if (ahead - d < kMinDirectionStep) {
    from = line.interpolate(std::max(d - kDirectionStep, 0.0));
    to = pt;
  }
  return std::atan2(to.y - from.y, to.x - from.x);
}

// True for a direction a reader would have to turn the sheet for: pointing
// into the left half-plane, straight down included.
bool runs_leftward(double angle_rad) {
  const double deg = angle_rad * 180.0 / std::numbers::pi;
  constexpr double kTol = 1e-7;
  return deg > 90.0 + kTol || deg < -90.0 + kTol;
}

std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", v & 0xFFFFu);
  return buf;
}

// A block name of the form stem + four hexadecimal digits that doc does not
// hold yet: random digits first, then, should a text have very many labels,
// every value in turn, so the search always ends.
std::string free_block_name(const cad::Document& doc, const std::string& stem) {
  thread_local std::mt19937 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = stem + hex4(rng());
    if (!doc.has_block(name)) return name;
  }
  const unsigned first = rng();
  for (unsigned i = 0; i < 0x10000u; ++i) {
    std::string name = stem + hex4(first + i);
    if (!doc.has_block(name)) return name;
  }
  throw cad::DxfError("Không còn tên khối trống cho nhãn: mọi tên '" + stem + "xxxx' đã được dùng");
}

}  // namespace

std::vector<std::vector<geo::XY>> layout_vector_text(const StrokeFont& font, std::string_view text, geo::XYZ start,
                                                     double char_h) {
  std::vector<std::vector<geo::XY>> out;
  const double spacing = char_h * kAdvanceRatio;
  double x = start.x;
  for (char32_t c : base::to_utf32(base::to_upper(text))) {
    if (const auto* strokes = font.find(c)) place_glyph(*strokes, {x, start.y}, 1.0, 0.0, char_h, out);
    x += spacing;
  }
  return out;
}

void draw_vector_text(const StrokeFont& font, std::string_view text, geo::XYZ start_pt, double char_h,
                      cad::EntitySpace& space, std::string_view layer) {
  const cad::Attribs at{std::string(layer), kTextColor};
  for (const auto& pts : layout_vector_text(font, text, start_pt, char_h)) {
    space.add_lwpolyline(cad::to_vec2(pts), at, false, 0.0);
  }
}

std::string label_block_stem(std::string_view clean_text) {
  std::string out;
  for (char32_t c : base::to_utf32(clean_text)) {
    const bool keep = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_';
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  return out;
}

PathLabel layout_text_on_path(const StrokeFont& font, const geo::Geos& geos, std::string_view text,
                              const geo::Geom& path_line, geo::XY start_xy, DrawZ draw_z, double char_h,
                              double offset_h) {
  if (!path_line) throw std::invalid_argument("Đường đặt chữ không có hình học");
  if (&path_line.ctx() != &geos) {
    throw std::invalid_argument("Đường đặt chữ thuộc một ngữ cảnh GEOS khác");
  }
  const int type = path_line.type_id();
  if (type != GEOS_LINESTRING && type != GEOS_LINEARRING) {
    throw std::invalid_argument("Đường đặt chữ phải là một đường (LineString), không phải " + path_line.type_name());
  }
  if (path_line.is_empty()) throw std::invalid_argument("Đường đặt chữ rỗng");

  PathLabel out;
  out.clean_text = remove_vietnamese_accents(text);
  const std::u32string chars = base::to_utf32(out.clean_text);
  const double spacing = char_h * kAdvanceRatio;
  const double length = path_line.length();
  const double start = path_line.project(geos.point(start_xy));

  if (draw_z) {
    out.z = *draw_z;
  } else if (path_line.has_z()) {
    const double z0 = path_line.coords<geo::XYZ>().front().z;
    out.z = std::isfinite(z0) ? z0 : 0.0;
  }

  // The cells of the characters that fit: the pen's point on the line and the
  // line's direction there.
  struct Cell {
    geo::XY pt;
    double angle;
  };
  std::vector<Cell> cells;
  double dist = start;
  for (size_t k = 0; k < chars.size(); ++k) {
    if (dist > length) break;
    const geo::XY pt = path_line.interpolate(dist);
    cells.push_back({pt, direction_at(path_line, length, dist, pt)});
    dist += spacing;
  }
  out.chars_placed = cells.size();
  if (cells.empty()) return out;

  // The label's own direction: from its first cell to the end of its last.
  const geo::XY first = cells.front().pt;
  const geo::XY last = path_line.interpolate(std::min(dist, length));
  const double chord = std::hypot(last.x - first.x, last.y - first.y);
  const double label_angle = chord > kMinDirectionStep ? std::atan2(last.y - first.y, last.x - first.x)
                                                       : cells.front().angle;
  out.reversed = runs_leftward(label_angle);

  const size_t m = cells.size();
  for (size_t k = 0; k < m; ++k) {
    const Cell& cell = cells[k];
    const double ca = std::cos(cell.angle);
    const double sa = std::sin(cell.angle);
    // The cell's lower-left corner: offset_h to the left of the line.
    geo::XY origin{cell.pt.x - offset_h * sa, cell.pt.y + offset_h * ca};
    const char32_t c = out.reversed ? chars[m - 1 - k] : chars[k];
    const auto* strokes = font.find(c);
    if (!strokes) continue;
    if (!out.reversed) {
      place_glyph(*strokes, origin, ca, sa, char_h, out.strokes);
    } else {
      // Turned by 180 degrees about the cell's centre: the glyph starts at the
      // cell's opposite corner and its axes point the other way.
      origin.x += spacing * ca - char_h * sa;
      origin.y += spacing * sa + char_h * ca;
      place_glyph(*strokes, origin, -ca, -sa, char_h, out.strokes);
    }
  }
  return out;
}

std::string draw_text_on_path(const StrokeFont& font, const geo::Geos& geos, std::string_view text,
                              const geo::Geom& path_line, geo::XY start_xy, DrawZ draw_z, double char_h,
                              double offset_h, cad::EntitySpace& msp, cad::Document& doc, std::string_view layer) {
  if (!cad::is_valid_table_name(layer)) {
    throw cad::DxfError("Tên lớp không hợp lệ cho nhãn: '" + std::string(layer) + "'");
  }
  const PathLabel label = layout_text_on_path(font, geos, text, path_line, start_xy, draw_z, char_h, offset_h);
  const std::string name = free_block_name(doc, "GRP_" + label_block_stem(label.clean_text) + "_");
  cad::EntitySpace& block = doc.new_block(name);
  const cad::Attribs at{std::string(layer), kTextColor};
  for (const auto& pts : label.strokes) block.add_lwpolyline(cad::to_vec2(pts), at, false, 0.0);
  msp.add_insert(name, {0.0, 0.0, label.z}, cad::Attribs{std::string(layer), std::nullopt});
  return name;
}

}  // namespace rc::vectortext
