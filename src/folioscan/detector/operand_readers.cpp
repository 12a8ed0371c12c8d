// Backward operand readers of the byte-search content scan.
#include "folioscan/detector/operand_readers.h"

#include <algorithm>

#include "folioscan/common/content_bytes.h"
#include "folioscan/detector/byte_classes.h"

namespace folioscan::detector {
namespace {

using common::hex_digit_value;
using common::is_content_white_space;
using content_mask::is_delimiter_or_space;

// Just after the last non-white byte before `p`, at or after `s`; nothing
// when only white space (or nothing) lies between them.
std::optional<std::size_t> operand_end(std::string_view c, std::size_t p, std::size_t s) {
  // An operator position past the end is clamped to the content. The check below then also covers
  // an empty range, so `c[q - 1]` is never read with `q` at 0.
  std::size_t q = std::min(p, c.size());
  if (s >= q) return std::nullopt;
  while (q > s && is_content_white_space(static_cast<unsigned char>(c[q - 1]))) --q;
  // A returned end is greater than `s`, so callers may read the byte at end - 1 without checking
  // the bound again.
  if (q == s) return std::nullopt;
  return q;
}

// The nearest `byte` before `from` (exclusive), at or after `s`.
std::optional<std::size_t> find_byte_backward(std::string_view c, std::size_t from, std::size_t s, char byte) {
  // `k` stands one past the byte tested, so the unsigned counter stops at `s` without wrapping,
  // even when `s` is 0.
  for (std::size_t k = from; k > s; --k)
    if (c[k - 1] == byte) return k - 1;
  return std::nullopt;
}

// White space between the digit pairs of a hexadecimal string (NUL is no
// separator there).
bool is_hex_separator(unsigned char b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

// Decodes the hexadecimal string body [from, to) into `shown`: separators
// dropped, pairs read in order, a pair that is not two digits skipped, an odd
// last digit ignored.
void insert_hex_bytes(std::string_view c, std::size_t from, std::size_t to, ByteSet& shown) {
  // The pending state has to tell "nothing read yet" from "first byte read but not a digit",
  // otherwise a bad first byte would shift the pairing of all that follow. "4G41" skips the pair
  // 4G and inserts 0x41; "48 656" inserts 0x48 and 0x65 and drops the 6.
  int high = -2;  // -2: no pending first byte of a pair; -1: a pending non-digit
  for (std::size_t k = from; k < to; ++k) {
    const auto b = static_cast<unsigned char>(c[k]);
    if (is_hex_separator(b)) continue;
    const int v = hex_digit_value(b);
    if (high == -2) {
      high = v;
      continue;
    }
    if (high >= 0 && v >= 0) shown.insert(static_cast<std::uint8_t>(high * 16 + v));
    high = -2;
  }
}

// Copies the bytes raw, so a two-byte escape such as \n puts both the backslash and the letter
// into the set.
void insert_bytes(std::string_view c, std::size_t from, std::size_t to, ByteSet& shown) {
  for (std::size_t k = from; k < to; ++k) shown.insert(static_cast<std::uint8_t>(c[k]));
}

// A byte at `s` itself never counts as escaped, which keeps the look-back from reading below the
// bound.
bool escaped(std::string_view c, std::size_t k, std::size_t s) { return k > s && c[k - 1] == '\\'; }

// The end of a literal string read forward from its '(' at `open`: the
// matching ')' (unescaped parentheses nest), or `limit` when it is not closed.
std::size_t literal_end_forward(std::string_view c, std::size_t open, std::size_t limit) {
  // The '(' at `open` is already counted. In "(a(b)c)" the depth goes 1, 2, 1, 0, so the last ')'
  // is returned, not the one after b.
  int depth = 1;
  for (std::size_t k = open + 1; k < limit; ++k) {
    if (escaped(c, k, open)) continue;
    if (c[k] == '(') ++depth;
    if (c[k] == ')' && --depth == 0) return k;
  }
  return limit;
}

}  // namespace

bool has_string_operand(std::string_view content, std::size_t p, std::size_t s) {
  auto q = operand_end(content, p, s);
  if (!q) return false;
  const char b = content[*q - 1];
  return b == ')' || b == '>' || b == ']';
}

void collect_shown_bytes(std::string_view content, std::size_t p, ByteSet& shown, std::size_t s) {
  auto q_opt = operand_end(content, p, s);
  if (!q_opt) return;
  const std::size_t q = *q_opt;
  const std::size_t last = q - 1;
  switch (content[last]) {
    case ')': {
      // Mirror of literal_end_forward: the closing ')' at `last` is level 1, and each further ')'
      // met on the way back needs its own '('. Bytes are inserted only once the opening '(' is
      // found, so an unbalanced string adds nothing.
      int level = 1;
      for (std::size_t k = last; k > s; --k) {
        const std::size_t j = k - 1;
        if (escaped(content, j, s)) continue;
        if (content[j] == ')') ++level;
        if (content[j] == '(' && --level == 0) {
          insert_bytes(content, j + 1, last, shown);
          return;
        }
      }
      return;
    }
    case '>': {
      if (auto open = find_byte_backward(content, last, s, '<')) insert_hex_bytes(content, *open + 1, last, shown);
      return;
    }
    case ']': {
      auto open = find_byte_backward(content, last, s, '[');
      if (!open) return;
      // Only strings inside the array count; numbers and spaces between them are stepped over.
      // "[(A) -120 <42>]" inserts 0x41 and 0x42. A string left open runs to the ']' and, with `k`
      // then past `last`, ends the loop.
      for (std::size_t k = *open + 1; k < last;) {
        if (content[k] == '(') {
          const std::size_t end = literal_end_forward(content, k, last);
          insert_bytes(content, k + 1, end, shown);
          k = end + 1;
        } else if (content[k] == '<') {
          const std::size_t end = common::find_byte_forward(content, k, last, '>').value_or(last);
          insert_hex_bytes(content, k + 1, end, shown);
          k = end + 1;
        } else {
          ++k;
        }
      }
      return;
    }
    default: return;
  }
}

std::optional<std::string> font_name_operand(std::string_view content, std::size_t p, std::size_t s) {
  auto q = operand_end(content, p, s);
  if (!q) return std::nullopt;
  // The size: digits, '-' and '.' (a '+' ends it).
  std::size_t k = *q;
  while (k > s && ((content[k - 1] >= '0' && content[k - 1] <= '9') || content[k - 1] == '-' || content[k - 1] == '.'))
    --k;
  // The size reached the lower bound, so no room is left for a name.
  if (k == s) return std::nullopt;
  while (k > s && is_content_white_space(static_cast<unsigned char>(content[k - 1]))) --k;
  const std::size_t name_end = k;
  for (; k > s; --k) {
    const auto b = static_cast<unsigned char>(content[k - 1]);
    // Only white space may separate name and size: in "/F1 0 12 Tf" the scan back from the 0 meets
    // a space before any '/', and there is no name.
    if (is_content_white_space(b) || b == '(' || b == ')') return std::nullopt;
    if (b == '/') {
      // A bare '/' before the size is an empty name and gives nothing.
      if (k == name_end) return std::nullopt;
      return decode_name(content.substr(k, name_end - k));
    }
  }
  return std::nullopt;
}

std::string decode_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Both digits must lie inside the name: "A#20B" becomes "A B", while the '#' of "A#2" is kept
    // as it is.
    if (name[i] == '#' && i + 2 < name.size()) {
      const int hi = hex_digit_value(static_cast<unsigned char>(name[i + 1]));
      const int lo = hex_digit_value(static_cast<unsigned char>(name[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

}  // namespace folioscan::detector

namespace folioscan::detector::content_mask {

std::size_t hex_string_byte_count(std::string_view unmasked, std::size_t open, std::size_t close) {
  close = std::min(close, unmasked.size());
  std::size_t digits = 0;
  for (std::size_t k = open + 1; k < close; ++k)
    if (common::is_hex_digit(static_cast<unsigned char>(unmasked[k]))) ++digits;
  // An odd last digit counts as a byte of its own, so "<48656>" gives 3, whereas insert_hex_bytes
  // ignores that digit.
  return (digits + 1) / 2;
}

std::size_t shown_byte_count(std::string_view masked, std::string_view unmasked, std::size_t p, std::size_t s) {
  auto q_opt = operand_end(masked, p, s);
  if (!q_opt) return 0;
  const std::size_t last = *q_opt - 1;
  switch (masked[last]) {
    case ')': {
      // Neither nesting nor escapes are tracked here, so the count relies on the masked copy
      // showing no '(' inside the string. "(abc)" gives 4 - 0 - 1 = 3.
      auto open = find_byte_backward(masked, last, s, '(');
      return open ? last - *open - 1 : 0;
    }
    case '>': {
      auto open = find_byte_backward(masked, last, s, '<');
      // Offsets found in the masked copy index the unmasked one directly, which is why both must
      // have one length.
      return open ? hex_string_byte_count(unmasked, *open, last) : 0;
    }
    case ']': {
      auto open = find_byte_backward(masked, last, s, '[');
      if (!open) return 0;
      std::size_t total = 0;
      for (std::size_t k = *open + 1; k < last;) {
        const char b = masked[k];
        if (b == '(' || b == '<') {
          auto close = common::find_byte_forward(masked, k, last, b == '(' ? ')' : '>');
          // One unclosed string voids the whole array, including what was already added;
          // collect_shown_bytes instead reads such a string up to the ']'.
          if (!close) return 0;
          total += b == '(' ? *close - k - 1 : hex_string_byte_count(unmasked, k, *close);
          k = *close + 1;
        } else {
          ++k;
        }
      }
      return total;
    }
    default: return 0;
  }
}

std::optional<std::string> name_operand(std::string_view content, std::size_t p, std::size_t s) {
  auto q = operand_end(content, p, s);
  if (!q) return std::nullopt;
  for (std::size_t k = *q; k > s; --k) {
    const auto b = static_cast<unsigned char>(content[k - 1]);
    if (!is_delimiter_or_space(b)) continue;
    // The nearest delimiter or space decides: it must be '/' with at least one byte after it. For
    // "/Fm0 Do" the scan stops with `k` at 1 and `*q` at 4, giving "Fm0".
    if (b != '/' || k == *q) return std::nullopt;
    return decode_name(content.substr(k, *q - k));
  }
  return std::nullopt;
}

}  // namespace folioscan::detector::content_mask
