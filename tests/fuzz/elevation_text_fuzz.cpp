// Fuzz harness of the elevation service's text reader: any bytes give
// samples or an error at a line, never a crash, and the three lists always
// stay of one length.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz_check.h"
#include "input/elevation.h"

namespace rc::fuzz {

int elevation_text_one_input(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  input::ElevationSamples samples;
  std::size_t count = 0;
  bool failed = false;
  try {
    count = input::parse_elevation_text(bytes, samples);
  } catch (const std::runtime_error& e) {
    failed = true;
    RC_FUZZ_CHECK(*e.what() != '\0');
  }
  RC_FUZZ_CHECK(samples.lons.size() == samples.alts.size());
  RC_FUZZ_CHECK(samples.lats.size() == samples.alts.size());
  if (!failed) RC_FUZZ_CHECK(count == samples.size());
  // Every sample comes from a line of its own after the header.
  std::size_t lines = 1;
  for (char ch : bytes) lines += ch == '\n' || ch == '\r';
  RC_FUZZ_CHECK(samples.size() < lines);
  return 0;
}

}  // namespace rc::fuzz

#ifdef RC_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return rc::fuzz::elevation_text_one_input(data, size);
}
#endif
