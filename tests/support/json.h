// The JSON that the independent readers (the Python tools, GDAL) print, read
// with nlohmann-json. Numbers are parsed to the nearest double, so coordinates
// read back compare exactly with what was written. Reading goes through at()
// and get<>(): a key or an element that is missing fails the test with an
// exception instead of reading past the data.
#pragma once

#include <nlohmann/json.hpp>

namespace rc::test {

using Json = nlohmann::json;

}  // namespace rc::test
