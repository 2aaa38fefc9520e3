/*
 * Parses a field's text, then folds infinities and NaN into the empty result of unreadable text.
 */
#include "design/params_form.h"

#include <cmath>

#include "base/numtext.h"

namespace rc::design {

std::optional<double> read_param_number(const std::string& text) {
  const std::optional<double> v = base::parse_real(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace rc::design
