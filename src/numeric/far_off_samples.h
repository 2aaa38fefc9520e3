// Height samples that stand far above or below all of their near
// neighbours: a spike or a pit that no neighbour follows, such as a height
// service's glitch (one sample 300 m too high, a gap's mark passed on as a
// height).
//
// The rule (the names below without their kFarOff). Take a sample's
// kNeighbours nearest other samples; let d be the distance to the
// (kFollowers + 1)-th nearest of them. On ground whose slope between the
// sample and those neighbours is at most s, each of the kFollowers + 1
// nearest stands no lower than z - s * d, so the sample rises above its
// (kFollowers + 1)-th highest neighbour by at most s * d (and drops below its
// (kFollowers + 1)-th lowest by at most as much). The slope s is
// measured without the sample: each neighbour's own slope is the median of
// its slopes (height difference over distance) to its own neighbours, and s
// is the median of those over the sample's neighbours, taken sector by
// sector of directions around it (so that neighbours crowded on one side do
// not speak for all). A sample is far off when its rise (or drop) passes
// kSlopeMargin * s * d + kTolerance. Where all the neighbours lie to one side
// of the sample (more than 200 degrees of directions free of them: a corner
// of the samples, a lattice point beside a parcel's densely drawn outline),
// they cannot measure the ground's slope toward it, and the slope taken is at
// least kSteepestGround.
//
// Why this separates glitches from relief. On real ground the neighbours'
// slopes are the ground's, and the bound holds whatever the shape: a summit,
// a gorge floor, a ridge, the samples at the top and at the foot of a cliff
// (each has plenty of neighbours on its own side of the cliff, on its own
// level), a sample on the cliff's face (between its neighbours, not beyond
// them), and samples spread unevenly, such as a lattice inside a parcel and
// the parcel's corners further off (a corner may stand well above its
// neighbours, but its d is that far too). A spike's neighbours lie on the
// ground and measure its gentle slope, and each of them has the spike as one
// neighbour among many, which its median ignores: the spike's rise is its
// glitch, far beyond slope times distance. A few samples off together (a
// cluster of up to kFollowers + 1, each with at most kFollowers of the others
// among its nearest) are each found the same way, since the rule lets
// kFollowers neighbours follow the sample. A larger block standing off
// together is taken for ground (no rule on heights alone tells it from a
// mesa) unless it rises as no ground does: a sample that stands beyond all
// but kBlockFollowers of its neighbours by more than kNoGroundSlope times the
// distance to the (kBlockFollowers + 1)-th nearest (plus kTolerance) is far
// off too. Of a block of a few samples 1,000 m too high that finds its
// corners, enough to name it and to keep the adaptive terraces off it; a
// real vertical cliff of 100 m still passes at a corner of its top.
//
// Measured on the generated hills of 1 to 400 ha at every spacing, on
// cliffs, gorges, cones and ridges and on steep ground sampled as step 1
// samples it, real relief stays below 0.8 of the bound; a +50 m spike on a
// 5 m lattice of gentle ground passes it more than four times, on ground
// rising 1 m per metre 1.2 times.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "numeric/nearest.h"

namespace rc::numeric {

inline constexpr std::size_t kFarOffNeighbours = 16;
inline constexpr std::size_t kFarOffFollowers = 4;
// How much steeper than its median slope the ground may be between the
// sample and its neighbours.
inline constexpr double kFarOffSlopeMargin = 5.0;
inline constexpr double kFarOffTolerance = 5.0;       // metres: below this no sample is far off
inline constexpr double kFarOffSteepestGround = 3.0;  // metres per metre (72 degrees)
inline constexpr std::size_t kFarOffBlockFollowers = 8;
inline constexpr double kFarOffNoGroundSlope = 10.0;  // metres per metre (84 degrees)
// A sample with fewer neighbours than this (a set of a handful of samples)
// is not judged: its highest and lowest followers must not overlap.
inline constexpr std::size_t kFarOffMinNeighbours = 2 * (kFarOffFollowers + 1);

struct FarOffSample {
  std::size_t sample = 0;  // input index
  double z = 0;            // its height
  // Its height less the median height of its neighbours: above (+) or
  // below (-) them.
  double offset = 0;
  // Its rise above the (kFollowers + 1)-th highest neighbour, or drop below
  // the (kFollowers + 1)-th lowest, over what the ground allows there (more
  // than 1; for a sample of a block, the same with kBlockFollowers).
  double excess = 0;
  // The distance to that neighbour: how far the sample shapes the heights
  // around it.
  double reach = 0;
};

// Judges the given samples (input indices of the set `lookup` was made from;
// those it did not keep are skipped) by the rule above, their neighbours
// taken from the whole set. xy and z are the positions and heights the
// lookup was made from.
// Returns the far-off ones, the largest |offset| first (then by input
// index). The work follows samples.size(); the neighbour searches run on the
// pool.
std::vector<FarOffSample> find_far_off_samples(const NearestLookup& lookup, std::span<const geo::XY> xy,
                                               std::span<const double> z, std::span<const std::size_t> samples);

}  // namespace rc::numeric
