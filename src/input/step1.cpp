/*
 * Turns one feature or a selected batch into sample-point KML files. A spacing in metres and a
 * geometry become either lattice nodes inside an area followed by its ring, or even steps along a
 * line; the points then pass through an XML writer and go to disk as one document per feature.
 * Spacing and point counts are checked before the points are made, because both decide how much
 * memory and time a scatter takes. The batch shares one set of file names between its features,
 * and a feature that fails is logged and counted without stopping the next.
 */
#include "input/step1.h"

#include <libxml/xmlwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "base/unicode.h"
#include "base/xml.h"
#include "geo/geos.h"
#include "input/kml_reader.h"
#include "numeric/resample.h"
#include "pipeline/names.h"

namespace rc::input {

namespace fs = std::filesystem;
using geo::Geom;
using geo::GeomKind;
using geo::Geometry;
using geo::Geos;
using geo::XY;

namespace {

// The spacing is a divisor in both scatters, so zero must not get through. The finiteness test
// also catches NaN, for which step_m <= 0 is false.
void check_spacing(double step_m) {
  if (!std::isfinite(step_m) || step_m <= 0) {
    throw std::invalid_argument("Khoảng cách rải điểm phải là một số dương, nhận được " + base::format_real(step_m));
  }
}

// count is a double so that a huge value, such as 1e36 from two capped axes, is reported instead
// of wrapping round in an integer.
[[noreturn]] void refuse_count(double step_m, double count) {
  throw std::runtime_error("Khoảng cách " + base::format_real(step_m) + " m sẽ tạo khoảng " +
                           base::format_fixed(count, 0) + " điểm (giới hạn " +
                           base::format_fixed(kMaxStep1Points, 0) +
                           "). Vui lòng nhập khoảng cách rải điểm lớn hơn.");
}

// One axis of the lattice: start, start + step, then start + i * delta with
// delta = (start + step) - start, for as many values as ceil((stop - start)
// / step) counts, i.e. while the value stays below stop.
struct Axis {
  double start = 0, second = 0, delta = 0;
  size_t count = 0;

  Axis(double from, double stop, double step) : start(from), second(from + step), delta(second - from) {
    // With from 0, stop 1 and step 0.3 the quotient is 3.33, so the count is 4: 0, 0.3, 0.6 and
    // 0.9. The value at stop itself is left out.
    const double len = std::ceil((stop - from) / step);
    if (std::isnan(len)) throw std::runtime_error("Không tính được lưới điểm: tọa độ không hợp lệ");
    // Converting a double that does not fit size_t is undefined, so an infinite or enormous length
    // is capped first. The cap lies far above kMaxStep1Points, which lets the caller's limit deal
    // with it.
    count = len > 0 ? static_cast<size_t>(std::min(len, 1e18)) : 0;
  }
  double length() const { return static_cast<double>(count); }
  // Each value is multiplied out from start, not added to the previous one, so rounding errors do
  // not build up along a long axis. i is not checked against count.
  double at(size_t i) const {
    if (i == 0) return start;
    if (i == 1) return second;
    return start + static_cast<double>(i) * delta;
  }
};

// The area over which the lattice is laid: a line string closed into a
// polygon (its first vertex repeated when it does not end on it, or when it
// has exactly three vertices); a polygon or a point unchanged.
Geom working_area(const Geos& ctx, const Geometry& g) {
  if (g.kind != GeomKind::LineString) return ctx.make(g);
  // Only line strings are checked here; a polygon or a point has already been handed to ctx.make.
  if (g.coords.size() < 3) {
    throw std::invalid_argument("đường chỉ có " + std::to_string(g.coords.size()) +
                                " đỉnh: cần ít nhất 3 đỉnh để khép thành vùng rải lưới");
  }
  std::vector<XY> ring = g.coords;
  // Three different vertices A, B, C become A, B, C, A. The line A, B, A already ends on its start
  // but gets A once more, so the ring has at least four coordinates.
  if (!ring.empty() && (!(ring.front() == ring.back()) || ring.size() == 3)) ring.push_back(ring.front());
  return ctx.polygon(ring);
}

// Only the two axes are kept, not their product: node (i, j) is lons.at(i), lats.at(j), so the
// size of a lattice is known before a single node is made.
struct Lattice {
  Axis lons, lats;
};

Lattice lattice_of(const Geom& area, double step_m) {
  const XY centre = area.centroid();
  const double step_lat = step_m / kMetresPerDegreeLat;
  // A degree of longitude shrinks with the cosine of the latitude, taken once at the centroid for
  // the whole area. For 100 m at latitude 21 the steps are about 0.00090 degrees of latitude and
  // 0.00096 of longitude.
  const double step_lon = step_m / (kMetresPerDegreeLon * std::cos(centre.y * (std::numbers::pi / 180.0)));
  const geo::Envelope box = area.bounds();
  // The box is widened by one step on each side, which keeps its far edge covered although an axis
  // stops short of its end. A box from 0 to 1 with step 0.3 gives six values, -0.3 to 1.2.
  return {Axis(box.minx - step_lon, box.maxx + step_lon, step_lon),
          Axis(box.miny - step_lat, box.maxy + step_lat, step_lat)};
}

using base::xml_chars;

// The libxml2 writer calls return a byte count or -1, so zero counts as success. what names the
// failing part in the error text.
void check(int rc, const char* what) {
  if (rc < 0) throw std::runtime_error(std::string("Không ghi được KML (") + what + ")");
}

std::string mode_word(const std::string& mode) { return base::to_upper(mode); }

constexpr size_t kChunkBytes = 1 << 16;

}  // namespace

// ------------------------------------------------------------ scatter

double grid_candidate_count(const Geometry& g, double step_m) {
  check_spacing(step_m);
  Geos ctx;
  const Geom area = working_area(ctx, g);
  const Lattice l = lattice_of(area, step_m);
  return l.lons.length() * l.lats.length();
}

GridScatter scatter_grid_parts(const Geometry& g, double step_m) {
  check_spacing(step_m);
  Geos ctx;
  const Geom area = working_area(ctx, g);
  const Lattice l = lattice_of(area, step_m);
  const double candidates = l.lons.length() * l.lats.length();
  // Must come before the loops and the vector of longitudes: the product is formed in doubles, and
  // only a count within the limit goes on to allocate and test nodes.
  if (candidates > kMaxStep1Points) refuse_count(step_m, candidates);

  GridScatter out;
  {
    // The area is prepared once because it is queried for every node. prepared is built on area,
    // so area has to outlive it.
    const geo::Prepared prepared(area);
    std::vector<double> lons(l.lons.count);
    for (size_t i = 0; i < lons.size(); ++i) lons[i] = l.lons.at(i);
    for (size_t j = 0; j < l.lats.count; ++j) {
      const double lat = l.lats.at(j);
      for (const double lon : lons) {
        if (prepared.contains_xy(lon, lat)) out.points.push_back({lon, lat});
      }
    }
  }
  // Taken before the ring is appended; afterwards the size would count the vertices as well, and
  // the caller's test for an empty interior would fail to notice a narrow area.
  out.inner = out.points.size();
  if (area.type_id() == GEOS_POLYGON) {
    const std::vector<XY> ring = area.coords();
    out.points.insert(out.points.end(), ring.begin(), ring.end());
    out.has_ring = true;
  }
  return out;
}

std::vector<XY> scatter_grid(const Geometry& g, double step_m) { return scatter_grid_parts(g, step_m).points; }

std::vector<XY> scatter_line(const Geometry& g, double step_m) {
  check_spacing(step_m);
  if (g.kind == GeomKind::Point) {
    throw std::invalid_argument(
        "đối tượng là một điểm (Point): chỉ rải dọc theo được một đường (LineString) hoặc ranh một vùng (Polygon)");
  }
  // A polygon is walked along its ring, from its first vertex back to it.
  const double approx_len_m = numeric::line_length(g.coords) * kMetresPerDegreeLat;
  // Without this test a NaN length would end up as n = 1 below and look like a very short line.
  if (!std::isfinite(approx_len_m)) {
    throw std::invalid_argument("đường có tọa độ không phải là số hữu hạn: không đo được chiều dài để rải điểm");
  }
  // A 250 m line at 100 m gives n = 2: three points, 125 m apart. A line shorter than the spacing,
  // even one of zero length, still gets n = 1.
  double n = std::trunc(approx_len_m / step_m);
  if (!(n >= 1)) n = 1;
  // Also stops an infinite n, from a tiny spacing, before the cast to size_t.
  if (n + 1 > kMaxStep1Points) refuse_count(step_m, n + 1);
  return numeric::points_at_even_fractions(g.coords, static_cast<size_t>(n));
}

std::vector<XY> scatter_points(const Geometry& g, const std::string& mode, double step_m) {
  return mode == "grid" ? scatter_grid(g, step_m) : scatter_line(g, step_m);
}

// ------------------------------------------------------------ names and file

std::string step1_safe_name(std::string_view name) { return pipeline::sanitise_feature_name(name); }

std::string step1_file_name(std::string_view name, const std::string& mode, double step_m,
                            std::string_view hhmmss, size_t spare_bytes) {
  // A long name is cut so that the whole file name fits, with spare_bytes
  // left for a suffix that tells apart files of equal names.
  const std::string tail = "_STEP" + base::format_real(step_m) + "_" + mode_word(mode) + "_" + std::string(hhmmss);
  const std::string ext = ".kml";
  const size_t fixed = tail.size() + ext.size() + spare_bytes;
  // At 12.5 m in grid mode the tail is "_STEP12.5_GRID_093015", 21 bytes; with ".kml" that leaves
  // 230 of 255 bytes for the name. The comparison keeps the unsigned subtraction from wrapping.
  const size_t room = base::kMaxFileNameBytes > fixed ? base::kMaxFileNameBytes - fixed : 0;
  return std::string(base::cut_utf8(step1_safe_name(name), room)) + tail + ext;
}

std::string step1_folder_label(std::string_view name, const std::string& mode, double step_m) {
  // The name goes in unsanitised, as this is XML text and not a path. Metres are cut, not rounded:
  // 12.7 gives "12m" and 0.5 gives "0m". Adding 0.0 turns a negative zero into a plain one.
  return std::string(name) + "_" + mode_word(mode) + "_" + base::format_fixed(std::trunc(step_m) + 0.0, 0) + "m";
}

std::string sample_points_kml(std::string_view folder_label, const std::vector<XY>& points) {
  std::string out;
  out.reserve(160 + folder_label.size() + points.size() * 112);
  auto w = std::make_unique<base::XmlStringWriter>(out);
  xmlTextWriter* tw = w->get();
  check(xmlTextWriterSetIndent(tw, 1), "indent");
  check(xmlTextWriterSetIndentString(tw, xml_chars("  ")), "indent");
  check(xmlTextWriterStartDocument(tw, "1.0", "UTF-8", nullptr), "declaration");
  check(xmlTextWriterStartElement(tw, xml_chars("kml")), "kml");
  check(xmlTextWriterWriteAttribute(tw, xml_chars("xmlns"), xml_chars(std::string(kKmlNamespace))), "xmlns");
  check(xmlTextWriterStartElement(tw, xml_chars("Document")), "Document");
  check(xmlTextWriterStartElement(tw, xml_chars("Folder")), "Folder");
  // The label can hold characters such as & or <, so it goes through the escaping call, unlike the
  // raw chunks below.
  check(xmlTextWriterWriteElement(tw, xml_chars("name"), xml_chars(std::string(folder_label))), "name");
  // The Placemarks all have one shape and hold only numbers, which need no
  // escaping: they go to the writer as preformatted, indented text in large
  // chunks, which is several times faster than element-by-element calls.
  std::string chunk;
  // The size is tested after each Placemark, so a chunk can pass the limit by part of one; the
  // extra 256 bytes leave room for that.
  chunk.reserve(kChunkBytes + 256);
  for (const XY& p : points) {
    chunk += "      <Placemark>\n        <Point>\n          <coordinates>";
    chunk += base::format_real(p.x);
    chunk += ',';
    chunk += base::format_real(p.y);
    chunk += ",0</coordinates>\n        </Point>\n      </Placemark>\n";
    if (chunk.size() >= kChunkBytes) {
      check(xmlTextWriterWriteRaw(tw, xml_chars(chunk)), "Placemark");
      chunk.clear();
    }
  }
  chunk += "    ";  // the indentation of the Folder's end tag
  check(xmlTextWriterWriteRaw(tw, xml_chars(chunk)), "Placemark");
  check(xmlTextWriterEndElement(tw), "Folder");
  check(xmlTextWriterEndDocument(tw), "end");
  check(xmlTextWriterFlush(tw), "flush");
  // The writer's target is out, so it is destroyed first; at the end of the scope it would go only
  // after the return value had been made.
  w.reset();
  return out;
}

bool execute_step1_batch(const std::string& kml_path, const std::string& name, const Geometry& geom,
                         const std::string& mode, double step_m, const LogSink& log, Step1WrittenNames* written) {
  try {
    std::vector<XY> points;
    if (mode == "grid") {
      GridScatter grid = scatter_grid_parts(geom, step_m);
      // An area narrower than the spacing gets only its ring: its heights
      // would rest on its corners alone.
      if (grid.has_ring && grid.inner == 0) {
        const std::string spacing = step_m == std::trunc(step_m) ? base::format_fixed(step_m, 0) : base::format_real(step_m);
        log("Cảnh báo: lưới " + spacing + " m không có điểm nào bên trong " + name +
            " (chỉ có các đỉnh); hãy rải dày hơn.");
      }
      // The warning above does not end the work: the ring's vertices are still written.
      points = std::move(grid.points);
    } else {
      points = scatter_line(geom, step_m);
    }
    if (points.empty()) {
      log("   ! Không tạo được điểm nào cho " + name);
      return false;
    }
    const std::string doc = sample_points_kml(step1_folder_label(name, mode, step_m), points);
    const std::string hhmmss = base::local_time_text("%H%M%S");

    const fs::path folder = base::path_from_utf8(kml_path).parent_path() / base::path_from_utf8(kStep1Folder);
    base::create_folders(folder);

    std::string file = step1_file_name(name, mode, step_m, hhmmss);
    // mode enters the file name as given, unlike the sanitised feature name. A "/" would lead into
    // another folder, and a NUL would end the path early.
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos) {
      throw std::invalid_argument("Tên tệp không hợp lệ: " + file);
    }
    // Features can share both a name and the second in which they are written. Only names in this
    // set are compared, not files already in the folder; with a null set no comparison is made.
    if (written) {
      if (written->count(file)) {
        // Room for "_" and up to ten digits before ".kml".
        const std::string roomy = step1_file_name(name, mode, step_m, hhmmss, 11);
        const std::string stem = roomy.substr(0, roomy.size() - 4);  // without ".kml"
        // The set is asked again for each number, so a third feature of the same name passes over
        // "_2" and gets "_3".
        for (int k = 2; written->count(file); ++k) file = stem + "_" + std::to_string(k) + ".kml";
      }
      // The name is taken before the write, so it stays taken even if the write fails.
      written->insert(file);
    }
    base::write_file_atomic(folder / base::path_from_utf8(file), doc);
    return true;
  } catch (const std::exception& e) {
    // Errors from the scatter, the XML writer and the file system all end here as one log line and
    // false, which lets the batch go on.
    log("LỖI: Không rải được điểm cho " + name + ": " + e.what());
    return false;
  }
}

// ------------------------------------------------------------ the window's steps

std::vector<int> rows_in_table_order(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  // unique drops only neighbouring duplicates, hence the sort first: 4, 1, 4 becomes 1, 4.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::optional<Alert> step1_selection_alert(const std::vector<int>& rows) {
  if (!rows.empty()) return std::nullopt;
  return warning_alert("Chú ý", "Vui lòng chọn ít nhất một đối tượng trên bảng.");
}

Step1Spacing read_step1_spacing(const std::optional<std::string>& answer) {
  Step1Spacing s;
  if (!answer || answer->empty()) return s;  // cancelled, closed or empty: silent
  const auto v = base::parse_real(*answer);
  // NaN would pass the <= 0 test and infinity is positive, so finiteness is tested separately.
  if (!v || !std::isfinite(*v) || *v <= 0) {
    s.kind = Step1Spacing::Kind::Refused;
    s.alert = error_alert("Lỗi", "Vui lòng nhập con số hợp lệ.");
    return s;
  }
  s.kind = Step1Spacing::Kind::Ok;
  s.metres = *v;
  return s;
}

Step1BatchResult run_step1_batch(const std::string& kml_path, const std::vector<geo::KmlFeature>& features,
                                 const std::vector<int>& selected, const std::string& mode, double step_m,
                                 const LogSink& log) {
  Step1BatchResult r;
  r.total = static_cast<int>(selected.size());
  const std::string n = std::to_string(r.total);
  log("--- BẮT ĐẦU XỬ LÝ BATCH RẢI ĐIỂM (" + n + " ĐỐI TƯỢNG) ---");
  Step1WrittenNames written;
  int i = 0;
  for (const int pos : selected) {
    ++i;
    // Positions must belong to this same feature list: at() throws for one outside it, a negative
    // one included, and that exception leaves the batch.
    const geo::KmlFeature& f = features.at(static_cast<size_t>(pos));
    log("[" + std::to_string(i) + "/" + n + "] Đang rải điểm cho: " + f.name + "...");
    if (execute_step1_batch(kml_path, f.name, f.geometry, mode, step_m, log, &written)) {
      log("   > THÀNH CÔNG");
      ++r.done;
    } else {
      log("   > THẤT BẠI");
    }
  }
  log("--- HOÀN THÀNH: " + std::to_string(r.done) + "/" + n + " file đã xuất ---");
  // The box gives only the number written; failed features show in the log and as done being below
  // total.
  r.alert = info_alert("Xong", "Đã rải xong " + std::to_string(r.done) + " đối tượng.");
  return r;
}

}  // namespace rc::input
