// Shortest round-trip text of doubles: our formatter against std::to_chars,
// on the numbers a drawing holds (local metres with every digit of the
// double), on any bit pattern, on whole numbers and on short decimals.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "base/shortest.h"

#ifdef RC_BENCH_FMT
#include <fmt/compile.h>
#include <fmt/format.h>
#endif

namespace {

// A power of two, so the loops can wrap their index with a mask: (65535 + 1) & 65535 is 0. With
// any other count the mask would skip values.
constexpr size_t kCount = 1 << 16;

// The order is part of the interface: the benchmarks cast their argument, 0 to 4, straight to this
// enum. A new kind needs a wider DenseRange too.
enum class Kind { kCoordinates, kAnyBits, kWholeNumbers, kShortDecimals, kMicrometres };

// The fixed seed gives each formatter the same values for a kind, so their times can be compared.
std::vector<double> make_values(Kind kind) {
  std::mt19937_64 rng(42);
  std::vector<double> v(kCount);
  for (double& x : v) {
    switch (kind) {
      case Kind::kCoordinates:
        // The shift keeps 53 bits, which a double holds exactly, and ldexp scales them to [0, 1).
        // A shifted draw of 2^52 gives 0.5, and so 0.0 metres.
        x = std::ldexp(static_cast<double>(rng() >> 11), -53) * 3000.0 - 1500.0;
        break;
      case Kind::kAnyBits:
        // Infinities and NaNs are drawn again; subnormals and both signs stay in.
        do {
          x = std::bit_cast<double>(rng());
        } while (!std::isfinite(x));
        break;
      case Kind::kWholeNumbers:
        // The cast to signed comes before the subtraction, which would otherwise wrap for
        // remainders below 1000000.
        x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000);
        break;
      case Kind::kShortDecimals:
        x = static_cast<double>(rng() % 100000) / 100.0;
        break;
      case Kind::kMicrometres:  // coordinates as a drawing writes them: to a millionth
        // Dividing the whole number of millionths gives the double nearest to that decimal:
        // 12.3456789 becomes 12345679, then 12.345679.
        x = std::rint((std::ldexp(static_cast<double>(rng() >> 11), -53) * 3000.0 - 1500.0) * 1e6) / 1e6;
        break;
    }
  }
  return v;
}

template <class Format>
void run(benchmark::State& state, Kind kind, Format format) {
  const std::vector<double> values = make_values(kind);
  // Only with_std passes this size on as a bound; the other formatters get the bare pointer, so
  // the buffer must hold their longest text.
  char buf[64];
  size_t i = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    // A formatter returns the position just past its last character, which gives the length
    // without a terminating zero.
    char* end = format(buf, values[i]);
    bytes += static_cast<size_t>(end - buf);
    benchmark::DoNotOptimize(buf);
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chars"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

char* with_std(char* buf, double v) { return std::to_chars(buf, buf + 64, v).ptr; }
char* with_ours(char* buf, double v) { return rc::base::write_shortest(buf, v); }
#ifdef RC_BENCH_FMT
// FMT_COMPILE handles the format string at compile time, so parsing it is not timed.
char* with_fmt(char* buf, double v) { return fmt::format_to(buf, FMT_COMPILE("{}"), v); }
#endif

void BM_StdToChars(benchmark::State& state) { run(state, static_cast<Kind>(state.range(0)), with_std); }
void BM_Shortest(benchmark::State& state) { run(state, static_cast<Kind>(state.range(0)), with_ours); }
#ifdef RC_BENCH_FMT
void BM_Fmt(benchmark::State& state) { run(state, static_cast<Kind>(state.range(0)), with_fmt); }
BENCHMARK(BM_Fmt)->DenseRange(0, 4);

void BM_FmtDragonboxDecimal(benchmark::State& state) {
  const std::vector<double> values = make_values(static_cast<Kind>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fmt::detail::dragonbox::to_decimal(values[i]));
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtDragonboxDecimal)->DenseRange(0, 4);
#endif

// The digits alone, without the text.
void BM_ShortestDecimal(benchmark::State& state) {
  const std::vector<double> values = make_values(static_cast<Kind>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    // No buffer is involved, so the result itself is kept alive to stop the call being optimised
    // away.
    benchmark::DoNotOptimize(rc::base::shortest_decimal(values[i]));
    i = (i + 1) & (kCount - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// Arguments: 0 coordinates, 1 any bit pattern, 2 whole numbers, 3 short decimals,
// 4 coordinates rounded to a millionth.
BENCHMARK(BM_StdToChars)->DenseRange(0, 4);
BENCHMARK(BM_Shortest)->DenseRange(0, 4);
BENCHMARK(BM_ShortestDecimal)->DenseRange(0, 4);

}  // namespace
