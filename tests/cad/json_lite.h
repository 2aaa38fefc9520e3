// A small JSON reader for the summaries that the Python readers print.
// Numbers keep full double precision (std::from_chars), so coordinates read
// back by the reader can be compared exactly with what was written.
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rc::test {

// One parsed JSON value. The parse helpers share the position i by reference: each starts at i and
// leaves it just past what it consumed, so they can be chained without looking back. Failures are
// thrown, never returned. Arrays and objects sit behind shared pointers, so copying a Json shares
// its container with the copy.
class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::map<std::string, Json>;

  Json() = default;
  // Exactly one value is accepted: after it only whitespace may follow, so "1 2" throws instead of
  // yielding 1.
  static Json parse(std::string_view text) {
    size_t i = 0;
    Json v = parse_value(text, i);
    skip_ws(text, i);
    if (i != text.size()) throw std::runtime_error("JSON: trailing text");
    return v;
  }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_object() const { return std::holds_alternative<std::shared_ptr<Object>>(v_); }
  bool is_array() const { return std::holds_alternative<std::shared_ptr<Array>>(v_); }
  // Answers false for a value that is no object, where operator[] would throw
  // std::bad_variant_access.
  bool has(const std::string& key) const { return is_object() && obj().count(key) > 0; }

  const Json& operator[](const std::string& key) const {
    const Object& o = obj();
    auto it = o.find(key);
    if (it == o.end()) throw std::runtime_error("JSON: no key " + key);
    return it->second;
  }
  const Json& operator[](size_t i) const { return arr().at(i); }
  // Anything but an array is taken for an object, so asking a string, number or null for its size
  // throws std::bad_variant_access.
  size_t size() const { return is_array() ? arr().size() : obj().size(); }
  const Array& arr() const { return *std::get<std::shared_ptr<Array>>(v_); }
  const Object& obj() const { return *std::get<std::shared_ptr<Object>>(v_); }
  double num() const { return std::get<double>(v_); }
  // Truncates toward zero, 2.9 giving 2; the number must fit in an int.
  int integer() const { return static_cast<int>(std::get<double>(v_)); }
  bool boolean() const { return std::get<bool>(v_); }
  const std::string& str() const { return std::get<std::string>(v_); }

 private:
  // std::monostate stands for null, which is also what a default-constructed Json holds. The
  // pointers break the recursion, since Json is still incomplete here and cannot contain itself by
  // value.
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> v_;

  static void skip_ws(std::string_view t, size_t& i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  }
  static void expect(std::string_view t, size_t& i, char c) {
    skip_ws(t, i);
    if (i >= t.size() || t[i] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
    ++i;
  }
  // Appends one code point as one to four bytes, six bits per continuation byte: 0x20AC becomes E2
  // 82 AC.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  static unsigned hex4(std::string_view t, size_t& i) {
    if (i + 4 > t.size()) throw std::runtime_error("JSON: bad escape");
    unsigned v = 0;
    std::from_chars(t.data() + i, t.data() + i + 4, v, 16);
    i += 4;
    return v;
  }
  static std::string parse_string(std::string_view t, size_t& i) {
    expect(t, i, '"');
    std::string out;
    while (i < t.size() && t[i] != '"') {
      if (t[i] != '\\') {
        out += t[i++];
        continue;
      }
      ++i;
      // at() throws std::out_of_range when the text ends right after the backslash.
      const char e = t.at(i++);
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = hex4(t, i);
          // Code points above 0xFFFF arrive as two escapes; the length test makes sure a whole
          // second one is there. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp < 0xDC00 && i + 6 <= t.size() && t[i] == '\\' && t[i + 1] == 'u') {
            i += 2;
            const unsigned lo = hex4(t, i);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          put_utf8(out, cp);
          break;
        }
        // Covers the quote, backslash and slash, which stand for themselves.
        default: out += e;
      }
    }
    // The loop also ends when the text runs out, and then this throws for the unterminated string.
    expect(t, i, '"');
    return out;
  }
  static Json parse_value(std::string_view t, size_t& i) {
    skip_ws(t, i);
    if (i >= t.size()) throw std::runtime_error("JSON: unexpected end");
    Json j;
    const char c = t[i];
    if (c == '{') {
      ++i;
      auto o = std::make_shared<Object>();
      skip_ws(t, i);
      if (t[i] == '}') {
        ++i;
      } else {
        while (true) {
          // A comma leads back here, so a trailing one fails for want of a quote. A repeated key
          // keeps its last value.
          std::string k = parse_string(t, i);
          expect(t, i, ':');
          (*o)[k] = parse_value(t, i);
          skip_ws(t, i);
          if (t[i] == ',') {
            ++i;
            continue;
          }
          expect(t, i, '}');
          break;
        }
      }
      j.v_ = o;
    } else if (c == '[') {
      ++i;
      auto a = std::make_shared<Array>();
      skip_ws(t, i);
      if (t[i] == ']') {
        ++i;
      } else {
        while (true) {
          a->push_back(parse_value(t, i));
          skip_ws(t, i);
          if (t[i] == ',') {
            ++i;
            continue;
          }
          expect(t, i, ']');
          break;
        }
      }
      j.v_ = a;
    } else if (c == '"') {
      j.v_ = parse_string(t, i);
    } else if (t.substr(i, 4) == "true") {
      i += 4;
      j.v_ = true;
    } else if (t.substr(i, 5) == "false") {
      i += 5;
      j.v_ = false;
    } else if (t.substr(i, 4) == "null") {
      // j already holds null, so only the position moves.
      i += 4;
    } else {
      double d = 0;
      // Reads the longest number from i and stops there: for "12.5," r.ptr is at the comma, which
      // the caller then handles. Unknown words end up here too and throw.
      auto r = std::from_chars(t.data() + i, t.data() + t.size(), d);
      if (r.ec != std::errc()) throw std::runtime_error("JSON: bad number");
      i = static_cast<size_t>(r.ptr - t.data());
      j.v_ = d;
    }
    return j;
  }
};

}  // namespace rc::test
