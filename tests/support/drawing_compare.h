// Comparing two drawings as DXF text. GoogleTest's own comparison of two
// long texts prints a line diff whose cost grows with the product of their
// line counts: two drawings of a small site that differ take half a minute
// and over 20 GB to report. This comparison walks both texts once, stops at
// the first group (code and value) that differs, and names where it lies:
// the section, the entity or table record with its handle and layer, the
// line, and both values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace rc::test {

// Success when the texts are equal, else a few lines on their first
// difference (see above); "expected" and "actual" name the two texts.
::testing::AssertionResult same_drawing(std::string_view expected, std::string_view actual);

// The same for two files, read whole; the message names them.
::testing::AssertionResult same_drawing_files(const std::filesystem::path& expected,
                                              const std::filesystem::path& actual);

}  // namespace rc::test
