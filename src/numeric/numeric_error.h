// The error that the numeric routines throw for input they cannot work on
// (a spacing that is not a positive number, arrays of different lengths, a
// grid too large for memory, a triangulation the library refuses). The text
// is Vietnamese: a build shows it to the user after its own "Lỗi ..." prefix.
#pragma once

#include <stdexcept>

namespace rc::numeric {

class NumericError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rc::numeric
