#include "input/kml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"

namespace rc::input {

namespace {

using geo::GeomKind;
using geo::KmlFeature;
using geo::XY;

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

bool is_kml(const xmlNode* n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         xmlStrEqual(n->ns->href, reinterpret_cast<const xmlChar*>(kKmlNamespace.data())) &&
         xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(local));
}

// The next element after n in document order within the subtree of root
// (n's own children first), or null at the end of the subtree.
const xmlNode* next_in_subtree(const xmlNode* n, const xmlNode* root) {
  if (n->type == XML_ELEMENT_NODE && n->children) {
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) return c;
    }
  }
  while (n && n != root) {
    for (const xmlNode* s = n->next; s; s = s->next) {
      if (s->type == XML_ELEMENT_NODE) return s;
    }
    n = n->parent;
  }
  return nullptr;
}

// The first KML element named local below root (not root itself), in
// document order: what the path ".//kml:<local>" selects first.
const xmlNode* first_descendant(const xmlNode* root, const char* local) {
  for (const xmlNode* n = next_in_subtree(root, root); n; n = next_in_subtree(n, root)) {
    if (is_kml(n, local)) return n;
  }
  return nullptr;
}

// The element's text with character data and internal entities resolved.
std::string text_of(const xmlNode* n) {
  xmlChar* s = xmlNodeGetContent(n);
  if (!s) return {};
  std::string out(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return out;
}

std::vector<XY> read_coordinates(const xmlNode* geometry) {
  const xmlNode* c = first_descendant(geometry, "coordinates");
  if (!c) return {};
  const std::string text = text_of(c);
  std::vector<XY> out;
  for (const std::string& token : base::split_ws(text)) {
    if (auto p = parse_kml_coordinate(token)) out.push_back(*p);
  }
  return out;
}

void read_placemark(const xmlNode* pm, std::vector<KmlFeature>& out) {
  const xmlNode* name_el = first_descendant(pm, "name");
  const xmlNode* desc_el = first_descendant(pm, "description");
  const std::string name = name_el ? text_of(name_el) : "Layer";
  const std::string desc = desc_el ? text_of(desc_el) : "";

  static constexpr struct {
    const char* element;
    GeomKind kind;
  } kKinds[] = {{"Point", GeomKind::Point}, {"Polygon", GeomKind::Polygon}, {"LineString", GeomKind::LineString}};

  for (const auto& k : kKinds) {
    const xmlNode* g = first_descendant(pm, k.element);
    if (!g) continue;
    std::vector<XY> pts = read_coordinates(g);
    if (pts.empty()) continue;
    geo::Geometry geom;
    geom.kind = k.kind;
    switch (k.kind) {
      case GeomKind::Point:
        geom.coords = {pts.front()};
        break;
      case GeomKind::LineString:
        if (pts.size() < 2) continue;
        geom.coords = std::move(pts);
        break;
      case GeomKind::Polygon:
        if (pts.size() < 3) continue;
        if (!(pts.front() == pts.back())) pts.push_back(pts.front());
        if (pts.size() < 4) continue;
        geom.coords = std::move(pts);
        break;
    }
    out.push_back(KmlFeature{name, std::move(geom), desc});
  }
}

std::string parser_error(xmlParserCtxt* ctxt) {
  const xmlError* e = xmlCtxtGetLastError(ctxt);
  if (!e || !e->message) return "Tệp không phải XML hợp lệ";
  std::string msg(base::rstrip(e->message));
  if (e->line > 0) msg += ", line " + std::to_string(e->line);
  if (e->int2 > 0) msg += ", column " + std::to_string(e->int2);
  return msg;
}

}  // namespace

std::optional<XY> parse_kml_coordinate(std::string_view token) {
  // The first two comma-separated fields; a token with a single field (a
  // coordinate written with a blank after its comma splits into two such
  // tokens) holds no coordinate and is skipped like one with a bad number.
  const size_t c1 = token.find(',');
  if (c1 == std::string_view::npos) return std::nullopt;
  const std::string_view lon = token.substr(0, c1);
  std::string_view rest = token.substr(c1 + 1);
  const size_t c2 = rest.find(',');
  const std::string_view lat = c2 == std::string_view::npos ? rest : rest.substr(0, c2);
  const auto x = base::parse_real(lon);
  const auto y = base::parse_real(lat);
  if (!x || !y) return std::nullopt;
  return XY{*x, *y};
}

std::vector<KmlFeature> parse_kml(std::string_view bytes, const std::string& source) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::runtime_error("Tệp KML quá lớn");
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::runtime_error("Không đủ bộ nhớ cho bộ đọc XML");
  // No network, no DTD loading, no entity substitution (external entities
  // stay unloaded); parser messages are collected, not printed.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                                         source.empty() ? nullptr : source.c_str(), nullptr,
                                                         options));
  if (!doc || !ctxt->wellFormed) throw std::runtime_error(parser_error(ctxt.get()));

  std::vector<KmlFeature> out;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return out;
  for (const xmlNode* n = root; n; n = next_in_subtree(n, nullptr)) {
    if (is_kml(n, "Placemark")) read_placemark(n, out);
  }
  return out;
}

std::optional<Alert> KmlReadResult::alert() const {
  if (!error) return std::nullopt;
  return error_alert("Lỗi", "Không đọc được KML: " + *error);
}

KmlReadResult load_kml_features(const std::string& path, const LogSink& log) {
  KmlReadResult r;
  try {
    const std::string bytes = base::read_file(base::path_from_utf8(path));
    r.features = parse_kml(bytes, path);
    log("Đã tải thành công " + std::to_string(r.features.size()) + " đối tượng từ KML.");
  } catch (const std::exception& e) {
    r.error = e.what();
    log("LỖI đọc file KML: " + *r.error);
  }
  return r;
}

}  // namespace rc::input
