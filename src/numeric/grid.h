// Two-dimensional arrays of numbers, stored row by row.
//
// Terrain grids are three arrays of one shape (node x, node y, height); rows
// follow y and columns follow x, so node (r, c) is at (x0 + c*s, y0 + r*s).
// A missing height is NaN.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace rc::numeric {

template <class T>
class Array2D {
 public:
  Array2D() = default;
  Array2D(size_t rows, size_t cols, T fill = T{}) : rows_(rows), cols_(cols), data_(rows * cols, fill) {}

  size_t rows() const { return rows_; }
  size_t cols() const { return cols_; }
  size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  T& operator()(size_t r, size_t c) {
    assert(r < rows_ && c < cols_);
    return data_[r * cols_ + c];
  }
  const T& operator()(size_t r, size_t c) const {
    assert(r < rows_ && c < cols_);
    return data_[r * cols_ + c];
  }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  T* row(size_t r) { return data_.data() + r * cols_; }
  const T* row(size_t r) const { return data_.data() + r * cols_; }
  std::vector<T>& values() { return data_; }
  const std::vector<T>& values() const { return data_; }

 private:
  size_t rows_ = 0;
  size_t cols_ = 0;
  std::vector<T> data_;
};

using Grid = Array2D<double>;

}  // namespace rc::numeric
