#include "input/kml_reader.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "base/xml.h"

namespace rc::input {

namespace {

using geo::GeomKind;
using geo::KmlFeature;
using geo::XY;

bool is_kml(const xmlNode* n, const char* local) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         xmlStrEqual(n->ns->href, base::xml_chars(kKmlNamespace.data())) &&
         xmlStrEqual(n->name, base::xml_chars(local));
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

// The texts of one document, with character data and internal entities
// resolved, as the parser's own text function gives them.
//
// The parser does not expand entity references in the tree (no
// XML_PARSE_NOENT, so external entities are never loaded); an element's text
// is expanded when it is read. Nested entities can make a few kilobytes of
// file expand into gigabytes of text while staying below the parser's own
// guard, so the expanded size is counted first, without building anything
// (each entity's size once), and a document whose entities would give more
// text than kMaxAmplification times its own size (at least kMinEntityBudget
// bytes) is refused.
class TextReader {
 public:
  static constexpr size_t kMaxAmplification = 10;
  static constexpr size_t kMinEntityBudget = size_t{1} << 20;

  TextReader(const xmlDoc* doc, size_t input_bytes)
      : doc_(doc),
        input_bytes_(input_bytes),
        limit_(std::max(kMinEntityBudget, kMaxAmplification * input_bytes)),
        budget_(limit_) {}

  std::string text_of(const xmlNode* n) {
    const size_t from_entities = entity_bytes_below(n);
    if (from_entities > budget_) {
      throw std::runtime_error("các thực thể XML mở rộng quá mức (dòng " + std::to_string(xmlGetLineNo(n)) +
                               "): hơn " + std::to_string(limit_) + " byte văn bản từ một tệp " +
                               std::to_string(input_bytes_) + " byte; tệp bị từ chối");
    }
    budget_ -= from_entities;
    xmlChar* s = xmlNodeGetContent(n);
    if (!s) return {};
    std::string out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
  }

 private:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kSaturated = std::numeric_limits<size_t>::max() / 2;

  static size_t add(size_t a, size_t b) { return std::min(kSaturated, a + b); }

  // Bytes of text that entity references add to the content of n, as
  // xmlNodeGetContent walks it (elements, text, character data, entities).
  size_t entity_bytes_below(const xmlNode* n) {
    size_t total = 0;
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) total = add(total, entity_bytes_below(c));
      if (c->type == XML_ENTITY_REF_NODE) total = add(total, entity_size(c, 1));
    }
    return total;
  }

  // The whole expanded size of the entity that ref names.
  size_t entity_size(const xmlNode* ref, int depth) {
    const xmlEntity* e = xmlGetDocEntity(doc_, ref->name);
    if (!e) return 0;
    if (auto it = sizes_.find(e); it != sizes_.end()) return it->second;
    if (depth > kMaxDepth) return kSaturated;  // the parser refuses such nesting; never recurse on
    sizes_[e] = kSaturated;                     // a loop counts as too large
    size_t total = 0;
    for (const xmlNode* c = e->children; c; c = c->next) total = add(total, content_size(c, depth));
    sizes_[e] = total;
    return total;
  }

  // Text bytes of one node of an entity's content.
  size_t content_size(const xmlNode* n, int depth) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        return n->content ? static_cast<size_t>(xmlStrlen(n->content)) : 0;
      case XML_ELEMENT_NODE: {
        size_t total = 0;
        for (const xmlNode* c = n->children; c; c = c->next) total = add(total, content_size(c, depth));
        return total;
      }
      case XML_ENTITY_REF_NODE:
        return entity_size(n, depth + 1);
      default:
        return 0;
    }
  }

  const xmlDoc* doc_;
  size_t input_bytes_;
  size_t limit_;   // entity text allowed for the whole document
  size_t budget_;  // what is left of it
  std::unordered_map<const xmlEntity*, size_t> sizes_;
};

// Coordinate tuples of a coordinates text. Tuples are separated by white
// space; within one, commas separate the fields. Blanks around the commas,
// as hand edits and some tools write them ("105.8, 21.0" or
// "105.8 , 21.0, 12"), do not split a tuple: a piece that begins with a comma
// joins the one before it, and a piece that ends with a comma is joined by
// the next while it has fewer than two fields, or has two and the next piece
// is a single field (its altitude). A piece with commas of its own after a
// latitude's trailing comma is a tuple of its own.
std::vector<std::string> coordinate_tuples(std::string_view text) {
  std::vector<std::string> out;
  const auto commas = [](std::string_view s) { return static_cast<size_t>(std::count(s.begin(), s.end(), ',')); };
  for (std::string& piece : base::split_ws(text)) {
    if (!out.empty()) {
      std::string& cur = out.back();
      const size_t fields = commas(cur);
      const bool joins_before = piece.front() == ',';
      const bool joins_after =
          cur.back() == ',' && (fields < 2 || (fields == 2 && piece.find(',') == std::string::npos));
      if (joins_before || joins_after) {
        cur += piece;
        continue;
      }
    }
    out.push_back(std::move(piece));
  }
  return out;
}

// The coordinates of a geometry element; `skipped` counts the tuples that do
// not read as a coordinate.
std::vector<XY> read_coordinates(TextReader& texts, const xmlNode* geometry, size_t& skipped) {
  const xmlNode* c = first_descendant(geometry, "coordinates");
  if (!c) return {};
  std::vector<XY> out;
  for (const std::string& tuple : coordinate_tuples(texts.text_of(c))) {
    if (auto p = parse_kml_coordinate(tuple)) {
      out.push_back(*p);
    } else {
      ++skipped;
    }
  }
  return out;
}

void read_placemark(TextReader& texts, const xmlNode* pm, KmlReadResult& out) {
  const xmlNode* name_el = first_descendant(pm, "name");
  const xmlNode* desc_el = first_descendant(pm, "description");
  const std::string name = name_el ? texts.text_of(name_el) : "Layer";
  const std::string desc = desc_el ? texts.text_of(desc_el) : "";

  static constexpr struct {
    const char* element;
    GeomKind kind;
  } kKinds[] = {{"Point", GeomKind::Point}, {"Polygon", GeomKind::Polygon}, {"LineString", GeomKind::LineString}};

  for (const auto& k : kKinds) {
    const xmlNode* g = first_descendant(pm, k.element);
    if (!g) continue;
    size_t skipped = 0;
    std::vector<XY> pts = read_coordinates(texts, g, skipped);
    if (skipped > 0) {
      out.warnings.push_back("Cảnh báo: bỏ qua " + std::to_string(skipped) + " tọa độ không hợp lệ trong " + name +
                             ".");
    }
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
    out.features.push_back(KmlFeature{name, std::move(geom), desc});
  }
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

KmlReadResult read_kml_bytes(std::string_view bytes, const std::string& source) {
  KmlReadResult r;
  try {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::runtime_error("Tệp KML quá lớn");
    const base::XmlDocPtr doc = base::parse_xml(bytes, source);

    TextReader texts(doc.get(), bytes.size());
    for (const xmlNode* n = xmlDocGetRootElement(doc.get()); n; n = next_in_subtree(n, nullptr)) {
      if (is_kml(n, "Placemark")) read_placemark(texts, n, r);
    }
  } catch (const std::bad_alloc&) {
    r.error = "Không đủ bộ nhớ để đọc tệp KML";
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

std::vector<KmlFeature> parse_kml(std::string_view bytes, const std::string& source) {
  KmlReadResult r = read_kml_bytes(bytes, source);
  if (r.error) throw std::runtime_error(*r.error);
  return std::move(r.features);
}

std::optional<Alert> KmlReadResult::alert() const {
  if (!error) return std::nullopt;
  return error_alert("Lỗi", "Không đọc được KML: " + *error);
}

KmlReadResult load_kml_features(const std::string& path, const LogSink& log) {
  KmlReadResult r;
  try {
    r = read_kml_bytes(base::read_file(base::path_from_utf8(path)), path);
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  for (const std::string& w : r.warnings) log(w);
  if (r.error) {
    log("LỖI đọc file KML: " + *r.error);
  } else {
    log("Đã tải thành công " + std::to_string(r.features.size()) + " đối tượng từ KML.");
  }
  return r;
}

}  // namespace rc::input
