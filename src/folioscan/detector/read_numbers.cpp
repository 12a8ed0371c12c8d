// Backward numeric operand reader of the byte scan.
#include "folioscan/detector/read_numbers.h"

#include <charconv>
#include <cstdint>

#include "folioscan/common/content_bytes.h"

namespace folioscan::detector::content_scan {
namespace {

// A number of at most this many digits is its digits as an integer over a
// power of ten, both exact in a double: their quotient is the correctly
// rounded value, as from_chars reads it, at a fraction of the cost.
constexpr int kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool is_number_char(unsigned char b) { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.'; }

// An optional sign, then digits with at most one decimal point, at least one
// digit: 12, -3.5, .5, 4.
std::optional<double> parse_decimal(std::string_view run) {
  bool negative = false;
  if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
    negative = run[0] == '-';
    run.remove_prefix(1);
  }
  int digits = 0, points = 0;
  for (char c : run) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  if (digits <= kExactDigits) {
    std::uint64_t m = 0;
    std::size_t after_point = 0;
    bool point = false;
    for (char c : run) {
      if (c == '.') {
        point = true;
        continue;
      }
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      after_point += point;
    }
    const double v = static_cast<double>(m) / kPowersOfTen[after_point];
    return negative ? -v : v;
  }
  double v = 0;
  if (run.front() == '.') {
    // from_chars wants a digit before the point.
    const auto r = std::from_chars(run.data() + 1, run.data() + run.size(), v);
    if (r.ec != std::errc{}) return std::nullopt;
    double scale = 1;
    for (std::size_t i = 1; i < run.size(); ++i) scale *= 10;
    v /= scale;
  } else {
    if (run.back() == '.') run.remove_suffix(1);
    const auto r = std::from_chars(run.data(), run.data() + run.size(), v);
    if (r.ec != std::errc{} || r.ptr != run.data() + run.size()) return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

std::optional<Numbers> read_numbers(std::string_view masked, std::size_t k, std::size_t p, std::size_t floor) {
  if (k > Numbers{}.size() || p > masked.size()) return std::nullopt;
  Numbers out{};
  std::size_t end = p;  // one past the last byte still to read
  for (std::size_t n = k; n-- > 0;) {
    // Down over white space; a number may end no lower than the floor.
    while (true) {
      if (end == 0 || end - 1 < floor) return std::nullopt;
      const auto b = static_cast<unsigned char>(masked[end - 1]);
      if (!common::is_content_white_space(b)) break;
      if (end - 1 <= floor) return std::nullopt;
      --end;
    }
    std::size_t begin = end;
    while (begin > floor && is_number_char(static_cast<unsigned char>(masked[begin - 1]))) --begin;
    if (begin == end) return std::nullopt;
    const auto v = parse_decimal(masked.substr(begin, end - begin));
    if (!v) return std::nullopt;
    out[n] = *v;
    end = begin;
  }
  return out;
}

}  // namespace folioscan::detector::content_scan
