// Heights by plan position: the lookup interface and the nearest-sample
// lookup.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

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

  // Height of the nearest sample; NaN when nearest_index gives nothing.
  double height_at(geo::XY p) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rc::numeric
