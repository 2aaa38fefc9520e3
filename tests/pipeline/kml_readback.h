// KML outputs read back by the two independent readers: libxml2 (structure,
// texts and namespaces through XPath) and GDAL's KML driver (layers,
// features and coordinates, through tests/tools/pipeline_kml_read.py).
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "base/strings.h"
#include "geo/feature.h"
#include "support/json.h"
#include "support/test_support.h"

namespace rc::test {

// Namespace prefixes the XPath expressions use.
inline constexpr const char* kNsKml22 = "http://www.opengis.net/kml/2.2";
inline constexpr const char* kNsKml21 = "http://earth.google.com/kml/2.1";

class KmlXml {
 public:
  explicit KmlXml(const std::filesystem::path& file)
      : doc_(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS)) {
    if (!doc_) throw std::runtime_error("libxml2 cannot read " + file.string());
  }

  // Texts of the nodes an XPath selects; prefixes k (KML 2.2) and g (KML 2.1).
  std::vector<std::string> texts(const std::string& xpath) const {
    std::vector<std::string> out;
    for (xmlNode* n : select(xpath)) {
      xmlChar* s = xmlNodeGetContent(n);
      out.emplace_back(s ? reinterpret_cast<const char*>(s) : "");
      xmlFree(s);
    }
    return out;
  }
  std::size_t count(const std::string& xpath) const { return select(xpath).size(); }
  // The value of an XPath expression that gives a string (namespace-uri(...), name(...)).
  std::string string(const std::string& xpath) const {
    std::unique_ptr<xmlXPathObject, ObjFree> r(eval(xpath));
    xmlChar* s = xmlXPathCastToString(r.get());
    std::string out(reinterpret_cast<const char*>(s));
    xmlFree(s);
    return out;
  }

  // One line per Style, Folder and Placemark below the element that xpath
  // selects, indented two blanks per level: "Style <id>", "Folder <name>",
  // "Placemark <name>" (or "Placemark <styleUrl>" without a name).
  std::string outline(const std::string& xpath = "/k:kml/k:Document") const {
    const auto nodes = select(xpath);
    if (nodes.size() != 1) return "(" + std::to_string(nodes.size()) + " nodes for " + xpath + ")";
    std::string out;
    outline_children(nodes[0], 0, out);
    return out;
  }

 private:
  struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
  };
  struct ObjFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
  };

  xmlXPathObject* eval(const std::string& xpath) const {
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> ctx(xmlXPathNewContext(doc_.get()),
                                                                     xmlXPathFreeContext);
    xmlXPathRegisterNs(ctx.get(), BAD_CAST "k", BAD_CAST kNsKml22);
    xmlXPathRegisterNs(ctx.get(), BAD_CAST "g", BAD_CAST kNsKml21);
    xmlXPathObject* r = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), ctx.get());
    if (!r) throw std::runtime_error("bad XPath " + xpath);
    return r;
  }

  std::vector<xmlNode*> select(const std::string& xpath) const {
    std::unique_ptr<xmlXPathObject, ObjFree> r(eval(xpath));
    std::vector<xmlNode*> out;
    if (r->type == XPATH_NODESET && r->nodesetval) {
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) out.push_back(r->nodesetval->nodeTab[i]);
    }
    return out;
  }

  static std::string child_text(const xmlNode* n, const char* name) {
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name)) {
        xmlChar* s = xmlNodeGetContent(c);
        std::string out(reinterpret_cast<const char*>(s));
        xmlFree(s);
        return out;
      }
    }
    return {};
  }

  static void outline_children(const xmlNode* parent, int depth, std::string& out) {
    for (const xmlNode* c = parent->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string kind = reinterpret_cast<const char*>(c->name);
      std::string label;
      if (kind == "Style") {
        xmlChar* id = xmlGetProp(c, BAD_CAST "id");
        label = id ? reinterpret_cast<const char*>(id) : "";
        xmlFree(id);
      } else if (kind == "Folder" || kind == "Placemark") {
        label = child_text(c, "name");
        if (label.empty()) label = child_text(c, "styleUrl");
      } else {
        continue;
      }
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + kind + " " + label + "\n";
      if (kind == "Folder") outline_children(c, depth + 1, out);
    }
  }

  std::unique_ptr<xmlDoc, DocFree> doc_;
};

// The points of a coordinates text ("lon,lat,alt" joined by blanks).
inline std::vector<geo::XYZ> kml_points(const std::string& text) {
  std::vector<geo::XYZ> out;
  for (const std::string& token : base::split_ws(text)) {
    std::vector<double> v;
    size_t start = 0;
    while (start <= token.size()) {
      const size_t comma = std::min(token.find(',', start), token.size());
      v.push_back(base::parse_real(token.substr(start, comma - start)).value_or(NAN));
      start = comma + 1;
    }
    out.push_back({v.at(0), v.at(1), v.size() > 2 ? v[2] : NAN});
  }
  return out;
}

// What GDAL's KML driver reads: {"layers": [{"name", "features": [{"name",
// "type", "coords"}]}]}.
inline Json gdal_kml(const std::filesystem::path& file) {
  const CommandResult r = run_python_tool("pipeline_kml_read.py", {file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return Json::parse(r.out);
}

inline const Json* gdal_layer(const Json& kml, const std::string& name) {
  for (const Json& l : kml.at("layers")) {
    if (l.at("name").get<std::string>() == name) return &l;
  }
  return nullptr;
}

}  // namespace rc::test
