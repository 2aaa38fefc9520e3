/*
 * Makes names fit for drawings and files by replacing or dropping characters, and finds unused
 * names by adding a numeric suffix. The character rules work on code points, so a multi-byte
 * letter is judged as one character. Different inputs can end up with the same name, which is why
 * the suffix helpers exist.
 */
#include "pipeline/names.h"

#include "base/files.h"
#include "base/strings.h"
#include "base/unicode.h"
#include "vectortext/vector_text.h"

namespace rc::pipeline {

std::string plan_clean_name(std::string_view name) {
  std::string out;
  // Both "A.1" and "A 1" become "A_1" here.
  for (char32_t c : base::to_utf32(vectortext::remove_vietnamese_accents(name))) {
    const bool keep = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-';
    out += keep ? static_cast<char>(c) : '_';
  }
  return out;
}

std::string safe_prefix(std::string_view v_name) {
  std::u32string s = base::to_utf32(vectortext::remove_vietnamese_accents(v_name));
  // Comma and blank are replaced one for one, so "A, B" gives "A__B"; dxf_safe has no such extra
  // cases.
  for (char32_t& c : s) {
    if (c == U',' || c == U' ' || cad::is_forbidden_name_char(c)) c = U'_';
  }
  return base::to_utf8(s);
}

std::string dxf_safe(std::string_view text) {
  std::u32string s = base::to_utf32(text);
  for (char32_t& c : s) {
    if (cad::is_forbidden_name_char(c)) c = U'_';
  }
  return base::to_utf8(s);
}

std::string sanitise_feature_name(std::string_view name) {
  std::u32string kept;
  for (char32_t c : base::to_utf32(name)) {
    if (base::is_letter(c) || base::is_numeric(c) || c == U' ' || c == U'_') kept += c;
  }
  // Trimming comes before blanks become "_", so " Lot 1 " gives "Lot_1" and not "_Lot_1_". A name
  // with nothing kept gives an empty string.
  size_t b = 0, e = kept.size();
  while (b < e && kept[b] == U' ') ++b;
  while (e > b && kept[e - 1] == U' ') --e;
  std::u32string out = kept.substr(b, e - b);
  for (char32_t& c : out) {
    if (c == U' ') c = U'_';
  }
  return base::to_utf8(out);
}

std::string file_safe_name(std::string_view text) {
  std::u32string s = base::to_utf32(text);
  for (char32_t& c : s) {
    if (c < 0x20 || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'/' || c == U'\\' || c == U'|' ||
        c == U'?' || c == U'*') {
      c = U'_';
    }
  }
  return base::to_utf8(s);
}

std::string map_name(std::string_view kml_path) {
  const std::string kml_name = base::path_to_utf8(base::path_from_utf8(kml_path).filename());
  return base::replace_all(kml_name, ".kml", "");
}

// Nothing is reserved here: the caller must record the result before asking again, or the same
// name comes back.
std::string first_free_name(const std::string& base, const std::function<bool(const std::string&)>& taken) {
  if (!taken(base)) return base;
  for (int k = 2;; ++k) {
    std::string candidate = base + "_" + std::to_string(k);
    if (!taken(candidate)) return candidate;
  }
}

// The first suffix is _1, where first_free_name starts at _2.
std::string unique_block_name(const cad::Document& doc, const std::string& base) {
  if (!doc.has_block(base)) return base;
  for (int k = 1;; ++k) {
    std::string candidate = base + "_" + std::to_string(k);
    if (!doc.has_block(candidate)) return candidate;
  }
}

}  // namespace rc::pipeline
