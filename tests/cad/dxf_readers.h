// Running the independent DXF readers from the tests: ezdxf (through
// tests/tools/dxf_check.py) and GDAL's ogrinfo.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/test_support.h"

namespace rc::test {

// Drawings keep their reals to the micrometre: a value read back from a DXF
// file lies within half a millionth (and a rounding) of the value drawn.
inline constexpr double kDrawnTolerance = 5e-7 + 1e-9;

// The ezdxf summary of a file; fails the test when the reader cannot run.
inline Json ezdxf_summary(const std::filesystem::path& file) {
  const CommandResult r = run_python_tool("dxf_check.py", {file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  if (r.exit_code != 0 || r.out.empty()) return Json::parse("{}");
  return Json::parse(r.out);
}

// The ezdxf summaries of several files from one run of the reader (loading
// ezdxf costs about a second; a suite that makes many drawings reads them all
// at once). A file the reader could not read gives {"read_error": ...}.
inline std::vector<Json> ezdxf_summaries(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> args;
  for (const auto& f : files) args.push_back(f.string());
  if (args.size() == 1) args.push_back(args[0]);  // one file alone keeps the single-file exit status
  const CommandResult r = run_python_tool("dxf_check.py", args);
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  std::vector<Json> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(Json::parse(line));
  }
  out.resize(files.size(), Json::parse("{}"));
  return out;
}

// Audit messages as one text, for failure output.
inline std::string audit_text(const Json& s) {
  std::string out;
  for (const char* key : {"errors", "fixes"}) {
    if (!s.contains(key)) continue;
    for (const auto& e : s.at(key)) out += std::string(key) + ": " + e.at("message").get<std::string>() + "\n";
  }
  return out;
}

struct OgrFeature {
  std::string layer;
  std::string subclasses;
  std::string handle;
  std::string wkt;
  std::vector<double> coords() const {
    std::vector<double> out;
    const char* p = wkt.c_str();
    while (*p) {
      if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        p = end;
      } else {
        ++p;
      }
    }
    return out;
  }
};

// Features of the DXF "entities" layer as GDAL reads them. Strings are read
// as UTF-8 (GDAL 3.6 otherwise decodes every DXF by $DWGCODEPAGE, although
// R2007 and later files hold UTF-8). `merge_blocks` false gives one feature
// per entity of an inserted block.
inline std::vector<OgrFeature> ogr_features(const std::filesystem::path& file, bool merge_blocks) {
  const CommandResult r = run_command({"ogrinfo", "-ro", "-al", "--config", "DXF_ENCODING", "UTF-8", "--config",
                                       "DXF_MERGE_BLOCK_GEOMETRIES", merge_blocks ? "TRUE" : "FALSE",
                                       file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<OgrFeature> out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      out.emplace_back();
      continue;
    }
    if (out.empty()) continue;
    auto value = [&](const char* key) -> std::string {
      const std::string k = std::string("  ") + key + " (String) = ";
      return line.rfind(k, 0) == 0 ? line.substr(k.size()) : std::string();
    };
    if (auto v = value("Layer"); !v.empty()) out.back().layer = v;
    if (auto v = value("SubClasses"); !v.empty()) out.back().subclasses = v;
    if (auto v = value("EntityHandle"); !v.empty()) out.back().handle = v;
    if (line.rfind("  POINT", 0) == 0 || line.rfind("  LINESTRING", 0) == 0 || line.rfind("  POLYGON", 0) == 0 ||
        line.rfind("  MULTI", 0) == 0 || line.rfind("  GEOMETRYCOLLECTION", 0) == 0) {
      out.back().wkt = line.substr(2);
    }
  }
  return out;
}

// "Feature Count: N" of ogrinfo's summary.
inline long ogr_feature_count(const std::filesystem::path& file) {
  const CommandResult r = run_command({"ogrinfo", "-ro", "-al", "-so", file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto pos = r.out.find("Feature Count: ");
  if (pos == std::string::npos) return -1;
  return std::strtol(r.out.c_str() + pos + 15, nullptr, 10);
}

}  // namespace rc::test
