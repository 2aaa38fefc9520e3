// Our own reading of DXF text at the group-code level, for the checks that
// lenient readers skip: unique handles, owners and pointers that point at
// existing objects, entities owned by the block record they sit in, INSERTs
// naming existing blocks, layers and linetypes that exist, $HANDSEED above
// every handle, numbers that parse.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rc::test {

// Turns DXF text into records and cross-checks them, gathering faults as text in problems_ instead
// of throwing. Constructing a DxfStructure runs parse(), which pairs up lines, tests numeric
// values, groups the pairs into DxfRecords tagged with section and block, and then calls check().
// check() reads the finished records_ and header_ in several passes, building lookup maps first so
// that a record may refer to one later in the file. The query methods filter the same records_ for
// tests that look at particular entities or tables.
struct DxfRecord {
  std::string type;     // value of the code 0 line
  std::string section;  // HEADER, TABLES, BLOCKS, ENTITIES, OBJECTS...
  std::vector<std::pair<int, std::string>> tags;  // every pair after the code 0 line
  std::string handle;   // code 5 (105 for DIMSTYLE)
  std::string owner;    // the code 330 outside any 102 group
  std::string block;    // BLOCKS section: the block the record sits in

  // First value of a code, or "" when absent.
  std::string get(int code) const {
    for (const auto& [c, v] : tags) {
      if (c == code) return v;
    }
    return {};
  }
  // Keeps file order and repeats, which get() would cut to the first; the dictionary check needs
  // this because one dictionary lists many 350 entries.
  std::vector<std::string> all(int code) const {
    std::vector<std::string> out;
    for (const auto& [c, v] : tags) {
      if (c == code) out.push_back(v);
    }
    return out;
  }
  // from_chars leaves d untouched when nothing parses, so an absent or non-numeric value comes
  // back as NAN, which compares unequal to any expected number.
  double real(int code) const {
    const std::string s = get(code);
    double d = NAN;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
  }
  // One record can carry several code 100 markers, one per subclass level, so all of them are
  // scanned rather than just the first.
  bool has_subclass(std::string_view name) const {
    for (const auto& [c, v] : tags) {
      if (c == 100 && v == name) return true;
    }
    return false;
  }
};

// The pointers handed out by of_type() and entities_of() point into records_, so the DxfStructure
// must outlive them.
class DxfStructure {
 public:
  explicit DxfStructure(std::string_view text) { parse(text); }

  const std::vector<DxfRecord>& records() const { return records_; }
  // An empty list means the text passed. Tests can print the entries, which name the record type
  // and handle where one is known.
  const std::vector<std::string>& problems() const { return problems_; }
  const std::map<std::string, std::string>& header() const { return header_; }
  std::uint64_t handseed() const { return handseed_; }
  std::uint64_t max_handle() const { return max_handle_; }

  // Records of a type in a section ("" = any section).
  std::vector<const DxfRecord*> of_type(std::string_view type, std::string_view section = "") const {
    std::vector<const DxfRecord*> out;
    for (const auto& r : records_) {
      if (r.type == type && (section.empty() || r.section == section)) out.push_back(&r);
    }
    return out;
  }
  // Graphic entities of the model space ("") or of one block, in file order,
  // without VERTEX/SEQEND and the block's own BLOCK/ENDBLK.
  std::vector<const DxfRecord*> entities_of(std::string_view block = "") const {
    std::vector<const DxfRecord*> out;
    for (const auto& r : records_) {
      if (r.type == "VERTEX" || r.type == "SEQEND" || r.type == "BLOCK" || r.type == "ENDBLK") continue;
      if (block.empty() ? r.section == "ENTITIES" : (r.section == "BLOCKS" && r.block == block)) {
        out.push_back(&r);
      }
    }
    return out;
  }
  // Names of a symbol table's entries in file order.
  std::vector<std::string> table_names(std::string_view table) const {
    std::vector<std::string> out;
    for (const auto& r : records_) {
      // The TABLE record itself has type "TABLE", so asking for "LAYER" yields just the LAYER
      // entries and not their heading.
      if (r.section == "TABLES" && r.type == table) out.push_back(r.get(2));
    }
    return out;
  }

 private:
  std::vector<DxfRecord> records_;
  std::vector<std::string> problems_;
  std::map<std::string, std::string> header_;  // variable -> first value
  std::uint64_t handseed_ = 0;
  std::uint64_t max_handle_ = 0;

  void problem(std::string s) { problems_.push_back(std::move(s)); }

  // Succeeds only if the whole string is hex: "1F" gives 31, while "1G" fails because parsing
  // stops at the G. v may already have been changed on failure, so callers must test the result.
  static bool parse_hex(const std::string& s, std::uint64_t& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  }
  // Group codes whose values must be real numbers; parse() applies this before is_int_code(), and
  // the two sets of ranges do not overlap.
  static bool is_real_code(int c) {
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059);
  }
  static bool is_int_code(int c) {
    return (c >= 60 && c <= 99) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
           (c >= 400 && c <= 409) || (c >= 1060 && c <= 1071);
  }

  void parse(std::string_view text) {
    // Pairs of lines: code, value.
    std::vector<std::pair<int, std::string>> pairs;
    size_t pos = 0;
    auto next_line = [&](std::string& line) {
      // After the last line pos is at or past the end, so a final newline does not produce an
      // extra empty line.
      if (pos >= text.size()) return false;
      size_t e = text.find('\n', pos);
      if (e == std::string_view::npos) e = text.size();
      line.assign(text.substr(pos, e - pos));
      pos = e + 1;
      return true;
    };
    std::string code_line, value;
    while (next_line(code_line)) {
      // The unpaired code line is dropped, and the pairs read so far still go through the
      // remaining checks.
      if (!next_line(value)) {
        problem("odd number of lines at the end");
        break;
      }
      if (!value.empty() && value.back() == '\r') value.pop_back();
      // from_chars does not skip blanks, so the padding in a code line such as "  0" is stepped
      // over first. A blank line has no such position and is rejected before the pointer
      // arithmetic uses it.
      size_t b = code_line.find_first_not_of(' ');
      int code = 0;
      if (b == std::string::npos ||
          std::from_chars(code_line.data() + b, code_line.data() + code_line.size(), code).ptr !=
              code_line.data() + code_line.size()) {
        problem("bad group code line '" + code_line + "'");
        // Once a code line is unreadable, the pairing of codes with values can't be relied on, so
        // parsing ends here: no records are built and check() does not run.
        return;
      }
      pairs.emplace_back(code, value);
    }
    // The expected ending is 8 characters long; the size test comes first so that the subtraction
    // can't wrap around on short text.
    if (text.size() < 9 || text.substr(text.size() - 8) != "  0\nEOF\n") problem("file does not end with EOF");

    // Values: numbers that parse, and are finite.
    for (const auto& [c, v] : pairs) {
      if (is_real_code(c)) {
        double d = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), d);
        // Comparing r.ptr with the end rejects trailing characters: "1.5x" parses as 1.5 but stops
        // before the x. The isfinite test is separate because from_chars accepts "inf" and "nan".
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d)) {
          problem("code " + std::to_string(c) + ": '" + v + "' is not a real");
        }
      } else if (is_int_code(c)) {
        long long n = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
          problem("code " + std::to_string(c) + ": '" + v + "' is not an integer");
        }
      }
    }

    // Sections, header variables, records.
    std::string section;
    std::vector<std::string> sections;
    std::string current_block;
    for (size_t i = 0; i < pairs.size(); ++i) {
      // The grouping below consumes everything up to the next code 0, so this is reached only by
      // pairs that come before the first code 0.
      if (pairs[i].first != 0) {
        problem("pair outside a record: code " + std::to_string(pairs[i].first));
        continue;
      }
      DxfRecord r;
      r.type = pairs[i].second;
      size_t j = i + 1;
      while (j < pairs.size() && pairs[j].first != 0) r.tags.push_back(pairs[j++]);
      // j is at the next code 0 or the end; stepping back one lets the loop's ++i land exactly
      // there.
      i = j - 1;
      if (r.type == "SECTION") {
        section = r.get(2);
        sections.push_back(section);
        if (section == "HEADER") {
          std::string var;
          for (const auto& [c, v] : r.tags) {
            // Code 9 names a variable and the pairs after it are its values. Only the first is
            // kept, so a point given as codes 10, 20, 30 is stored as its code 10 value.
            if (c == 9) {
              var = v;
            } else if (!var.empty() && !header_.count(var)) {
              header_[var] = v;
            }
          }
        }
        continue;
      }
      if (r.type == "ENDSEC" || r.type == "EOF") {
        if (r.type == "ENDSEC") section.clear();
        continue;
      }
      r.section = section;
      if (section == "BLOCKS") {
        // The name is set before r.block is filled in and cleared after, so the BLOCK and ENDBLK
        // records count as inside their own block. The owner check in check() depends on this.
        if (r.type == "BLOCK") current_block = r.get(2);
        r.block = current_block;
        if (r.type == "ENDBLK") current_block.clear();
      }
      // Handle and owner.
      r.handle = r.get(r.type == "DIMSTYLE" ? 105 : 5);
      // Code 102 opens a group with a value starting with "{" and closes it with any other. In 102
      // "{ACAD_REACTORS", 330 "1F", 102 "}", 330 "2", the first 330 is at depth 1 and is passed
      // over, so the owner is "2".
      int depth = 0;
      for (const auto& [c, v] : r.tags) {
        if (c == 102) depth += (v.size() > 0 && v[0] == '{') ? 1 : -1;
        if (c == 330 && depth == 0 && r.owner.empty()) r.owner = v;
      }
      records_.push_back(std::move(r));
    }
    const std::vector<std::string> want{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
    // Vector comparison covers order as well as presence, so a repeated, missing or swapped
    // section is reported.
    if (sections != want) problem("sections are not HEADER CLASSES TABLES BLOCKS ENTITIES OBJECTS");
    check();
  }

  void check() {
    // Indexing with [] adds an empty value for a missing variable, so an absent $ACADVER fails the
    // comparison like a wrong one.
    if (header_["$ACADVER"] != "AC1032") problem("$ACADVER is not AC1032");
    if (!parse_hex(header_["$HANDSEED"], handseed_)) problem("$HANDSEED missing or not hex");

    // Handles: present and unique.
    std::map<std::string, const DxfRecord*> by_handle;
    for (const auto& r : records_) {
      // These two record types carry neither handle nor owner in DXF, so both this pass and the
      // next skip them.
      if (r.type == "CLASS" || r.type == "ENDTAB") continue;
      std::uint64_t h = 0;
      // Handle 0 is the null handle and can't identify an object, so it counts as missing.
      if (!parse_hex(r.handle, h) || h == 0) {
        problem(r.type + " without a handle");
        continue;
      }
      max_handle_ = std::max(max_handle_, h);
      if (!by_handle.emplace(r.handle, &r).second) problem("handle " + r.handle + " used twice");
    }
    // $HANDSEED is the next free handle, so equality fails too: with a highest handle of 2F, 30
    // passes and 2F does not.
    if (handseed_ <= max_handle_) problem("$HANDSEED not above every handle");

    auto exists = [&](const std::string& h) { return by_handle.count(h) > 0; };

    // Owners and pointers.
    for (const auto& r : records_) {
      if (r.type == "CLASS" || r.type == "ENDTAB") continue;
      // Tables and top-level dictionaries may have the null owner "0"; anything else must name an
      // existing record.
      const bool root_level = r.type == "TABLE" || (r.type == "DICTIONARY" && r.owner == "0");
      if (r.owner.empty()) {
        problem(r.type + " " + r.handle + " has no owner");
      } else if (!(root_level && r.owner == "0") && !exists(r.owner)) {
        problem(r.type + " " + r.handle + " owner " + r.owner + " does not exist");
      }
      for (const auto& [c, v] : r.tags) {
        // Tags inside 102 groups are covered too, so reactor lists must point at existing records.
        // A null "0" passes for code 340 on any record, but for 330 only at root level.
        const bool pointer = c == 330 || c == 340 || c == 347 || c == 350 || c == 360 || c == 390;
        if (pointer && !(c == 340 && v == "0") && !(c == 330 && v == "0" && root_level) && !exists(v)) {
          problem(r.type + " " + r.handle + " code " + std::to_string(c) + " points at missing " + v);
        }
      }
      const bool graphic = r.section == "ENTITIES" || (r.section == "BLOCKS");
      if (graphic && !r.has_subclass("AcDbEntity")) problem(r.type + " " + r.handle + " without AcDbEntity");
      if (r.section == "TABLES" && r.type != "TABLE" && !r.has_subclass("AcDbSymbolTableRecord")) {
        problem(r.type + " " + r.handle + " without AcDbSymbolTableRecord");
      }
    }

    // Dictionary entries are owned by their dictionary.
    for (const auto& r : records_) {
      if (r.type != "DICTIONARY" && r.type != "ACDBDICTIONARYWDFLT") continue;
      for (const auto& h : r.all(350)) {
        auto it = by_handle.find(h);
        // An entry whose handle is missing is skipped here, since the pointer check has already
        // reported it through code 350.
        if (it != by_handle.end() && it->second->owner != r.handle) {
          problem("dictionary entry " + h + " not owned by dictionary " + r.handle);
        }
      }
    }

    // Block records and blocks.
    std::map<std::string, std::string> record_by_name;  // name -> handle
    for (const auto& r : records_) {
      if (r.section == "TABLES" && r.type == "BLOCK_RECORD") record_by_name[r.get(2)] = r.handle;
    }
    std::set<std::string> block_names;
    for (const auto& r : records_) {
      if (r.type == "BLOCK") {
        block_names.insert(r.get(2));
        if (!record_by_name.count(r.get(2))) problem("BLOCK " + r.get(2) + " without BLOCK_RECORD");
      }
    }
    // The loop above finds blocks without a record; this one finds the reverse, so together they
    // require the two sets of names to match.
    for (const auto& [name, h] : record_by_name) {
      if (!block_names.count(name)) problem("BLOCK_RECORD " + name + " without BLOCK");
    }

    // Entity owners: block record of their block, *Model_Space's in ENTITIES,
    // the POLYLINE for VERTEX and SEQEND.
    std::string last_polyline;
    const std::string model = record_by_name.count("*Model_Space") ? record_by_name["*Model_Space"] : "";
    for (const auto& r : records_) {
      if (r.section != "ENTITIES" && r.section != "BLOCKS") continue;
      std::string want;
      if (r.type == "VERTEX" || r.type == "SEQEND") {
        want = last_polyline;
      } else if (r.section == "ENTITIES") {
        want = model;
      } else {
        // "?" is not a hex handle, so a record in an unregistered block is reported as a mismatch
        // instead of passing by chance.
        want = record_by_name.count(r.block) ? record_by_name[r.block] : "?";
      }
      if (r.owner != want) problem(r.type + " " + r.handle + " owned by " + r.owner + ", expected " + want);
      if (r.type == "POLYLINE") last_polyline = r.handle;
      if (r.type == "INSERT" && !record_by_name.count(r.get(2))) {
        problem("INSERT " + r.handle + " names missing block " + r.get(2));
      }
    }

    // Layers and linetypes that entities and layers use exist.
    std::set<std::string> layers, ltypes;
    // Names are collected in a full pass before any use is tested. Matching is exact, and a record
    // without code 8 looks up "" as its layer.
    for (const auto& r : records_) {
      if (r.section == "TABLES" && r.type == "LAYER") layers.insert(r.get(2));
      if (r.section == "TABLES" && r.type == "LTYPE") ltypes.insert(r.get(2));
    }
    for (const auto& r : records_) {
      if ((r.section == "ENTITIES" || r.section == "BLOCKS") && !layers.count(r.get(8))) {
        problem(r.type + " " + r.handle + " on missing layer '" + r.get(8) + "'");
      }
      if (r.section == "TABLES" && r.type == "LAYER" && !ltypes.count(r.get(6))) {
        problem("layer " + r.get(2) + " uses missing linetype " + r.get(6));
      }
    }

    // Table counts (code 70 of TABLE) match their entries.
    for (const auto& r : records_) {
      if (r.type != "TABLE") continue;
      const std::string name = r.get(2);
      const size_t n = table_names(name).size();
      // The count is compared as text: a LAYER table with three LAYER records must have exactly
      // "3" in code 70.
      if (r.get(70) != std::to_string(n)) problem("TABLE " + name + " count " + r.get(70) + " for " + std::to_string(n));
    }
  }
};

}  // namespace rc::test
