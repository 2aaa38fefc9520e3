#include "numeric/nearest.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/work_pool.h"
#include "numeric/numeric_error.h"

namespace rc::numeric {

namespace {

struct Cloud {
  std::vector<geo::XY> pts;
  std::size_t kdtree_get_point_count() const { return pts.size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const { return dim == 0 ? pts[i].x : pts[i].y; }
  template <class BBox>
  bool kdtree_get_bbox(BBox&) const {
    return false;
  }
};

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 2, std::uint32_t>;

// Keeps the single best sample; among equal squared distances the lowest
// index (the cloud keeps input order, so the first sample in input order).
// worstDist() sits one ulp above the best distance so that the tree still
// offers points at exactly that distance.
class FirstNearest {
 public:
  using DistanceType = double;
  using IndexType = std::uint32_t;
  using CountType = std::size_t;

  bool full() const { return found_; }
  CountType size() const { return found_ ? 1 : 0; }
  bool addPoint(double dist, std::uint32_t index) {
    if (!found_ || dist < best_ || (dist == best_ && index < index_)) {
      best_ = dist;
      index_ = index;
      found_ = true;
      worst_ = std::nextafter(best_, std::numeric_limits<double>::infinity());
    }
    return true;
  }
  double worstDist() const { return worst_; }
  bool found() const { return found_; }
  std::uint32_t index() const { return index_; }

 private:
  bool found_ = false;
  double best_ = 0;
  double worst_ = std::numeric_limits<double>::infinity();
  std::uint32_t index_ = 0;
};

// Keeps the k best samples, nearest first; among equal distances the lower
// index. With skip_own, samples at distance zero (the query's own position)
// are passed over. worstDist() is the k-th distance once k are held, so the
// tree prunes as its own k-nearest search does.
class NearestK {
 public:
  using DistanceType = double;
  using IndexType = std::uint32_t;
  using CountType = std::size_t;

  NearestK(std::size_t k, bool skip_own) : k_(k), skip_own_(skip_own) { best_.reserve(k + 1); }

  // Empties the set for the next search, keeping its room.
  void clear() {
    best_.clear();
    worst_ = std::numeric_limits<double>::infinity();
  }
  bool full() const { return best_.size() == k_; }
  CountType size() const { return best_.size(); }
  bool addPoint(double dist, std::uint32_t index) {
    if (skip_own_ && !(dist > 0)) return true;
    const Entry e{dist, index};
    const auto before = [](const Entry& a, const Entry& b) {
      return a.dist < b.dist || (a.dist == b.dist && a.index < b.index);
    };
    if (full() && !before(e, best_.back())) return true;
    best_.insert(std::upper_bound(best_.begin(), best_.end(), e, before), e);
    if (best_.size() > k_) best_.pop_back();
    // One ulp above the k-th distance, so that the tree still offers
    // samples at exactly that distance (a lower index may win the tie). The
    // tree asks for it at every step of its descent: kept, not worked out.
    if (full()) worst_ = std::nextafter(best_.back().dist, std::numeric_limits<double>::infinity());
    return true;
  }
  double worstDist() const { return worst_; }

  struct Entry {
    double dist;
    std::uint32_t index;
  };
  const std::vector<Entry>& best() const { return best_; }

 private:
  std::size_t k_;
  bool skip_own_;
  std::vector<Entry> best_;
  double worst_ = std::numeric_limits<double>::infinity();
};

}  // namespace

struct NearestLookup::Impl {
  Cloud cloud;
  std::vector<double> z;
  std::vector<std::size_t> src;
  std::unique_ptr<Tree> tree;
};

NearestLookup::NearestLookup(std::span<const geo::XY> xy, std::span<const double> z) : impl_(std::make_unique<Impl>()) {
  if (xy.size() != z.size()) {
    throw NumericError("Số điểm mẫu (" + std::to_string(xy.size()) + ") khác số cao độ (" +
                       std::to_string(z.size()) + ").");
  }
  if (xy.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw NumericError("Quá nhiều điểm mẫu (" + std::to_string(xy.size()) + ").");
  }
  for (std::size_t i = 0; i < xy.size(); ++i) {
    if (!std::isfinite(xy[i].x) || !std::isfinite(xy[i].y) || !std::isfinite(z[i])) continue;
    impl_->cloud.pts.push_back(xy[i]);
    impl_->z.push_back(z[i]);
    impl_->src.push_back(i);
  }
  if (!impl_->cloud.pts.empty()) {
    impl_->tree = std::make_unique<Tree>(2, impl_->cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    impl_->tree->buildIndex();
  }
}

NearestLookup::~NearestLookup() = default;
NearestLookup::NearestLookup(NearestLookup&&) noexcept = default;
NearestLookup& NearestLookup::operator=(NearestLookup&&) noexcept = default;

std::size_t NearestLookup::size() const { return impl_ ? impl_->cloud.pts.size() : 0; }

namespace {

// Index into the kept samples of the one nearest to p, or -1.
long find_nearest(const Tree* tree, geo::XY p) {
  if (!tree || !std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
  FirstNearest result;
  const double q[2] = {p.x, p.y};
  tree->findNeighbors(result, q, nanoflann::SearchParams());
  return result.found() ? static_cast<long>(result.index()) : -1;
}

}  // namespace

std::optional<std::size_t> NearestLookup::nearest_index(geo::XY p) const {
  if (!impl_) return std::nullopt;
  const long k = find_nearest(impl_->tree.get(), p);
  if (k < 0) return std::nullopt;
  return impl_->src[static_cast<std::size_t>(k)];
}

SampleNeighbours NearestLookup::neighbours(std::size_t k) const {
  SampleNeighbours out;
  out.k = k;
  if (!impl_ || !impl_->tree || k == 0) return out;
  const std::size_t n = impl_->cloud.pts.size();
  out.sample = impl_->src;
  out.index.assign(n * k, SampleNeighbours::kNone);
  out.distance.assign(n * k, std::numeric_limits<double>::infinity());
  constexpr std::size_t kRowsPerPart = 4096;
  base::WorkPool::shared().run((n + kRowsPerPart - 1) / kRowsPerPart, [&](std::size_t part, std::size_t) {
    const std::size_t end = std::min(n, (part + 1) * kRowsPerPart);
    NearestK found(k, true);
    for (std::size_t row = part * kRowsPerPart; row < end; ++row) {
      found.clear();
      const geo::XY p = impl_->cloud.pts[row];
      const double q[2] = {p.x, p.y};
      impl_->tree->findNeighbors(found, q, nanoflann::SearchParams());
      for (std::size_t j = 0; j < found.best().size(); ++j) {
        out.index[row * k + j] = found.best()[j].index;
        // The tree works in squared distances.
        out.distance[row * k + j] = std::sqrt(found.best()[j].dist);
      }
    }
  });
  return out;
}

std::size_t NearestLookup::nearest_indexes(geo::XY p, std::span<std::size_t> out) const {
  if (!impl_ || !impl_->tree || out.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
  NearestK found(out.size(), false);
  const double q[2] = {p.x, p.y};
  impl_->tree->findNeighbors(found, q, nanoflann::SearchParams());
  for (std::size_t j = 0; j < found.best().size(); ++j) out[j] = impl_->src[found.best()[j].index];
  return found.best().size();
}

SampleNeighbours NearestLookup::neighbours_of(std::span<const std::size_t> samples, std::size_t k) const {
  SampleNeighbours out;
  out.k = k;
  out.sample.assign(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  out.index.assign(n * k, SampleNeighbours::kNone);
  out.distance.assign(n * k, std::numeric_limits<double>::infinity());
  if (!impl_ || !impl_->tree || k == 0) return out;
  constexpr std::size_t kRowsPerPart = 4096;
  base::WorkPool::shared().run((n + kRowsPerPart - 1) / kRowsPerPart, [&](std::size_t part, std::size_t) {
    const std::size_t end = std::min(n, (part + 1) * kRowsPerPart);
    NearestK found(k, true);
    for (std::size_t r = part * kRowsPerPart; r < end; ++r) {
      // The kept samples stand in input order, so a sample's row is found by
      // its input index.
      const auto at = std::lower_bound(impl_->src.begin(), impl_->src.end(), samples[r]);
      if (at == impl_->src.end() || *at != samples[r]) continue;
      found.clear();
      const geo::XY p = impl_->cloud.pts[static_cast<std::size_t>(at - impl_->src.begin())];
      const double q[2] = {p.x, p.y};
      impl_->tree->findNeighbors(found, q, nanoflann::SearchParams());
      for (std::size_t j = 0; j < found.best().size(); ++j) {
        out.index[r * k + j] = static_cast<std::uint32_t>(impl_->src[found.best()[j].index]);
        out.distance[r * k + j] = std::sqrt(found.best()[j].dist);
      }
    }
  });
  return out;
}

double NearestLookup::height_at(geo::XY p) const {
  if (!impl_) return std::numeric_limits<double>::quiet_NaN();
  const long k = find_nearest(impl_->tree.get(), p);
  return k < 0 ? std::numeric_limits<double>::quiet_NaN() : impl_->z[static_cast<std::size_t>(k)];
}

}  // namespace rc::numeric
