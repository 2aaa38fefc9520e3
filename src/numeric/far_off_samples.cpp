#include "numeric/far_off_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/work_pool.h"

namespace rc::numeric {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kRowsPerPart = 4096;
// The nearest neighbours that rule most samples out before the full search.
constexpr std::size_t kPrefilter = 8;
static_assert(kPrefilter > kFarOffFollowers && kPrefilter <= kFarOffMinNeighbours);

// The median of v (the upper one of an even count), reordering v; NaN for
// an empty v.
double median_of(std::vector<double>& v) {
  if (v.empty()) return kNaN;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// Sectors of directions around a sample, each of which speaks once for the
// ground: neighbours crowded on one side (the dense vertices of a parcel's
// outline beside a coarse lattice) measure the ground along their own line
// and must not speak for every direction.
constexpr std::size_t kSectors = 8;

// Room for a row's numbers, one per part of the work.
struct Scratch {
  std::vector<double> heights, values, turns;
  std::array<std::vector<double>, kSectors> sectors;
};

// Runs f(row, scratch) for rows 0..n-1 on the pool.
template <class F>
void for_rows(std::size_t n, F&& f) {
  const std::size_t parts = (n + kRowsPerPart - 1) / kRowsPerPart;
  base::WorkPool::shared().run(parts, [&](std::size_t part, std::size_t) {
    Scratch scratch;
    const std::size_t end = std::min(n, (part + 1) * kRowsPerPart);
    for (std::size_t row = part * kRowsPerPart; row < end; ++row) f(row, scratch);
  });
}

// The direction from a to b in turns (0 to 1, from west).
double turn_to(geo::XY a, geo::XY b) {
  return (std::atan2(b.y - a.y, b.x - a.x) + std::numbers::pi) / (2 * std::numbers::pi);
}

// The median over the sectors around `at` of the median of the values of
// the neighbours in each; NaN without a value. Also leaves in scratch.turns
// the directions to every neighbour.
template <class Value>
double median_by_sector(geo::XY at, std::span<const std::uint32_t> of, std::span<const geo::XY> xy, Value&& value,
                        Scratch& scratch) {
  for (std::vector<double>& v : scratch.sectors) v.clear();
  scratch.turns.clear();
  for (std::size_t j = 0; j < of.size() && of[j] != SampleNeighbours::kNone; ++j) {
    const double turn = turn_to(at, xy[of[j]]);
    scratch.turns.push_back(turn);
    const double v = value(j);
    if (std::isfinite(v)) scratch.sectors[std::min(kSectors - 1, static_cast<std::size_t>(turn * kSectors))].push_back(v);
  }
  scratch.values.clear();
  for (std::vector<double>& v : scratch.sectors) {
    if (!v.empty()) scratch.values.push_back(median_of(v));
  }
  return median_of(scratch.values);
}

// Neighbours leaving a wider gap of directions than this (in turns) lie to
// one side of the sample.
constexpr double kOneSidedGap = 200.0 / 360.0;

// The widest gap between the directions `turns` (in turns, 0 to 1) around
// a point, reordering them.
double widest_gap(std::vector<double>& turns) {
  if (turns.empty()) return 1;
  std::sort(turns.begin(), turns.end());
  double widest = turns.front() + 1 - turns.back();
  for (std::size_t i = 1; i < turns.size(); ++i) widest = std::max(widest, turns[i] - turns[i - 1]);
  return widest;
}

// Each row's own slope: its slopes (height difference over distance) to its
// neighbours, their median by sector.
std::vector<double> own_slopes(const SampleNeighbours& nb, std::span<const geo::XY> xy, std::span<const double> z) {
  std::vector<double> slope(nb.rows(), kNaN);
  for_rows(nb.rows(), [&](std::size_t row, Scratch& scratch) {
    const std::size_t i = nb.sample[row];
    const auto of = nb.of(row);
    const auto dist = nb.distances_of(row);
    slope[row] = median_by_sector(
        xy[i], of, xy, [&](std::size_t j) { return std::abs(z[of[j]] - z[i]) / dist[j]; }, scratch);
  });
  return slope;
}

// Where input index i stands in the sorted list `sorted`, or npos.
std::size_t position_in(const std::vector<std::size_t>& sorted, std::size_t i) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), i);
  return at != sorted.end() && *at == i ? static_cast<std::size_t>(at - sorted.begin()) : std::size_t(-1);
}

}  // namespace

std::vector<FarOffSample> find_far_off_samples(const NearestLookup& lookup, std::span<const geo::XY> xy,
                                               std::span<const double> z, std::span<const std::size_t> samples) {
  std::vector<std::size_t> asked;
  asked.reserve(samples.size());
  for (const std::size_t i : samples) {
    if (i < z.size() && i < xy.size() && std::isfinite(z[i])) asked.push_back(i);
  }
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());

  // Most samples are ruled out by their nearest few alone: a far-off sample
  // stands more than kFarOffTolerance beyond all but kFarOffFollowers of its
  // kFarOffNeighbours nearest, so beyond at least kPrefilter -
  // kFarOffFollowers of its kPrefilter nearest (they are the first of them).
  // Of a block rising as no ground does, the corners pass this.
  const std::vector<std::size_t> judged = [&] {
    const SampleNeighbours few = lookup.neighbours_of(asked, kPrefilter);
    std::vector<char> keep(asked.size(), 0);
    for_rows(asked.size(), [&](std::size_t row, Scratch&) {
      const double zi = z[asked[row]];
      std::size_t below = 0, above = 0;
      for (const std::uint32_t j : few.of(row)) {
        if (j == SampleNeighbours::kNone) return;  // too few samples to judge
        below += z[j] < zi - kFarOffTolerance;
        above += z[j] > zi + kFarOffTolerance;
      }
      keep[row] = below >= kPrefilter - kFarOffFollowers || above >= kPrefilter - kFarOffFollowers;
    });
    std::vector<std::size_t> out;
    for (std::size_t row = 0; row < asked.size(); ++row) {
      if (keep[row]) out.push_back(asked[row]);
    }
    return out;
  }();
  const SampleNeighbours nb = lookup.neighbours_of(judged, kFarOffNeighbours);

  // The neighbours' own slopes need their own neighbours.
  std::vector<std::size_t> around;
  for (const std::uint32_t j : nb.index) {
    if (j != SampleNeighbours::kNone) around.push_back(j);
  }
  std::sort(around.begin(), around.end());
  around.erase(std::unique(around.begin(), around.end()), around.end());
  const std::vector<double> around_slope = own_slopes(lookup.neighbours_of(around, kFarOffNeighbours), xy, z);
  const auto slope_of = [&](std::size_t i) { return around_slope[position_in(around, i)]; };

  std::vector<FarOffSample> verdict(judged.size());
  std::vector<char> far(judged.size(), 0);
  for_rows(judged.size(), [&](std::size_t row, Scratch& scratch) {
    const std::size_t i = judged[row];
    const auto of = nb.of(row);
    const auto dist = nb.distances_of(row);
    std::vector<double>& h = scratch.heights;
    h.clear();
    for (std::size_t j = 0; j < nb.k && of[j] != SampleNeighbours::kNone; ++j) h.push_back(z[of[j]]);
    if (h.size() < kFarOffMinNeighbours) return;
    const double median_slope = median_by_sector(xy[i], of, xy, [&](std::size_t j) { return slope_of(of[j]); }, scratch);
    if (!std::isfinite(median_slope)) return;
    double slope = kFarOffSlopeMargin * median_slope;
    // Neighbours all to one side (a corner of the samples) say nothing of
    // the ground's slope toward the sample: there only a rise that no
    // ground has between them tells a glitch.
    if (widest_gap(scratch.turns) > kOneSidedGap) slope = std::max(slope, kFarOffSteepestGround);
    std::sort(h.begin(), h.end());
    // How far the sample stands beyond all but `followers` of its
    // neighbours, over the bound `slope` sets there.
    const auto excess = [&](std::size_t followers, double slope_bound) {
      if (h.size() <= followers) return 0.0;
      const double rise = z[i] - h[h.size() - 1 - followers];
      const double drop = h[followers] - z[i];
      return std::max(rise, drop) / (slope_bound * dist[followers] + kFarOffTolerance);
    };
    const double single = excess(kFarOffFollowers, slope);
    const double block = excess(kFarOffBlockFollowers, kFarOffNoGroundSlope);
    if (!(single > 1) && !(block > 1)) return;
    const double mid = h.size() % 2 ? h[h.size() / 2] : 0.5 * (h[h.size() / 2 - 1] + h[h.size() / 2]);
    const bool as_single = single > 1;
    verdict[row] = {i, z[i], z[i] - mid, as_single ? single : block,
                    dist[as_single ? kFarOffFollowers : kFarOffBlockFollowers]};
    far[row] = 1;
  });

  std::vector<FarOffSample> out;
  for (std::size_t row = 0; row < judged.size(); ++row) {
    if (far[row]) out.push_back(verdict[row]);
  }
  std::sort(out.begin(), out.end(), [](const FarOffSample& a, const FarOffSample& b) {
    const double da = std::abs(a.offset), db = std::abs(b.offset);
    return da != db ? da > db : a.sample < b.sample;
  });
  return out;
}

}  // namespace rc::numeric
