// The string-byte search in each width, and the choice among them.
#include "base/json/string_scan.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELO_SCAN_X86 1
#endif

namespace base::json {
namespace {

// Multiplying a byte by this repeats it in all eight bytes of a word: kOnes * 0x20 is
// 0x2020202020202020.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// The byte-by-byte form of the test, for tails of under eight bytes; the word and vector tests
// must agree with it.
bool is_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

const char* find_special_scalar(const char* p, const char* end) {
  while (end - p >= 8) {
    uint64_t w;
    // memcpy allows any alignment of p. The flag search below needs the byte at p to be the lowest
    // of w, as in little-endian order.
    std::memcpy(&w, p, sizeof w);
    // A matching byte becomes 0x00, and 0x00 - 1 gives 0xFF, whose top bit is the flag. Likewise a
    // control byte 0x1F less 0x20 gives 0xFF, while a space gives 0x00.
    uint64_t quote_bytes = w ^ (kOnes * '"');
    uint64_t backslash_bytes = w ^ (kOnes * '\\');
    // Each term flags its lowest matching byte exactly (borrows only run
    // upwards), so the lowest flag is the first byte to look at. Bytes from
    // 0x80 up are flagged by w itself.
    uint64_t flags = ((quote_bytes - kOnes) & ~quote_bytes) | ((backslash_bytes - kOnes) & ~backslash_bytes) |
                     (w - kOnes * 0x20) | w;
    flags &= kHighBits;
    // A flag is the top bit of its byte: a hit in byte 2 sets bit 23, and 23 >> 3 gives 2.
    if (flags != 0) return p + (__builtin_ctzll(flags) >> 3);
    p += 8;
  }
  while (p != end && !is_special(static_cast<unsigned char>(*p))) ++p;
  return p;
}

#if defined(VANTRELO_SCAN_X86)

const char* find_special_sse2(const char* p, const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // SSE2 has no unsigned less-than for bytes, so min(x, 0x1f) == x stands for x <= 0x1f: 0x0a
    // stays 0x0a and matches, 0x41 becomes 0x1f and does not.
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(x, last_control), x));
    // The sign bits of x itself mark the bytes from 0x80 up.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special) | _mm_movemask_epi8(x));
    // Bit i stands for p[i]. The zero check must come first, since the count is undefined for 0.
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
  return find_special_scalar(p, end);
}

__attribute__((target("avx2"))) const char* find_special_avx2(const char* p, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i last_control = _mm256_set1_epi8(0x1f);
  while (end - p >= 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // x can be ORed in whole because movemask reads only the top bit of each byte.
    const __m256i special =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, quote), _mm256_cmpeq_epi8(x, backslash)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(x, last_control), x), x));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(special));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
  // Up to 31 bytes are left for the narrower searches: of 100 bytes, three rounds here take 96 and
  // the scalar byte loop gets the last four.
  return find_special_sse2(p, end);
}

__attribute__((target("avx512f,avx512bw"))) const char* find_special_avx512(const char* p, const char* end) {
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i backslash = _mm512_set1_epi8('\\');
  const __m512i last_control = _mm512_set1_epi8(0x1f);
  while (end - p >= 64) {
    const __m512i x = _mm512_loadu_si512(p);
    __mmask64 mask = _mm512_cmpeq_epi8_mask(x, quote) | _mm512_cmpeq_epi8_mask(x, backslash) |
                     _mm512_cmple_epu8_mask(x, last_control) | _mm512_movepi8_mask(x);
    if (mask != 0) return p + __builtin_ctzll(mask);
    p += 64;
  }
  return find_special_avx2(p, end);
}

#endif

}  // namespace

bool scan_width_supported(ScanWidth width) {
  switch (width) {
    case ScanWidth::kBest:
    case ScanWidth::kScalar: return true;
#if defined(VANTRELO_SCAN_X86)
    case ScanWidth::kSse2: return true;
    case ScanWidth::kAvx2: return __builtin_cpu_supports("avx2");
    case ScanWidth::kAvx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    case ScanWidth::kSse2:
    case ScanWidth::kAvx2:
    case ScanWidth::kAvx512: return false;
#endif
  }
  return false;
}

FindSpecialFn find_special_for(ScanWidth width) {
#if defined(VANTRELO_SCAN_X86)
  // The processor does not change while the program runs: ask it once.
  static const bool has_avx2 = scan_width_supported(ScanWidth::kAvx2);
  // AVX2 is required too, because the AVX-512 search hands its tail to find_special_avx2.
  static const bool has_avx512 = has_avx2 && scan_width_supported(ScanWidth::kAvx512);
  switch (width) {
    // With AVX2 but no AVX-512, both of these give the AVX2 search; with neither, the SSE2 one.
    case ScanWidth::kBest:
    case ScanWidth::kAvx512:
      if (has_avx512) return find_special_avx512;
      [[fallthrough]];
    case ScanWidth::kAvx2:
      if (has_avx2) return find_special_avx2;
      [[fallthrough]];
    case ScanWidth::kSse2: return find_special_sse2;
    case ScanWidth::kScalar: return find_special_scalar;
  }
#else
  (void)width;
#endif
  return find_special_scalar;
}

}  // namespace base::json
