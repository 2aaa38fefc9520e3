#include "pipeline/kml_overlay.h"

#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/xml.h"
#include "design/split.h"

namespace rc::pipeline {

namespace {

using base::xml_chars;

// ---- What the step says.
const char* const kStarting = "Đang khởi tạo KML thực địa từ dữ liệu băng thích ứng cho đa đối tượng...";
const char* const kNoInputKml = "Không tìm thấy file gốc để sao chép bản Hybrid.";
const char* const kMerging = "Đang sao chép và trộn dữ liệu vào nền KML gốc...";

std::string parcels_merged(std::size_t n) { return "Đã tích hợp xong KML cho " + std::to_string(n) + " lô đất."; }
std::string overlay_written(const std::string& file) { return "--- XUẤT KML THÀNH CÔNG: " + file + " ---"; }
std::string hybrid_written(const std::string& file) { return "--- XUẤT KML HYBRID THÀNH CÔNG: " + file + " ---"; }
std::string export_failed(const std::string& error) { return "Lỗi xuất KML: " + error; }

// ---- Names in the files.
std::string overlay_file_name(const std::string& namemask) { return "ZELK_3D_KML_" + namemask + ".kml"; }
std::string hybrid_file_name(const std::string& namemask) { return "HYBRID_ORIGINAL_PLUS_" + namemask + ".kml"; }

const char* const kMergedFolderName = "QUY HOẠCH MỚI";
const char* const kLabelFolderName = "Label-Line-info";

std::string feature_folder_name(const std::string& clean_id) { return "Đối tượng: " + clean_id; }
std::string sub_plot_folder_name(int p_idx) { return "Phân khu " + std::to_string(p_idx); }
std::string contour_folder_name(const std::string& clean_id) { return "Duong dong muc tu nhien " + clean_id; }
std::string level_label(const std::string& clean_id, int p_idx, const FloorInfo& floor) {
  return "Khu: " + clean_id + "-Lô " + std::to_string(p_idx) + "-T" + std::to_string(floor.floor_idx) + "-Z" +
         base::format_fixed(floor.z, 1) + "m";
}
std::string contour_name(double level) { return base::format_real(level) + "m"; }

std::string batch_folder_name(const std::string& timemask) { return "PHÂN LUỐNG HÀNG LOẠT_" + timemask; }
const char* const kRowLabelsFolderName = "Nhãn Hàng - Luống (Points)";
std::string parcel_labels_folder_name(const std::string& key) { return "Nhãn " + key + " (Points)"; }
std::string parcel_folder_name(const std::string& name) { return "Lô: " + name; }
std::string parcel_label(const std::string& name) { return "TÊN LÔ: " + name; }
const char* const kRowsFolderName = "Hàng trồng (Lines)";
std::string row_style_id(const std::string& key) { return "style_rows_" + key; }

// ---- Heights and gaps.

// Terrace edges and their labels float 1 m above their drawn height, the
// contours 3 m above their level, so that the globe's terrain hides neither.
constexpr double kEdgeLift = 1.0;
constexpr double Z_OFFSET_KML = 3.0;
// An edge's point list holds its pieces one after another; a step longer
// than this between two points is a gap between pieces, not a line.
constexpr double kEdgeGap = 5.0;

// ---- The overlay document: a libxml2 tree of KML 2.2 elements.

class KmlTree {
 public:
  KmlTree() : doc_(xmlNewDoc(xml_chars("1.0"))) {
    if (!doc_) throw std::bad_alloc();
    xmlNode* root = checked(xmlNewDocNode(doc_.get(), nullptr, xml_chars("kml"), nullptr));
    xmlDocSetRootElement(doc_.get(), root);
    ns_ = xmlNewNs(root, xml_chars(std::string(geo::kKmlNamespace)), nullptr);
    if (!ns_) throw std::bad_alloc();
    xmlSetNs(root, ns_);
    document_ = element(root, "Document");
  }

  xmlDoc* doc() const { return doc_.get(); }
  xmlNode* document() const { return document_; }

  xmlNode* element(xmlNode* parent, const char* name) {
    return checked(xmlNewChild(parent, ns_, xml_chars(name), nullptr));
  }
  // An element holding text, escaped when the file is written.
  xmlNode* text(xmlNode* parent, const char* name, const std::string& value) {
    return checked(xmlNewTextChild(parent, ns_, xml_chars(name), xml_chars(value)));
  }
  xmlNode* folder(xmlNode* parent, const std::string& name) {
    xmlNode* f = element(parent, "Folder");
    text(f, "name", name);
    return f;
  }
  xmlNode* style(const std::string& id) {
    xmlNode* s = element(document_, "Style");
    checked(xmlNewProp(s, xml_chars("id"), xml_chars(id)));
    return s;
  }

 private:
  template <class T>
  static T* checked(T* p) {
    if (!p) throw std::bad_alloc();
    return p;
  }

  base::XmlDocPtr doc_;
  xmlNs* ns_ = nullptr;
  xmlNode* document_ = nullptr;
};

void add_line_style(KmlTree& kml, const std::string& id, const std::string& color, const std::string& width) {
  xmlNode* line = kml.element(kml.style(id), "LineStyle");
  kml.text(line, "color", color);
  kml.text(line, "width", width);
}

// Outer edges opaque red, inner edges opaque blue, labels without an icon.
void add_shared_styles(KmlTree& kml) {
  add_line_style(kml, "s_outer", "ff0000ff", "3");
  add_line_style(kml, "s_inner", "ffff0000", "2");
  xmlNode* label = kml.style("s_label");
  kml.text(kml.element(label, "IconStyle"), "scale", "0");
  kml.text(kml.element(label, "LabelStyle"), "scale", "0.8");
}

// The text of a coordinates element: "lon,lat,alt" for every point, joined
// by one blank. The points are local; they go back to WGS84 in one batch.
// altitude(out, p) appends the point's altitude.
template <class P, class Altitude>
std::string coordinates(const BuildContext& ctx, const std::vector<P>& pts, Altitude altitude) {
  const std::size_t n = pts.size();
  std::vector<double> lon(n);
  std::vector<double> lat(n);
  for (std::size_t i = 0; i < n; ++i) {
    lon[i] = pts[i].x;
    lat[i] = pts[i].y;
  }
  ctx.frame->to_geo_inplace(lon.data(), lat.data(), n);
  std::string out;
  out.reserve(n * 56);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    base::append_real(out, lon[i]);
    out += ',';
    base::append_real(out, lat[i]);
    out += ',';
    altitude(out, pts[i]);
  }
  return out;
}

// Terrace edges and their labels: the drawn height plus the lift.
void lifted(std::string& out, const geo::XYZ& p) { base::append_real(out, p.z + kEdgeLift); }
// Planting rows and labels lie on the ground.
void on_ground(std::string& out, const geo::XY&) { out += '0'; }

void add_line_string(KmlTree& kml, xmlNode* placemark, const std::string& coords) {
  xmlNode* line = kml.element(placemark, "LineString");
  kml.text(line, "altitudeMode", "absolute");
  kml.text(line, "coordinates", coords);
}

void add_point(KmlTree& kml, xmlNode* placemark, const std::string& altitude_mode, const std::string& coords) {
  xmlNode* point = kml.element(placemark, "Point");
  kml.text(point, "altitudeMode", altitude_mode);
  kml.text(point, "coordinates", coords);
}

// ---- Terraces and contours ("contour").

// One Placemark per piece of the edge that is a line (two points or more).
void add_edge_placemarks(KmlTree& kml, const BuildContext& ctx, xmlNode* folder, const std::vector<geo::XYZ>& edge,
                         const char* style_url) {
  for (const std::vector<geo::XYZ>& piece : design::split_segments(edge, kEdgeGap)) {
    if (piece.size() < 2) continue;
    xmlNode* pm = kml.element(folder, "Placemark");
    kml.text(pm, "styleUrl", style_url);
    add_line_string(kml, pm, coordinates(ctx, piece, lifted));
  }
}

// A level's edges into its sub-plot's folder and its label, at the first
// point of its outer edge, into the label folder. A level without an outer
// edge has no label.
void add_level(KmlTree& kml, const BuildContext& ctx, xmlNode* sub_plot, xmlNode* labels, const std::string& clean_id,
               int p_idx, const FloorInfo& floor) {
  if (!floor.points_outer.empty()) {
    add_edge_placemarks(kml, ctx, sub_plot, floor.points_outer, "#s_outer");
    xmlNode* pm = kml.element(labels, "Placemark");
    kml.text(pm, "name", level_label(clean_id, p_idx, floor));
    kml.text(pm, "styleUrl", "#s_label");
    add_point(kml, pm, "absolute", coordinates(ctx, std::vector<geo::XYZ>{floor.points_outer.front()}, lifted));
  }
  if (!floor.points_inner.empty()) add_edge_placemarks(kml, ctx, sub_plot, floor.points_inner, "#s_inner");
}

// One folder per feature with terraces, one sub-folder per sub-plot.
void add_terrace_folders(KmlTree& kml, const BuildContext& ctx, xmlNode* labels) {
  for (const auto& [clean_id, plots] : ctx.fatherof_all_plots_data) {
    if (!plots.alldata || plots.alldata->empty()) continue;
    xmlNode* feature = kml.folder(kml.document(), feature_folder_name(clean_id));
    for (const auto& [p_idx, sub_plot] : *plots.alldata) {
      xmlNode* folder = kml.folder(feature, sub_plot_folder_name(p_idx));
      for (const FloorInfo& floor : sub_plot.floors) add_level(kml, ctx, folder, labels, clean_id, p_idx, floor);
    }
  }
}

void add_contour_lines(KmlTree& kml, const BuildContext& ctx, xmlNode* folder, double level,
                       const std::vector<numeric::Polyline>& lines) {
  const auto altitude = [level](std::string& out, const geo::XY&) { base::append_real(out, level + Z_OFFSET_KML); };
  for (const numeric::Polyline& line : lines) {
    if (line.size() < 2) continue;
    xmlNode* pm = kml.element(folder, "Placemark");
    kml.text(pm, "styleUrl", "#s_contour");
    kml.text(pm, "name", contour_name(level));
    add_line_string(kml, pm, coordinates(ctx, line, altitude));
  }
}

// One folder per feature with a contour set, after the style they share.
void add_contour_folders(KmlTree& kml, const BuildContext& ctx) {
  bool styled = false;
  for (const auto& [clean_id, plots] : ctx.fatherof_all_plots_data) {
    if (!plots.contour_cs) continue;
    if (!styled) {
      add_line_style(kml, "s_contour", "80ffffff", "1");
      styled = true;
    }
    xmlNode* folder = kml.folder(kml.document(), contour_folder_name(clean_id));
    const numeric::ContourSet& cs = *plots.contour_cs;
    const std::size_t count = std::min(cs.levels.size(), cs.allsegs.size());
    for (std::size_t i = 0; i < count; ++i) add_contour_lines(kml, ctx, folder, cs.levels[i], cs.allsegs[i]);
  }
}

// The label folder stands first and fills while the terrace folders are
// written; the contour folders follow them.
void add_surface_content(KmlTree& kml, const BuildContext& ctx) {
  if (ctx.fatherof_all_plots_data.empty()) return;
  xmlNode* labels = kml.folder(kml.document(), kLabelFolderName);
  add_terrace_folders(kml, ctx, labels);
  add_contour_folders(kml, ctx);
}

// ---- Planting rows ("generate_straight_rows").

// The text before a row label's first "-", trimmed: the bed "L3" of
// "L3-H1", the whole "H7" without beds.
std::string row_display_name(const std::string& label) {
  return std::string(base::strip(std::string_view(label).substr(0, label.find('-'))));
}

// With beds only the first row of each bed ("-H1") is labelled, every row
// without beds; each piece of a cut row counts as a row.
bool row_gets_label(const design::PlantingRow& row, bool beds) {
  if (!beds) return true;
  const std::string_view label = row.label;
  return label.size() >= 3 && label.substr(label.size() - 3) == "-H1";
}

void add_ground_point(KmlTree& kml, xmlNode* placemark, const std::string& coords) {
  add_point(kml, placemark, "clampToGround", coords);
}

// The parcel's name at its centroid, then its rows, each followed (in the
// parcel's label folder) by its label when it gets one.
void add_parcel(KmlTree& kml, const BuildContext& ctx, xmlNode* batch, xmlNode* labels, const PlantingEntry& entry,
                bool beds) {
  const ParcelPlanting& parcel = entry.parcel;
  xmlNode* folder = kml.folder(batch, parcel_folder_name(parcel.name));
  xmlNode* name = kml.element(folder, "Placemark");
  kml.text(name, "name", parcel_label(parcel.name));
  kml.text(name, "styleUrl", "#s_label");
  std::string centre;
  base::append_real(centre, parcel.center_gps.x);
  centre += ',';
  base::append_real(centre, parcel.center_gps.y);
  add_ground_point(kml, name, centre + ",0");

  xmlNode* rows = kml.folder(folder, kRowsFolderName);
  xmlNode* row_labels = kml.folder(labels, parcel_labels_folder_name(entry.key));
  const std::string style_url = "#" + row_style_id(entry.key);
  for (const design::PlantingRow& row : parcel.geoms) {
    xmlNode* pm = kml.element(rows, "Placemark");
    kml.text(pm, "name", row.label);
    kml.text(pm, "styleUrl", style_url);
    xmlNode* line = kml.element(pm, "LineString");
    kml.text(line, "tessellate", "1");
    kml.text(line, "altitudeMode", "clampToGround");
    kml.text(line, "coordinates", coordinates(ctx, row.coords, on_ground));
    if (row.coords.empty() || !row_gets_label(row, beds)) continue;
    xmlNode* label = kml.element(row_labels, "Placemark");
    kml.text(label, "name", row_display_name(row.label));
    kml.text(label, "styleUrl", "#s_label");
    add_ground_point(kml, label, coordinates(ctx, std::vector<geo::XY>{row.coords.front()}, on_ground));
  }
}

// The batch folder with the label folder first, one folder per parcel, and
// each parcel's row style after the batch folder. Every parcel has the same
// colour and width.
void add_planting_content(KmlTree& kml, const BuildContext& ctx) {
  const design::RowPlantingParams p_row = ctx.p_row.value_or(design::RowPlantingParams{});
  const std::string color = kml_color_from_rgb(p_row.kml_color);
  const std::string width = base::format_real(p_row.kml_width);
  xmlNode* batch = kml.folder(kml.document(), batch_folder_name(ctx.p.timemask));
  xmlNode* labels = kml.folder(batch, kRowLabelsFolderName);
  for (const PlantingEntry& entry : ctx.batch_results) {
    add_parcel(kml, ctx, batch, labels, entry, p_row.has_beds());
    add_line_style(kml, row_style_id(entry.key), color, width);
  }
}

// ---- The overlay file.

KmlTree build_overlay(BuildContext& ctx) {
  KmlTree kml;
  add_shared_styles(kml);
  if (ctx.p.mode == "contour") add_surface_content(kml, ctx);
  if (ctx.p.mode == "generate_straight_rows") {
    add_planting_content(kml, ctx);
    ctx.log(parcels_merged(ctx.batch_results.size()));
  }
  return kml;
}

// Writes the overlay; gives its file name.
std::string write_overlay(const BuildContext& ctx, const KmlTree& kml) {
  const std::filesystem::path file = ctx.output_file(overlay_file_name(ctx.p.namemask));
  base::write_file_atomic(file, base::format_xml(kml.doc()));
  return base::path_to_utf8(file.filename());
}

// ---- The merged copy of the input KML.

// The next element after n in document order below root. Entity references
// are not entered: what they stand for is not part of the tree.
xmlNode* next_element(xmlNode* n, const xmlNode* root) {
  if (n->type == XML_ELEMENT_NODE) {
    for (xmlNode* c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) return c;
    }
  }
  for (; n && n != root; n = n->parent) {
    for (xmlNode* s = n->next; s; s = s->next) {
      if (s->type == XML_ELEMENT_NODE) return s;
    }
  }
  return nullptr;
}

bool is_element(const xmlNode* n, const xmlChar* ns_href, const char* name) {
  return n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, ns_href) &&
         xmlStrEqual(n->name, xml_chars(name));
}

// The first Document below the root in the root's namespace; none when the
// root has no namespace.
xmlNode* first_document(xmlDoc* doc) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root || !root->ns || !root->ns->href) return nullptr;
  for (xmlNode* n = next_element(root, root); n; n = next_element(n, root)) {
    if (is_element(n, root->ns->href, "Document")) return n;
  }
  return nullptr;
}

// The overlay's Document children of one kind, in order.
std::vector<xmlNode*> overlay_children(const KmlTree& overlay, const char* name) {
  std::vector<xmlNode*> out;
  for (xmlNode* c = overlay.document()->children; c; c = c->next) {
    if (is_element(c, xml_chars(std::string(geo::kKmlNamespace)), name)) out.push_back(c);
  }
  return out;
}

// Moves node out of the overlay to the end of parent in the input's tree.
// It keeps its namespace: libxml2 reuses a declaration of KML 2.2 in scope
// there, or declares it on the node.
void move_into(xmlDoc* doc, xmlNode* parent, KmlTree& overlay, xmlNode* node) {
  xmlUnlinkNode(node);
  if (xmlDOMWrapAdoptNode(nullptr, overlay.doc(), node, doc, parent, 0) != 0) {
    xmlFreeNode(node);
    throw std::runtime_error("không chuyển được phần tử KML vào tệp gốc");
  }
  if (!xmlAddChild(parent, node)) {
    xmlFreeNode(node);
    throw std::runtime_error("không chuyển được phần tử KML vào tệp gốc");
  }
}

// Appends to the input's Document the folder "QUY HOẠCH MỚI" in the input's
// own namespace, holding the overlay's folders, then the overlay's styles.
void merge_overlay(xmlDoc* doc, xmlNode* document, KmlTree& overlay) {
  const xmlChar* href = xmlDocGetRootElement(doc)->ns->href;
  xmlNode* folder = xmlNewChild(document, nullptr, xml_chars("Folder"), nullptr);
  if (!folder) throw std::bad_alloc();
  // The Document is in the root's namespace, so a declaration of it is in
  // scope there (the root's, or one with another prefix nearer by).
  xmlNs* ns = xmlSearchNsByHref(doc, document, href);
  if (!ns) ns = xmlNewNs(folder, href, nullptr);
  if (!ns) throw std::bad_alloc();
  xmlSetNs(folder, ns);
  if (!xmlNewTextChild(folder, ns, xml_chars("name"), xml_chars(kMergedFolderName))) throw std::bad_alloc();
  for (xmlNode* f : overlay_children(overlay, "Folder")) move_into(doc, folder, overlay, f);
  for (xmlNode* s : overlay_children(overlay, "Style")) move_into(doc, document, overlay, s);
}

// The user's KML with the overlay merged in, when it has a Document in its
// root's namespace; otherwise (no such Document, or a file that does not
// parse) the user's KML copied as it is, its times kept. Either is written
// once, beside its name and then renamed, so a failed write leaves nothing
// under the merged copy's name: never the bare input posing as the merge.
// The overlay is consumed.
void write_hybrid_copy(BuildContext& ctx, KmlTree& overlay) {
  const std::filesystem::path input = base::path_from_utf8(ctx.p.kml_path);
  std::error_code ec;
  if (ctx.p.kml_path.empty() || !std::filesystem::is_regular_file(input, ec)) {
    ctx.log(kNoInputKml);
    return;
  }
  ctx.log(kMerging);
  const std::filesystem::path copy = ctx.output_file(hybrid_file_name(ctx.p.namemask));
  const base::FileCopySource source = base::read_for_copy(input);

  base::XmlDocPtr doc;
  try {
    doc = base::parse_xml(source.bytes, ctx.p.kml_path, /*drop_blank_text=*/true);
  } catch (const std::exception&) {
    base::write_copy_atomic(copy, source);
    throw;
  }
  xmlNode* document = first_document(doc.get());
  if (!document) {
    base::write_copy_atomic(copy, source);
    return;
  }
  merge_overlay(doc.get(), document, overlay);
  base::write_file_atomic(copy, base::format_xml(doc.get()));
  ctx.log(hybrid_written(base::path_to_utf8(copy.filename())));
}

}  // namespace

void export_kml_overlays(BuildContext& ctx) {
  try {
    ctx.log(kStarting);
    KmlTree overlay = build_overlay(ctx);
    const std::string kml_filename = write_overlay(ctx, overlay);
    write_hybrid_copy(ctx, overlay);
    ctx.log(overlay_written(kml_filename));
  } catch (const std::bad_alloc&) {
    ctx.post("error", export_failed("không đủ bộ nhớ"));
  } catch (const std::exception& e) {
    ctx.post("error", export_failed(e.what()));
  }
}

std::string kml_color_from_rgb(std::string_view rgb) {
  const std::size_t start = rgb.find_first_not_of('#');
  const std::string_view c = start == std::string_view::npos ? std::string_view() : rgb.substr(start);
  // Pairs past the end of a short text are empty or cut, never an error.
  const auto pair = [c](std::size_t at) { return at < c.size() ? c.substr(at, 2) : std::string_view(); };
  std::string out = "ff";
  out += pair(4);
  out += pair(2);
  out += pair(0);
  return out;
}

}  // namespace rc::pipeline
