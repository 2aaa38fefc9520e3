#include "support/drawing_compare.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"

namespace rc::test {

namespace {

// A text as DXF groups: a code line and a value line each, line ends (LF or
// CR LF) left out. A last code without its value gets an empty one.
struct Groups {
  std::vector<std::string_view> lines;
  explicit Groups(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      at = end + 1;
    }
  }
  std::size_t size() const { return (lines.size() + 1) / 2; }
  std::string_view code(std::size_t g) const {
    std::string_view c = lines[2 * g];
    while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
    while (!c.empty() && c.back() == ' ') c.remove_suffix(1);
    return c;
  }
  std::string_view value(std::size_t g) const { return 2 * g + 1 < lines.size() ? lines[2 * g + 1] : ""; }
  bool has_value(std::size_t g) const { return 2 * g + 1 < lines.size(); }
  bool same_as(std::size_t g, const Groups& o, std::size_t og) const {
    return lines[2 * g] == o.lines[2 * og] && has_value(g) == o.has_value(og) && value(g) == o.value(og);
  }
};

// A value as the message shows it: quoted, long ones cut.
std::string shown(std::string_view v) {
  constexpr std::size_t kLongest = 80;
  if (v.size() <= kLongest) return "\"" + std::string(v) + "\"";
  return "\"" + std::string(v.substr(0, kLongest)) + "…\" (" + std::to_string(v.size()) + " bytes)";
}

// Where group g lies, from the groups before it: the section, the table or
// block it belongs to, the header variable or the record it belongs to and
// the record's number in the section, and for a VERTEX or SEQEND the entity
// that owns it.
struct Place {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::string section;
  std::string container;        // "table LAYER", "block *Model_Space"
  std::string variable;         // in the header: "$EXTMAX"
  std::size_t record = kNone;   // first group of the record holding g
  std::size_t ordinal = 0;      // the record's number in its section, from 1
  std::size_t entity = kNone;   // the entity owning a VERTEX or SEQEND
  std::size_t vertex = 0;       // that VERTEX's number in it, from 1
};

// The first value of a code in the record starting at group `start`.
std::string_view record_value(const Groups& t, std::size_t start, std::string_view code) {
  for (std::size_t g = start + 1; g < t.size() && t.code(g) != "0"; ++g) {
    if (t.code(g) == code) return t.value(g);
  }
  return {};
}

Place place_of(const Groups& t, std::size_t g) {
  Place p;
  std::size_t vertices = 0;
  // The groups before g, and g itself when a record starts at it.
  for (std::size_t i = 0; i <= g && i < t.size(); ++i) {
    if (t.code(i) == "9") p.variable = std::string(t.value(i));
    if (t.code(i) != "0") continue;
    const std::string_view kind = t.value(i);
    if (kind == "SECTION") {
      p = Place{};
      p.section = std::string(record_value(t, i, "2"));
      continue;
    }
    ++p.ordinal;
    p.record = i;
    p.variable.clear();
    if (kind == "TABLE") p.container = "table " + std::string(record_value(t, i, "2"));
    if (kind == "BLOCK") p.container = "block " + std::string(record_value(t, i, "2"));
    if (kind == "VERTEX") {
      ++vertices;
    } else if (kind != "SEQEND") {
      p.entity = i;
      vertices = 0;
    }
    p.vertex = vertices;
  }
  return p;
}

// "3DFACE, handle 2F1, layer "3D-MESH""
std::string record_text(const Groups& t, std::size_t start) {
  if (start >= t.size()) return "(the text has ended)";
  std::string out(t.value(start));
  std::string_view handle = record_value(t, start, "5");
  if (handle.empty()) handle = record_value(t, start, "105");
  if (!handle.empty()) out += ", handle " + std::string(handle);
  const std::string_view layer = record_value(t, start, "8");
  if (!layer.empty()) out += ", layer " + shown(layer);
  return out;
}

// The record at a place; a vertex names its entity too.
std::string describe_record(const Groups& t, const Place& p) {
  if (p.record == Place::kNone) return "(no record)";
  std::string out = record_text(t, p.record);
  const std::string_view kind = p.record < t.size() ? t.value(p.record) : "";
  if ((kind == "VERTEX" || kind == "SEQEND") && p.entity != Place::kNone && p.entity < p.record) {
    out += kind == "VERTEX" ? " (vertex " + std::to_string(p.vertex) + " of " : " (end of ";
    out += record_text(t, p.entity) + ")";
  }
  return out;
}

std::string group_text(const Groups& t, std::size_t g) {
  if (g >= t.size()) return "(the text has ended)";
  return "group " + std::string(t.code(g)) + " = " + shown(t.value(g));
}

// A section's groups: from its "0 SECTION" to after its "0 ENDSEC". A text
// without sections is one section without a name.
struct Section {
  std::string name;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<Section> sections_of(const Groups& t) {
  std::vector<Section> out;
  for (std::size_t g = 0; g < t.size(); ++g) {
    if (t.code(g) != "0" || t.value(g) != "SECTION") continue;
    Section s{std::string(record_value(t, g, "2")), g, g + 1};
    while (s.end < t.size() && !(t.code(s.end) == "0" && t.value(s.end) == "ENDSEC")) ++s.end;
    s.end = std::min(s.end + 1, t.size());
    out.push_back(s);
    g = s.end - 1;
  }
  if (out.empty()) out.push_back({"", 0, t.size()});
  return out;
}

const Section* section_named(const std::vector<Section>& list, const std::string& name) {
  for (const Section& s : list) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// The first groups of two ranges that differ, walking both in step; nothing
// when the ranges are equal.
std::optional<std::pair<std::size_t, std::size_t>> first_difference(const Groups& a, const Section& sa,
                                                                    const Groups& b, const Section& sb) {
  std::size_t ga = sa.begin, gb = sb.begin;
  while (ga < sa.end && gb < sb.end && a.same_as(ga, b, gb)) ++ga, ++gb;
  if (ga == sa.end && gb == sb.end) return std::nullopt;
  return std::pair{ga, gb};
}

// The record holding group g, briefly: "$EXTMAX", "VPORT, handle A".
std::string brief_place(const Groups& t, std::size_t g) {
  const Place p = place_of(t, g);
  if (!p.variable.empty()) return p.variable;
  return describe_record(t, p);
}

// The difference at ga / gb told in full: line, section, container, record
// (in both texts where they differ) and both groups.
void tell(::testing::AssertionResult& out, const Groups& a, std::size_t ga, const Groups& b, std::size_t gb) {
  const Place place = place_of(a, ga);
  const std::string record_a = place.variable.empty() ? describe_record(a, place) : place.variable;
  const Place place_b = place_of(b, gb);
  const std::string record_b = place_b.variable.empty() ? describe_record(b, place_b) : place_b.variable;
  out << "\n  at line " << 2 * ga + 1;
  if (ga != gb) out << " (actual: line " << 2 * gb + 1 << ")";
  out << " in " << (place.section.empty() ? "the text" : place.section);
  if (!place.container.empty()) out << ", " << place.container;
  if (place.variable.empty()) out << ", record " << place.ordinal;
  if (record_a == record_b) {
    out << ": " << record_a;
  } else {
    out << ":\n    expected: " << record_a << "\n    actual:   " << record_b;
  }
  out << "\n  expected " << group_text(a, ga) << "\n  actual   " << group_text(b, gb);
}

}  // namespace

::testing::AssertionResult same_drawing(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const Groups a(expected), b(actual);
  auto failure = ::testing::AssertionFailure();
  failure << "the drawings differ (expected: " << a.lines.size() << " lines, actual: " << b.lines.size() << ")";

  // Each section's first difference. The header (extents, next handle) and
  // the tables (the view) follow from the entities and say nothing of
  // which differ: the entities' difference is told in full, then the
  // blocks', then that of the first section in the text; the others briefly.
  const std::vector<Section> sa = sections_of(a), sb = sections_of(b);
  struct Found {
    std::string section;
    std::size_t ga, gb;
  };
  std::vector<Found> found;
  std::vector<std::string> alone;
  for (const Section& s : sa) {
    const Section* other = section_named(sb, s.name);
    if (!other) {
      alone.push_back(s.name + " only in the expected drawing");
    } else if (const auto d = first_difference(a, s, b, *other)) {
      found.push_back({s.name, d->first, d->second});
    }
  }
  for (const Section& s : sb) {
    if (!section_named(sa, s.name)) alone.push_back(s.name + " only in the actual drawing");
  }
  if (found.empty() && alone.empty()) {
    // Equal groups, different bytes: line ends, blanks after the last line.
    const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    return ::testing::AssertionFailure() << "the drawings hold the same groups but differ at byte "
                                         << (at.first - expected.begin()) << " (line ends?)";
  }
  std::size_t told = found.size();
  for (const char* first : {"ENTITIES", "BLOCKS"}) {
    for (std::size_t i = 0; i < found.size() && told == found.size(); ++i) {
      if (found[i].section == first) told = i;
    }
  }
  if (told == found.size() && !found.empty()) told = 0;
  if (told < found.size()) tell(failure, a, found[told].ga, b, found[told].gb);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i == told) continue;
    failure << "\n  " << (found[i].section.empty() ? "the text" : found[i].section) << " differs too, first at "
            << brief_place(a, found[i].ga);
  }
  for (const std::string& s : alone) failure << "\n  section " << s;
  return failure;
}

::testing::AssertionResult same_drawing_files(const std::filesystem::path& expected,
                                              const std::filesystem::path& actual) {
  const std::string a = base::read_file(expected);
  const std::string b = base::read_file(actual);
  ::testing::AssertionResult r = same_drawing(a, b);
  if (!r) r << "\n  expected: " << expected.string() << "\n  actual:   " << actual.string();
  return r;
}

}  // namespace rc::test
