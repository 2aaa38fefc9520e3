/*
 * Turns bytes into a libxml2 tree, and a tree or a stream of writer calls into a string. Both ways
 * of writing pass through append_to_string, which reports failure by its return value, while the
 * functions around it turn libxml2's failures into std::runtime_error.
 */
#include "base/xml.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <stdexcept>

#include "base/strings.h"

namespace rc::base {

namespace {

struct CtxtFree {
  void operator()(xmlParserCtxt* c) const noexcept { xmlFreeParserCtxt(c); }
};

std::string parser_error(xmlParserCtxt* ctxt) {
  const xmlError* e = xmlCtxtGetLastError(ctxt);
  if (!e || !e->message) return "Tệp không phải XML hợp lệ";
  std::string msg(rstrip(e->message));
  if (e->line > 0) msg += ", line " + std::to_string(e->line);
  if (e->int2 > 0) msg += ", column " + std::to_string(e->int2);
  return msg;
}

// Output callback of libxml2's writers (called from C: nothing may be thrown).
int append_to_string(void* ctx, const char* buf, int len) noexcept {
  try {
    static_cast<std::string*>(ctx)->append(buf, static_cast<size_t>(len));
    return len;
  } catch (...) {
    return -1;
  }
}

}  // namespace

XmlDocPtr parse_xml(std::string_view bytes, const std::string& source, bool drop_blank_text) {
  // libxml2 takes the length as an int; a larger size would be garbled by the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) throw std::runtime_error("Tệp quá lớn để đọc (trên 2 GB)");
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw std::runtime_error("Không đủ bộ nhớ cho bộ đọc XML");
  // Never XML_PARSE_NOENT (substitution) nor XML_PARSE_DTDLOAD: external
  // entities and DTDs stay unloaded. Messages are collected, not printed.
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (drop_blank_text) options |= XML_PARSE_NOBLANKS;
  XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                  source.empty() ? nullptr : source.c_str(), nullptr, options));
  if (!doc || !ctxt->wellFormed) throw std::runtime_error(parser_error(ctxt.get()));
  return doc;
}

std::string format_xml(xmlDoc* doc) {
  std::string out;
  xmlSaveCtxt* save = xmlSaveToIO(append_to_string, nullptr, &out, "UTF-8", XML_SAVE_FORMAT);
  if (!save) throw std::runtime_error("Không đủ bộ nhớ để ghi XML");
  const long written = xmlSaveDoc(save, doc);
  // xmlSaveClose flushes what is buffered and reports the first error.
  const int closed = xmlSaveClose(save);
  if (written < 0 || closed < 0) throw std::runtime_error("Không ghi được XML");
  return out;
}

XmlStringWriter::XmlStringWriter(std::string& out) {
  xmlOutputBuffer* ob = xmlOutputBufferCreateIO(append_to_string, nullptr, &out, nullptr);
  if (!ob) throw std::runtime_error("Không đủ bộ nhớ để ghi XML");
  writer_ = xmlNewTextWriter(ob);  // owns ob from here
  if (!writer_) {
    // The buffer is still ours when no writer was made, and the destructor does not run after a
    // constructor that throws.
    xmlOutputBufferClose(ob);
    throw std::runtime_error("Không đủ bộ nhớ để ghi XML");
  }
}

// Freeing the writer flushes its buffer into the string, so the string must outlive this object
// and may lack its last text until then.
XmlStringWriter::~XmlStringWriter() { xmlFreeTextWriter(writer_); }

}  // namespace rc::base
