// XML through libxml2: untrusted documents parsed safely, and documents
// written as pretty-printed UTF-8 with an XML declaration.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <string>
#include <string_view>

namespace rc::base {

struct XmlDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// UTF-8 text as libxml2's string type.
inline const xmlChar* xml_chars(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline const xmlChar* xml_chars(const std::string& s) { return xml_chars(s.c_str()); }

// Parses a whole document from bytes that may come from anyone: the parser
// never uses the network, loads no DTD, loads no external entity and
// substitutes no entity into the tree (an entity stays a reference; one
// that would expand past libxml2's amplification limits is an error). Throws
// std::runtime_error with the parser's message, line and column when the
// bytes are not well-formed XML. source names the file in messages.
// drop_blank_text drops the text nodes between elements that hold only
// white space, so that format_xml indents the document afresh.
XmlDocPtr parse_xml(std::string_view bytes, const std::string& source = "", bool drop_blank_text = false);

// The document as bytes: the declaration <?xml version="1.0"
// encoding="UTF-8"?>, then one element per line, each child indented two
// blanks below its parent (an element holding only text stays on its line).
// Throws std::runtime_error when libxml2 cannot write it.
std::string format_xml(xmlDoc* doc);

// A streaming xmlTextWriter whose output is appended to a string, for large
// documents of a regular shape that need no tree.
class XmlStringWriter {
 public:
  explicit XmlStringWriter(std::string& out);
  ~XmlStringWriter();
  XmlStringWriter(const XmlStringWriter&) = delete;
  XmlStringWriter& operator=(const XmlStringWriter&) = delete;

  xmlTextWriter* get() const { return writer_; }

 private:
  xmlTextWriter* writer_ = nullptr;
};

}  // namespace rc::base
