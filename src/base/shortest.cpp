// Shortest round-trip digits of a double (Schubfach-style) and the text that
// std::to_chars gives for them.
//
// For v = c * 2^q the rounding interval is [(c - 1/2) * 2^q, (c + 1/2) * 2^q]
// (its lower half is narrower, a quarter step, at a power of two), closed
// when c is even and open when c is odd (the reader rounds ties to even).
// With k = floor(log10(2^q)) the interval scaled by 10^-k is between 1 and 10
// units wide, so it holds at most one multiple of 10 and at least one
// integer. The search therefore tries the two multiples of 10 around the
// scaled value (one digit shorter) and, when exactly one of them is inside,
// takes it; otherwise it takes whichever of floor and floor + 1 is inside,
// the nearer one when both are.
//
// The scaled bounds are computed as g * cp / 2^127 with g a 126-bit integer
// just above 10^-k * 2^-r, and rounded to odd: the floor with its lowest bit
// set when the discarded part is not zero. Candidates are compared as 4 * n
// (even numbers), and against even numbers a value rounded to odd compares
// as the exact value does.
#include "base/shortest.h"

#include <array>
#include <bit>
#include <cstring>

namespace rc::base {

namespace {

using u64 = std::uint64_t;
using i64 = std::int64_t;
__extension__ typedef unsigned __int128 u128;

// ---------------------------------------------------------------------------
// Compile-time big integers: they build the table of powers of ten exactly
// and prove the logarithm estimates below for every exponent a double has.

struct Big {
  static constexpr int kLimbs = 40;  // 1280 bits: 10^324 and 2^1130 fit
  std::uint32_t w[kLimbs] = {};

  static constexpr Big of(u64 v) {
    Big b;
    b.w[0] = static_cast<std::uint32_t>(v);
    b.w[1] = static_cast<std::uint32_t>(v >> 32);
    return b;
  }
  static constexpr Big pow2(int n) {
    Big b;
    b.w[n / 32] = std::uint32_t{1} << (n % 32);
    return b;
  }
  constexpr void mul_small(std::uint32_t m) {
    u64 carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const u64 t = u64{w[i]} * m + carry;
      w[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) throw "Big: overflow";
  }
  constexpr void div_small(std::uint32_t d) {  // floor division
    u64 rem = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const u64 cur = (rem << 32) | w[i];
      w[i] = static_cast<std::uint32_t>(cur / d);
      rem = cur % d;
    }
  }
  constexpr void shift_left(int n) {
    if (bit_length() + n > kLimbs * 32) throw "Big: overflow";
    const int words = n / 32;
    const int bits = n % 32;
    for (int i = kLimbs - 1; i >= 0; --i) {
      u64 v = i - words >= 0 ? u64{w[i - words]} << bits : 0;
      if (bits != 0 && i - words - 1 >= 0) v |= u64{w[i - words - 1]} >> (32 - bits);
      w[i] = static_cast<std::uint32_t>(v);
    }
  }
  constexpr int bit_length() const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (w[i] != 0) return i * 32 + 32 - std::countl_zero(w[i]);
    }
    return 0;
  }
  constexpr bool bit(int i) const { return i >= 0 && i < kLimbs * 32 && ((w[i / 32] >> (i % 32)) & 1u) != 0; }
  // floor(this / 2^shift) for a shift of either sign; the result must fit in 128 bits.
  constexpr u128 shifted(int shift) const {
    if (bit_length() - shift > 128) throw "Big: does not fit";
    u128 r = 0;
    for (int i = 127; i >= 0; --i) r = (r << 1) | (bit(i + shift) ? 1u : 0u);
    return r;
  }
  friend constexpr int compare(const Big& a, const Big& b) {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
  }
};

// 10^0 .. 10^(N-1).
template <int N>
constexpr std::array<Big, N> pow10_bigs() {
  std::array<Big, N> t{};
  t[0] = Big::of(1);
  for (int i = 1; i < N; ++i) {
    t[i] = t[i - 1];
    t[i].mul_small(10);
  }
  return t;
}

// ---------------------------------------------------------------------------
// Logarithm estimates, exact over the exponents of doubles (proved below).

constexpr int kQMin = -1074;  // exponent of the subnormals (c * 2^q)
constexpr int kQMax = 971;    // exponent of the largest doubles

// floor(q * log10(2))
constexpr int flog10_pow2(int q) { return static_cast<int>((i64{q} * 661971961083) >> 41); }
// floor(q * log10(2) + log10(3/4)): the decade of 3/4 * 2^q
constexpr int flog10_three_quarters_pow2(int q) {
  return static_cast<int>((i64{q} * 661971961083 - 274743187321) >> 41);
}
// floor(e * log2(10))
constexpr int flog2_pow10(int e) { return static_cast<int>((i64{e} * 913124641741) >> 38); }

// The powers of ten used: 10^e for e = -k, k from flog10_pow2(kQMin) to flog10_pow2(kQMax).
constexpr int kEMin = -flog10_pow2(kQMax);  // -292
constexpr int kEMax = -flog10_pow2(kQMin);  // 324

// 10^e compared with 3 * 2^r (sign of the difference), exactly; p10 holds
// the powers of ten up to 10^|e|.
template <size_t N>
constexpr int compare_pow10_with_three_pow2(const std::array<Big, N>& p10, int e, int r) {
  Big lhs = e >= 0 ? p10[static_cast<size_t>(e)] : Big::of(1);
  Big rhs = e < 0 ? p10[static_cast<size_t>(-e)] : Big::of(1);
  rhs.mul_small(3);
  if (r >= 0) {
    rhs.shift_left(r);
  } else {
    lhs.shift_left(-r);
  }
  return compare(lhs, rhs);
}

consteval bool logarithm_estimates_are_exact() {
  // Bit lengths of 10^m: 10^m < 2^n exactly when bitlen(10^m) <= n (m >= 1).
  std::array<int, 400> bl{};
  Big p = Big::of(1);
  for (int m = 0; m < 400 && m <= kEMax + 2; ++m) {
    bl[m] = p.bit_length();
    p.mul_small(10);
  }
  // flog2_pow10: 2^f <= 10^e < 2^(f+1).
  for (int e = kEMin - 2; e <= kEMax + 2; ++e) {
    const int expect = e >= 0 ? bl[e] - 1 : -bl[-e];
    if (e != 0 && flog2_pow10(e) != expect) return false;
    if (e == 0 && flog2_pow10(e) != 0) return false;
  }
  // flog10_pow2: 10^k <= 2^q < 10^(k+1).
  for (int q = kQMin; q <= kQMax; ++q) {
    const int k = flog10_pow2(q);
    if (q >= 0) {
      if (k < 0 || (k > 0 && bl[k] > q) || bl[k + 1] <= q) return false;
    } else {
      const int m = -k;  // 10^-m <= 2^q < 10^(1-m)
      if (m < 1 || bl[m] < 1 - q || (m > 1 && bl[m - 1] > -q)) return false;
    }
  }
  return true;
}
static_assert(logarithm_estimates_are_exact());

consteval bool three_quarters_estimate_is_exact() {
  // 10^k <= 3 * 2^(q-2) < 10^(k+1), for the exponents of normal doubles.
  const auto p10 = pow10_bigs<kEMax + 2>();
  for (int q = kQMin + 1; q <= kQMax; ++q) {
    const int k = flog10_three_quarters_pow2(q);
    if (compare_pow10_with_three_pow2(p10, k, q - 2) > 0) return false;
    if (compare_pow10_with_three_pow2(p10, k + 1, q - 2) <= 0) return false;
    if (-k < kEMin || -k > kEMax) return false;  // inside the table
  }
  return true;
}
static_assert(three_quarters_estimate_is_exact());

// ---------------------------------------------------------------------------
// g(e) = floor(10^e * 2^-r) + 1 with r = flog2_pow10(e) - 125, so that
// 2^125 <= g < 2^126; kept as its upper and lower 63 bits.

struct Pow10Approx {
  u64 hi;
  u64 lo;
};
constexpr u64 kMask63 = (u64{1} << 63) - 1;
constexpr int kTableSize = kEMax - kEMin + 1;

consteval std::array<Pow10Approx, kTableSize> make_pow10_table() {
  std::array<Pow10Approx, kTableSize> t{};
  auto put = [&](int e, u128 g) {
    if (g < (u128{1} << 125) || g >= (u128{1} << 126)) throw "g out of range";
    t[static_cast<size_t>(e - kEMin)] = {static_cast<u64>(g >> 63), static_cast<u64>(g) & kMask63};
  };
  // e >= 0: 10^e shifted to 126 bits (floor).
  Big p = Big::of(1);
  for (int e = 0; e <= kEMax; ++e) {
    if (e > 0) p.mul_small(10);
    put(e, p.shifted(flog2_pow10(e) - 125) + 1);
  }
  // e < 0: floor(2^(125 - f) / 10^m), f = flog2_pow10(-m), taken from
  // R = floor(2^W / 10^m): floor(R / 2^j) = floor(2^W / 10^m / 2^j).
  constexpr int kW = 1200;
  Big r = Big::pow2(kW);
  for (int m = 1; m <= -kEMin; ++m) {
    r.div_small(10);
    const int f = flog2_pow10(-m);
    put(-m, r.shifted(kW - (125 - f)) + 1);
  }
  return t;
}

constexpr std::array<Pow10Approx, kTableSize> kPow10 = make_pow10_table();

// Spot checks of the table against values known by other means:
// 10^0 is 2^125 exactly (plus the one), 10^1 is 10 * 2^122.
static_assert(kPow10[0 - kEMin].hi == (u64{1} << 62) && kPow10[0 - kEMin].lo == 1);
static_assert(kPow10[1 - kEMin].hi == (u64{10} << 59) && kPow10[1 - kEMin].lo == 1);

// ---------------------------------------------------------------------------
// The search.

// g * cp / 2^127, rounded to odd (g = hi * 2^63 + lo).
inline u64 round_to_odd(const Pow10Approx& g, u64 cp) {
  const u64 x1 = static_cast<u64>((u128{g.lo} * cp) >> 64);
  const u128 y = u128{g.hi} * cp;
  const u64 y0 = static_cast<u64>(y);
  const u64 y1 = static_cast<u64>(y >> 64);
  const u64 z = (y0 >> 1) + x1;
  const u64 vbp = y1 + (z >> 63);
  return vbp | (((z & kMask63) + kMask63) >> 63);
}

// Subnormals below this c are searched as 10c with the exponent one less:
// scaled by 10^-k their interval would be under 10, and among one-digit
// candidates a multiple of 10 is not a shorter one. The interval of 10c is
// a tenth as wide, and still holds the shortest digits of c * 2^q (1 gives
// 5e-324, 2 gives 1e-323).
constexpr u64 kTinyC = 3;

struct Digits {
  u64 d;
  int e;
};

// The shortest digits of c * 2^q (c > 0); `asymmetric` for a power of two
// whose lower neighbour is half a step nearer.
inline Digits search(u64 c, int q, bool asymmetric, int dk) {
  const u64 out = c & 1;
  const u64 cb = c << 2;
  const u64 cbr = cb + 2;
  u64 cbl;
  int k;
  if (asymmetric) {
    cbl = cb - 1;
    k = flog10_three_quarters_pow2(q);
  } else {
    cbl = cb - 2;
    k = flog10_pow2(q);
  }
  const int h = q + flog2_pow10(-k) + 2;
  const Pow10Approx& g = kPow10[static_cast<size_t>(-k - kEMin)];
  const u64 vb = round_to_odd(g, cb << h);
  const u64 vbl = round_to_odd(g, cbl << h);
  const u64 vbr = round_to_odd(g, cbr << h);

  // s has at least two digits here (normal doubles: 16 or 17; subnormals
  // from kTinyC on: at least 14), so a multiple of 10 is a shorter candidate.
  const u64 s = vb >> 2;
  const u64 s10 = s / 10;
  const u64 sp10 = s10 * 10;
  const u64 tp10 = sp10 + 10;
  const bool upin = vbl + out <= sp10 << 2;
  const bool wpin = (tp10 << 2) + out <= vbr;
  const u64 t = s + 1;
  const bool uin = vbl + out <= s << 2;
  const bool win = (t << 2) + out <= vbr;
  // When both s and t are inside: the nearer; at the midpoint, the even one.
  const i64 cmp = static_cast<i64>(vb - ((s + t) << 1));
  const bool pick_s = uin & (!win | (cmp < 0) | ((cmp == 0) & ((s & 1) == 0)));
  const u64 full = t - static_cast<u64>(pick_s);
  // The shorter candidate without its last zero. A full-length result never
  // ends in zero: it would be the multiple of 10 inside the interval.
  const u64 shorter = s10 + static_cast<u64>(!upin);
  // The choice is made with a mask, not a jump: which candidate wins depends
  // on digits far down the value, and mispredicted jumps cost more than the
  // tests.
  const bool use_shorter = upin != wpin;
  const u64 mask = 0 - static_cast<u64>(use_shorter);
  return {(full & ~mask) | (shorter & mask), k + dk + static_cast<int>(use_shorter)};
}

constexpr u64 pow10_u64(int k) {
  u64 p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

// Inverse of 5^k modulo 2^64 (5 is odd, so it has one).
constexpr u64 inverse_pow5(int k) {
  u64 a = 1;
  for (int i = 0; i < k; ++i) a *= 5;
  u64 x = a;  // correct to 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

// d / 10^k when 10^k divides d, else d unchanged; adds k to e then. With
// m = d * 5^-k (mod 2^64), 10^k divides d exactly when m rotated right by k
// is at most (2^64 - 1) / 10^k, and that rotation is the quotient. No jump:
// how many zeros a number ends in is anybody's guess.
template <int K>
inline void strip_zeros_step(u64& d, int& e) {
  constexpr u64 kInv = inverse_pow5(K);
  constexpr u64 kLimit = ~u64{0} / pow10_u64(K);
  const u64 r = std::rotr(d * kInv, K);
  const bool divides = r <= kLimit;
  d = divides ? r : d;
  e += divides ? K : 0;
}

consteval bool inverses_are_right() {
  u64 a = 1;
  for (int k = 1; k <= 16; ++k) {
    a *= 5;
    if (a * inverse_pow5(k) != 1) return false;
  }
  return true;
}
static_assert(inverses_are_right());

// d > 0.
inline void strip_trailing_zeros(u64& d, int& e) {
  if (d % 10 != 0) return;  // most digits end otherwise
  // Up to 31 zeros in steps of 16, 8, 4, 2, 1; digits have at most 17.
  strip_zeros_step<16>(d, e);
  strip_zeros_step<8>(d, e);
  strip_zeros_step<4>(d, e);
  strip_zeros_step<2>(d, e);
  strip_zeros_step<1>(d, e);
}

struct Bits {
  u64 c;   // significand
  int q;   // binary exponent
  int be;  // biased exponent field (0: subnormal or zero, 0x7FF: not finite)
  bool negative;
};

inline Bits split(double v) {
  const u64 b = std::bit_cast<u64>(v);
  Bits r;
  r.negative = (b >> 63) != 0;
  r.be = static_cast<int>((b >> 52) & 0x7FF);
  const u64 f = b & ((u64{1} << 52) - 1);
  if (r.be != 0) {
    r.c = f | (u64{1} << 52);
    r.q = r.be - 1075;
  } else {
    r.c = f;
    r.q = kQMin;
  }
  return r;
}

// Digits without trailing zeros; {0, 0} for a zero. b must be finite.
inline Digits shortest(const Bits& b) {
  if (b.c == 0) return {0, 0};
  Digits r;
  if (b.be != 0) {
    // A whole number below 2^53 is its own shortest form: the interval
    // around it is at most one unit wide and holds no other whole number.
    if (b.q <= 0 && b.q >= -52) {
      const int sh = -b.q;
      const u64 whole = b.c >> sh;
      if ((whole << sh) == b.c) {
        r = {whole, 0};
        strip_trailing_zeros(r.d, r.e);
        return r;
      }
    }
    const bool asymmetric = b.c == (u64{1} << 52) && b.be > 1;
    r = search(b.c, b.q, asymmetric, 0);
  } else if (b.c < kTinyC) {
    r = search(10 * b.c, b.q, false, -1);
  } else {
    r = search(b.c, b.q, false, 0);
  }
  strip_trailing_zeros(r.d, r.e);
  return r;
}

// ---------------------------------------------------------------------------
// Text. Digits are made eight at a time as one machine word and stored from
// left to right, so nothing written is read back; a store may reach a few
// bytes past the end of the text (within kShortestBufferSize).

constexpr std::array<char, 200> make_pairs() {
  std::array<char, 200> p{};
  for (int i = 0; i < 100; ++i) {
    p[2 * i] = static_cast<char>('0' + i / 10);
    p[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}
constexpr std::array<char, 200> kPairs = make_pairs();

inline void put2(char* p, unsigned v) { std::memcpy(p, &kPairs[2 * v], 2); }

constexpr std::array<u64, 20> make_pow10_u64() {
  std::array<u64, 20> p{};
  p[0] = 1;
  for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
  return p;
}
constexpr std::array<u64, 20> kPow10U64 = make_pow10_u64();
constexpr u64 k1e8 = 100000000;

// Number of decimal digits of d (1 for 0).
inline int digit_count(u64 d) {
  d |= 1;  // the same count, and 0 counts one digit
  const int t = ((64 - std::countl_zero(d)) * 1233) >> 12;
  return t + (d >= kPow10U64[static_cast<size_t>(t)] ? 1 : 0);
}


// Eight digits of v < 10^8 as one word, the first digit at the lowest
// address, computed in a register: the two halves of four digits go in two
// 32-bit lanes, each splits into two 16-bit lanes of two digits and each of
// those into two bytes, all lanes at once with one multiplication per step.
// The multipliers divide exactly in the lanes' ranges and no lane overflows
// into the next (checked below).
constexpr u64 kDiv100Mul = 10486;  // floor(n * 10486 / 2^20) = n / 100 for n < 10^4
constexpr u64 kDiv10Mul = 103;     // floor(n * 103 / 2^10) = n / 10 for n < 100

consteval bool lane_division_is_exact() {
  for (u64 n = 0; n < 10000; ++n) {
    if (((n * kDiv100Mul) >> 20) != n / 100 || n * kDiv100Mul >= (u64{1} << 32)) return false;
  }
  for (u64 n = 0; n < 100; ++n) {
    if (((n * kDiv10Mul) >> 10) != n / 10 || n * kDiv10Mul >= (u64{1} << 16)) return false;
  }
  return true;
}
static_assert(lane_division_is_exact());

inline u64 block8(unsigned v) {
  if constexpr (std::endian::native == std::endian::little) {
    const u64 x = (v / 10000) | (u64{v % 10000} << 32);
    const u64 hundreds = ((x * kDiv100Mul) >> 20) & 0x0000007F0000007Fu;
    const u64 y = hundreds | ((x - hundreds * 100) << 16);
    const u64 tens = ((y * kDiv10Mul) >> 10) & 0x000F000F000F000Fu;
    const u64 z = tens | ((y - tens * 10) << 8);
    return z + 0x3030303030303030u;
  } else {
    char c[8];
    for (int i = 7; i >= 0; --i, v /= 10) c[i] = static_cast<char>('0' + v % 10);
    u64 w;
    std::memcpy(&w, c, 8);
    return w;
  }
}

inline void store8(char* p, u64 w) { std::memcpy(p, &w, 8); }

// The first r digits of a block moved to its start (r in 1..8).
inline u64 lead(u64 w, int r) {
  if constexpr (std::endian::native == std::endian::little) {
    return w >> (8 * (8 - r));
  } else {
    return w << (8 * (8 - r));
  }
}

// The first eight bytes of a text whose first r bytes (1..8) are those of
// head and the rest those of next.
inline u64 join_words(u64 head, u64 next, int r) {
  if constexpr (std::endian::native == std::endian::little) {
    return head | ((next << (8 * (r - 1))) << 8);
  } else {
    return head | ((next >> (8 * (r - 1))) >> 8);
  }
}

// The byte c followed by the first seven bytes of w.
inline u64 prepend_byte(char c, u64 w) {
  const u64 b = static_cast<unsigned char>(c);
  if constexpr (std::endian::native == std::endian::little) {
    return b | (w << 8);
  } else {
    return (b << 56) | (w >> 8);
  }
}

// v (below 10^n) as exactly n digits from out, 1 <= n <= 24, zeros in
// front. Writes max(n, 8) bytes; returns the first eight bytes of the text as
// a word (zero bytes after the n-th).
inline u64 put_left(char* out, u64 v, int n) {
  if (n <= 8) {
    const u64 w = lead(block8(static_cast<unsigned>(v)), n);
    store8(out, w);
    return w;
  }
  const u64 hi = v / k1e8;
  const u64 w_lo = block8(static_cast<unsigned>(v - hi * k1e8));
  if (n <= 17) {
    // The shortest digits of a double have 16 or 17 digits more often than
    // not, either about as often: the ninth digit from the end is written
    // without a jump on n. hi has r = n - 8 digits, 1 to 9.
    const int r = n - 8;
    const bool nine = r > 8;
    const u64 top = hi / k1e8;  // the ninth digit, or 0
    const char top_char = static_cast<char>('0' + top);
    const u64 head = lead(block8(static_cast<unsigned>(hi - top * k1e8)), r - static_cast<int>(nine));
    out[0] = top_char;  // overwritten by head unless there are nine digits
    store8(out + static_cast<int>(nine), head);
    store8(out + r, w_lo);
    const u64 pick = 0 - static_cast<u64>(nine);
    return (prepend_byte(top_char, head) & pick) | (join_words(head, w_lo, r - static_cast<int>(nine)) & ~pick);
  }
  const u64 q2 = hi / k1e8;
  const u64 w_mid = block8(static_cast<unsigned>(hi - q2 * k1e8));
  const int r = n - 16;
  const u64 head = lead(block8(static_cast<unsigned>(q2)), r);
  store8(out, head);
  store8(out + r, w_mid);
  store8(out + n - 8, w_lo);
  return join_words(head, w_mid, r);
}

// The word w of text bytes with a point put after its first a bytes
// (1 <= a <= 7) and the bytes from there moved one place on.
inline u64 insert_point(u64 w, int a) {
  const unsigned sh = 8u * static_cast<unsigned>(a);
  if constexpr (std::endian::native == std::endian::little) {
    const u64 keep = ~(~u64{0} << sh);
    return (w & keep) | (u64{'.'} << sh) | ((w << 8) & ((~keep) << 8));
  } else {
    const u64 keep = ~(~u64{0} >> sh);
    return (w & keep) | (u64{'.'} << (56 - sh)) | ((w >> 8) & ((~keep) >> 8));
  }
}

}  // namespace

DecimalParts shortest_decimal(double v) {
  const Bits b = split(v);
  const Digits d = shortest(b);
  return {d.d, d.e, b.negative};
}

namespace {

// The text of a value from its bits and (for a finite one) its digits.
inline char* write_text(char* out, const Bits& b, const Digits& dg) {
  *out = '-';
  out += static_cast<int>(b.negative);  // an add, not a jump: signs come mixed
  if (b.be == 0x7FF) {
    std::memcpy(out, b.c != (u64{1} << 52) ? "nan" : "inf", 3);
    return out + 3;
  }
  const u64 d = dg.d;
  const int e = dg.e;
  const int n = digit_count(d);
  const int x = e + n - 1;  // exponent in scientific notation
  const int sci_len = n + (n > 1 ? 1 : 0) + (x >= 100 || x <= -100 ? 5 : 4);
  const int fixed_len = e >= 0 ? n + e : (x >= 0 ? n + 1 : 2 - e);

  if (fixed_len <= sci_len) {
    if (e >= 0) {
      // A whole number. Beyond the digits it is the double's exact value,
      // which above 2^53 may differ from the digits followed by zeros (the
      // text is no longer either way). Only normal doubles get here with
      // e > 0, and they are whole numbers then; at most 22 digits (e <= 5,
      // or exponent notation would be shorter).
      const int len = n + e;
      if (e == 0) {
        put_left(out, d, n);
      } else {
        const u128 whole = b.q >= 0 ? u128{b.c} << b.q : u128{b.c >> -b.q};
        if ((whole >> 64) == 0) {
          put_left(out, static_cast<u64>(whole), len);
        } else {
          constexpr u64 k1e16 = 10000000000000000u;
          put_left(out, static_cast<u64>(whole / k1e16), len - 16);
          put_left(out + len - 16, static_cast<u64>(whole % k1e16), 16);
        }
      }
      return out + len;
    }
    if (x >= 0 && x < 7) {
      // Point inside the first eight characters (the common case): the
      // digits go one place on, and the first word is rewritten with the
      // point in it.
      const u64 first = put_left(out + 1, d, n);
      store8(out, insert_point(first, x + 1));
      return out + n + 1;
    }
    if (x < 0) {
      // 0.000ddd (at most three zeros after the point, or exponent notation
      // would be shorter)
      const int zeros = -x - 1;
      std::memcpy(out, "0.000", 5);
      put_left(out + 2 + zeros, d, n);
      return out + 2 + zeros + n;
    }
    // Point further on (seven digits or more before it): the whole part and
    // the fraction apart.
    const int a = x + 1;
    const int f = n - a;
    const u64 ip = d / kPow10U64[static_cast<size_t>(f)];
    put_left(out, ip, a);
    out[a] = '.';
    put_left(out + a + 1, d - ip * kPow10U64[static_cast<size_t>(f)], f);
    return out + n + 1;
  }

  // d.ddde+XX
  char* p;
  if (n == 1) {
    out[0] = static_cast<char>('0' + d);
    p = out + 1;
  } else {
    const u64 first = put_left(out + 1, d, n);
    store8(out, insert_point(first, 1));
    p = out + n + 1;
  }
  p[0] = 'e';
  p[1] = x < 0 ? '-' : '+';
  auto ax = static_cast<unsigned>(x < 0 ? -x : x);
  if (ax >= 100) {
    p[2] = static_cast<char>('0' + ax / 100);
    put2(p + 3, ax % 100);
    return p + 5;
  }
  put2(p + 2, ax);
  return p + 4;
}

}  // namespace

char* write_shortest(char* out, double v) {
  const Bits b = split(v);
  return write_text(out, b, b.be == 0x7FF ? Digits{0, 0} : shortest(b));
}

char* write_decimal(char* out, DecimalParts parts) {
  u64 d = parts.digits;
  int e = parts.exponent;
  // A zero has no digits to place: its exponent, whatever it is, scales
  // nothing and indexes no power of ten.
  if (d == 0) return write_shortest(out, parts.negative ? -0.0 : 0.0);
  strip_trailing_zeros(d, e);
  if (e >= 0) {
    // A whole number: its text may need the double's exact value (above
    // 2^53), which the ordinary path has; the conversion rounds to nearest.
    const double x = static_cast<double>(d * kPow10U64[static_cast<size_t>(e)]);
    return write_shortest(out, parts.negative ? -x : x);
  }
  Bits b{};
  b.be = 1;  // finite; the rest of the bits serve only whole numbers
  b.negative = parts.negative;
  return write_text(out, b, Digits{d, e});
}

std::to_chars_result to_chars_shortest(char* first, char* last, double v) {
  if (last - first >= static_cast<std::ptrdiff_t>(kShortestBufferSize)) return {write_shortest(first, v), std::errc()};
  char buf[kShortestBufferSize];
  const char* end = write_shortest(buf, v);
  const auto len = end - buf;
  if (len > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(len));
  return {first + len, std::errc()};
}

}  // namespace rc::base
