// Fuzz harness of the KML reader: any bytes give features or an error, never
// a crash, a hang or an unbounded expansion, and every feature it gives has
// the shape the later steps rely on.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "input/kml_reader.h"

namespace rc::fuzz {

namespace {

bool same_bits(const geo::XY& a, const geo::XY& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int kml_reader_one_input(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const input::KmlReadResult r = input::read_kml_bytes(bytes);
  for (const geo::KmlFeature& f : r.features) {
    const auto& c = f.geometry.coords;
    switch (f.geometry.kind) {
      case geo::GeomKind::Point:
        RC_FUZZ_CHECK(c.size() == 1);
        break;
      case geo::GeomKind::LineString:
        RC_FUZZ_CHECK(c.size() >= 2);
        break;
      case geo::GeomKind::Polygon:
        RC_FUZZ_CHECK(c.size() >= 4);
        RC_FUZZ_CHECK(same_bits(c.front(), c.back()));
        break;
    }
    // Texts come from the input: none can be larger than the entity budget allows.
    RC_FUZZ_CHECK(f.name.size() <= (std::size_t{1} << 20) + 10 * size);
  }
  if (r.error) RC_FUZZ_CHECK(!r.error->empty());
  for (const auto& w : r.warnings) RC_FUZZ_CHECK(w.rfind("Cảnh báo: bỏ qua ", 0) == 0);
  return 0;
}

}  // namespace rc::fuzz

#ifdef RC_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return rc::fuzz::kml_reader_one_input(data, size);
}
#endif
