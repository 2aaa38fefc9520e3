// Heights by plan position: the lookup interface and the nearest-sample
// lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geo/feature.h"

namespace rc::numeric {

// Anything that answers a terrain height for a plan position (NaN when it
// has none).
class HeightLookup {
 public:
  virtual ~HeightLookup() = default;
  virtual double height_at(geo::XY p) const = 0;
};

// The height of the sample nearest in plan (Euclidean distance), through a
// k-d tree (nanoflann) built once over the samples.
//
// Samples whose height or position is not a finite number are left out.
// Tie rule: of samples equally near to the query (repeated positions
// included), the one that comes first in input order answers.
// The nearest neighbours of each sample of a set, as
// NearestLookup::neighbours gives them. Rows follow the kept samples in input
// order; a row has k entries, the last ones empty (kNone, infinite distance)
// where the set holds fewer other positions.
struct SampleNeighbours {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  std::size_t k = 0;
  std::vector<std::size_t> sample;   // input index of each row's sample
  std::vector<std::uint32_t> index;  // row-major rows x k: the neighbours' rows (input indices from neighbours_of)
  std::vector<double> distance;      // the same shape: their plan distances

  std::size_t rows() const { return sample.size(); }
  std::span<const std::uint32_t> of(std::size_t row) const { return {index.data() + row * k, k}; }
  std::span<const double> distances_of(std::size_t row) const { return {distance.data() + row * k, k}; }
};

class NearestLookup final : public HeightLookup {
 public:
  // xy and z are parallel (same length, else NumericError).
  NearestLookup(std::span<const geo::XY> xy, std::span<const double> z);
  ~NearestLookup() override;
  NearestLookup(NearestLookup&&) noexcept;
  NearestLookup& operator=(NearestLookup&&) noexcept;

  // Number of samples kept.
  std::size_t size() const;

  // Input index of the nearest sample; nothing when no sample was kept or p
  // is not a finite position.
  std::optional<std::size_t> nearest_index(geo::XY p) const;

  // Input indexes of the out.size() samples nearest to p, nearest first
  // (ties as nearest_index), into out; returns how many were found (fewer
  // when fewer samples were kept, none for a p that is not finite).
  std::size_t nearest_indexes(geo::XY p, std::span<std::size_t> out) const;

  // Height of the nearest sample; NaN when nearest_index gives nothing.
  double height_at(geo::XY p) const override;

  // For every kept sample, the k kept samples nearest to it in plan,
  // nearest first (of equal distances the first in input order), not
  // counting samples at exactly its own position (itself and repeats of
  // it). Worked out on the pool's threads.
  SampleNeighbours neighbours(std::size_t k) const;

  // The same search for some samples only, named by input index: row r is
  // that of samples[r], and `index` holds the neighbours' input indices (not
  // rows). A sample that was not kept (or is out of range) gets an empty
  // row. The work and the memory follow samples.size(), not the whole set.
  SampleNeighbours neighbours_of(std::span<const std::size_t> samples, std::size_t k) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rc::numeric
