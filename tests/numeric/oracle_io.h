// File exchange with the Python reference tools of tests/tools (raw
// little-endian doubles in, text or raw doubles out).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/numtext.h"
#include "base/strings.h"
#include "geo/feature.h"
#include "numeric/contour.h"
#include "numeric/grid.h"

namespace rc::numeric::test {

inline void write_doubles(const std::filesystem::path& path, const std::vector<double>& v) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
  ASSERT_TRUE(f.good()) << path;
}

inline std::vector<double> read_doubles(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<double> v(bytes.size() / sizeof(double));
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(v.size() * sizeof(double)),
            reinterpret_cast<char*>(v.data()));
  return v;
}

// rows, cols, then X, Y, Z row by row.
inline void write_grid(const std::filesystem::path& path, const Grid& X, const Grid& Y, const Grid& Z) {
  std::vector<double> v{static_cast<double>(Z.rows()), static_cast<double>(Z.cols())};
  v.insert(v.end(), X.values().begin(), X.values().end());
  v.insert(v.end(), Y.values().begin(), Y.values().end());
  v.insert(v.end(), Z.values().begin(), Z.values().end());
  write_doubles(path, v);
}

// The lines of each level: "level L", then for each line "line N"
// followed by N lines "x y".
inline std::vector<std::vector<Polyline>> read_level_lines(const std::filesystem::path& path) {
  std::ifstream f(path);
  std::vector<std::vector<Polyline>> levels;
  std::string row;
  while (std::getline(f, row)) {
    const auto parts = base::split_ws(row);
    if (parts.empty()) continue;
    if (parts[0] == "level") {
      levels.emplace_back();
      continue;
    }
    EXPECT_FALSE(levels.empty()) << row;
    if (levels.empty()) continue;
    std::vector<Polyline>& lines = levels.back();
    if (parts[0] == "line") {
      lines.emplace_back();
      continue;
    }
    EXPECT_EQ(parts.size(), 2u) << row;
    if (parts.size() != 2 || lines.empty()) continue;
    lines.back().push_back({*base::parse_real(parts[0]), *base::parse_real(parts[1])});
  }
  return levels;
}

inline bool near(geo::XY a, geo::XY b, double tol) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

// Drops consecutive repeated points, and the closing point of a closed line.
// matplotlib computes a loop's last point from the other side of its edge, so
// points count as equal within tol here.
inline Polyline normalise(const Polyline& line, bool& closed, double tol) {
  Polyline out;
  for (const geo::XY& p : line) {
    if (out.empty() || !near(out.back(), p, tol)) out.push_back(p);
  }
  closed = out.size() > 2 && near(out.front(), out.back(), tol);
  if (closed) out.pop_back();
  return out;
}

// Every point of every line, repeated and closing points dropped, sorted.
inline std::vector<geo::XY> crossing_points(const std::vector<Polyline>& lines, double tol) {
  std::vector<geo::XY> pts;
  for (const Polyline& l : lines) {
    bool closed = false;
    const Polyline n = normalise(l, closed, tol);
    pts.insert(pts.end(), n.begin(), n.end());
  }
  std::sort(pts.begin(), pts.end(), [](geo::XY a, geo::XY b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return pts;
}

// Each point of `ours` matches a distinct point of `theirs` within tol, and the
// counts agree.
inline ::testing::AssertionResult same_points(const std::vector<geo::XY>& ours, const std::vector<geo::XY>& theirs,
                                              double tol) {
  if (ours.size() != theirs.size()) {
    return ::testing::AssertionFailure() << "counts differ: " << ours.size() << " vs " << theirs.size();
  }
  std::vector<bool> used(theirs.size(), false);
  size_t lo = 0;
  for (const geo::XY& p : ours) {
    while (lo < theirs.size() && theirs[lo].x < p.x - tol) ++lo;
    bool found = false;
    for (size_t j = lo; j < theirs.size() && theirs[j].x <= p.x + tol; ++j) {
      if (!used[j] && near(p, theirs[j], tol)) {
        used[j] = true;
        found = true;
        break;
      }
    }
    if (!found) return ::testing::AssertionFailure() << "no match for (" << p.x << ", " << p.y << ")";
  }
  return ::testing::AssertionSuccess();
}

// The same lines, in any order: open lines point by point in the same
// direction, closed loops up to where they start.
inline ::testing::AssertionResult same_lines(const std::vector<Polyline>& ours, const std::vector<Polyline>& theirs,
                                             double tol) {
  if (ours.size() != theirs.size()) {
    return ::testing::AssertionFailure() << "line counts differ: " << ours.size() << " vs " << theirs.size();
  }
  std::vector<bool> used(theirs.size(), false);
  for (size_t i = 0; i < ours.size(); ++i) {
    bool oc = false;
    const Polyline a = normalise(ours[i], oc, tol);
    bool matched = false;
    for (size_t j = 0; j < theirs.size() && !matched; ++j) {
      if (used[j]) continue;
      bool tc = false;
      const Polyline b = normalise(theirs[j], tc, tol);
      if (tc != oc || a.size() != b.size() || a.empty()) continue;
      for (size_t k = 0; k < (oc ? b.size() : 1) && !matched; ++k) {
        bool ok = true;
        for (size_t m = 0; m < a.size() && ok; ++m) ok = near(a[m], b[(k + m) % b.size()], tol);
        if (ok) matched = used[j] = true;
      }
    }
    if (!matched) {
      return ::testing::AssertionFailure() << "our line " << i << " (" << a.size() << " points, "
                                           << (oc ? "closed" : "open") << ") has no match";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rc::numeric::test
