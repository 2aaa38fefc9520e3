// The fuzz harnesses, one function per reader: libFuzzer calls them through
// LLVMFuzzerTestOneInput in the fuzz build, the corpus replay test directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rc::fuzz {

int kml_reader_one_input(const std::uint8_t* data, std::size_t size);
int elevation_text_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace rc::fuzz
