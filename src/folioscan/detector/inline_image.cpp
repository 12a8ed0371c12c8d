// Inline-image data lengths from the image dictionary, and the search for the
// "EI" that ends the data.
#include "folioscan/detector/inline_image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "folioscan/detector/byte_classes.h"
#include "folioscan/detector/operand_readers.h"

namespace folioscan::detector::content_mask {
namespace {

using common::is_content_white_space;

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr double kTwoTo64 = 18446744073709551616.0;

struct Token {
  enum class Type : std::uint8_t { Name, Number, Word, ArrayStart, ArrayEnd, DictStart, DictEnd, Other };
  Type type = Type::Other;
  std::string text;  // names (decoded) and words
  double number = 0;
};

// A regular token's value when its text reads as a floating-point number: an
// optional sign, digits with an optional point and exponent, or inf / nan.
std::optional<double> parse_number(std::string_view t) {
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (t.empty() || t.front() == '-') return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (end != t.data() + t.size()) return std::nullopt;
  if (ec == std::errc()) return v;
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: an overflow reads as infinity, an underflow as zero.
  const auto e = t.find_first_of("eE");
  const bool negative_exponent = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
  const std::string_view mantissa = t.substr(0, std::min(e, t.find('.')));
  const bool zero_integer_part = mantissa.find_first_not_of("-0") == std::string_view::npos;
  const bool tiny = negative_exponent || (e == std::string_view::npos && zero_integer_part);
  const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return t.front() == '-' ? -magnitude : magnitude;
}

// Past a literal string whose '(' is at `i`: nesting and backslash escapes.
std::size_t skip_literal(std::string_view s, std::size_t i) {
  int depth = 0;
  while (i < s.size()) {
    const char b = s[i];
    if (b == '\\') {
      i += 2;
      continue;
    }
    if (b == '(') ++depth;
    if (b == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return s.size();
}

// Calls `sink` with each token of the dictionary bytes, in order.
template <typename Sink>
void tokenize(std::string_view s, Sink&& sink) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto emit = [&](Token::Type type) { sink(Token{type, {}, 0}); };
  while (i < n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (is_content_white_space(b)) {
      ++i;
    } else if (b == '%') {
      while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
    } else if (b == '/') {
      std::size_t j = i + 1;
      while (j < n && !is_delimiter_or_space(static_cast<unsigned char>(s[j]))) ++j;
      sink(Token{Token::Type::Name, decode_name(s.substr(i + 1, j - i - 1)), 0});
      i = j;
    } else if (b == '[') {
      emit(Token::Type::ArrayStart);
      ++i;
    } else if (b == ']') {
      emit(Token::Type::ArrayEnd);
      ++i;
    } else if (b == '<' && i + 1 < n && s[i + 1] == '<') {
      emit(Token::Type::DictStart);
      i += 2;
    } else if (b == '>' && i + 1 < n && s[i + 1] == '>') {
      emit(Token::Type::DictEnd);
      i += 2;
    } else if (b == '<') {
      const auto close = s.find('>', i + 1);
      i = close == std::string_view::npos ? n : close + 1;
      emit(Token::Type::Other);
    } else if (b == '(') {
      i = skip_literal(s, i);
      emit(Token::Type::Other);
    } else if (b == '>' || b == ')' || b == '{' || b == '}') {
      emit(Token::Type::Other);
      ++i;
    } else {
      std::size_t j = i + 1;
      while (j < n && !is_delimiter_or_space(static_cast<unsigned char>(s[j]))) ++j;
      const std::string_view text = s.substr(i, j - i);
      if (auto v = parse_number(text))
        sink(Token{Token::Type::Number, {}, *v});
      else
        sink(Token{Token::Type::Word, std::string(text), 0});
      i = j;
    }
  }
}

// The keys of an inline-image dictionary that decide its data length.
enum Key : std::size_t { kLength, kFilter, kWidth, kHeight, kImageMask, kBits, kColorSpace, kKeyCount };

struct KeySpelling {
  std::string_view short_name, long_name;
};
constexpr KeySpelling kSpellings[kKeyCount] = {
    {"L", "Length"},     {"F", "Filter"},
    {"W", "Width"},      {"H", "Height"},
    {"IM", "ImageMask"}, {"BPC", "BitsPerComponent"},
    {"CS", "ColorSpace"},
};

// The dictionary read once: for each key, the two tokens after its first
// name at nesting depth 0 (later occurrences are never consulted). Only
// these tokens are kept, so a hostile dictionary costs no memory.
class InlineDict {
 public:
  explicit InlineDict(std::string_view bytes) {
    std::size_t depth = 0;
    tokenize(bytes, [&](Token t) {
      for (auto& slot : slots_) {
        if (slot.wanted == 0) continue;
        (slot.wanted == 2 ? slot.value : slot.after) = t;
        --slot.wanted;
      }
      if (depth == 0 && t.type == Token::Type::Name) {
        for (std::size_t k = 0; k < kKeyCount; ++k) {
          Slot& slot = slots_[k];
          if (slot.seen || (t.text != kSpellings[k].short_name && t.text != kSpellings[k].long_name)) continue;
          slot.seen = true;
          slot.wanted = 2;
        }
      }
      if (t.type == Token::Type::ArrayStart || t.type == Token::Type::DictStart) ++depth;
      if ((t.type == Token::Type::ArrayEnd || t.type == Token::Type::DictEnd) && depth > 0) --depth;
    });
  }

  // The token right after the key; nothing when the key is absent or last.
  const Token* value(Key k) const { return slots_[k].value ? &*slots_[k].value : nullptr; }
  // The token after that one.
  const Token* after(Key k) const { return slots_[k].after ? &*slots_[k].after : nullptr; }

  // A non-negative integral number after the key, saturated to 64 bits.
  std::optional<std::uint64_t> count(Key k) const {
    const Token* t = value(k);
    if (!t || t->type != Token::Type::Number) return std::nullopt;
    const double v = t->number;
    if (!std::isfinite(v) || v < 0 || std::floor(v) != v) return std::nullopt;
    if (v >= kTwoTo64) return kMaxU64;
    return static_cast<std::uint64_t>(v);
  }

 private:
  struct Slot {
    bool seen = false;
    int wanted = 0;  // tokens still to record after the key
    std::optional<Token> value, after;
  };
  Slot slots_[kKeyCount];
};

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// "EI" at j followed by the end or a token start.
bool qualifying_ei(std::string_view c, std::size_t j) {
  return j + 1 < c.size() && c[j] == 'E' && c[j + 1] == 'I' &&
         (j + 2 == c.size() || is_token_start_or_space(static_cast<unsigned char>(c[j + 2])));
}

bool space_before(std::string_view c, std::size_t j) {
  return j > 0 && is_content_white_space(static_cast<unsigned char>(c[j - 1]));
}

}  // namespace

std::optional<std::uint32_t> color_space_name_components(std::string_view name) {
  if (name == "G" || name == "I" || name == "CalGray" || name == "DeviceGray" || name == "Indexed") return 1;
  if (name == "RGB" || name == "Lab" || name == "CalRGB" || name == "DeviceRGB") return 3;
  if (name == "CMYK" || name == "DeviceCMYK") return 4;
  return std::nullopt;
}

std::optional<std::uint64_t> inline_image_data_length(std::string_view dict_bytes, const ColorSpaceResolver& resolve) {
  const InlineDict dict(dict_bytes);
  if (auto length = dict.count(kLength)) return length;

  if (const Token* filter = dict.value(kFilter)) {
    if (filter->type == Token::Type::Name) return std::nullopt;
    if (filter->type == Token::Type::ArrayStart) {
      const Token* first = dict.after(kFilter);
      if (!first || first->type != Token::Type::ArrayEnd) return std::nullopt;
    }
  }

  const auto width = dict.count(kWidth);
  const auto height = dict.count(kHeight);
  if (!width || !height) return std::nullopt;

  std::uint64_t components = 0, bits = 0;
  const Token* mask = dict.value(kImageMask);
  if (mask && mask->type == Token::Type::Word && mask->text == "true") {
    components = 1;
    bits = 1;
  } else {
    auto bpc = dict.count(kBits);
    if (!bpc) return std::nullopt;
    bits = *bpc;
    const Token* cs = dict.value(kColorSpace);
    if (!cs) return std::nullopt;
    std::optional<std::uint32_t> n;
    if (cs->type == Token::Type::Name) {
      n = color_space_name_components(cs->text);
      if (!n && resolve) n = resolve(cs->text);
    } else if (cs->type == Token::Type::ArrayStart) {
      const Token* family = dict.after(kColorSpace);
      if (family && family->type == Token::Type::Name && (family->text == "Indexed" || family->text == "I")) n = 1;
    }
    if (!n) return std::nullopt;
    components = *n;
  }

  // Overflow anywhere makes the length unknown rather than "the whole rest".
  auto row_bits = checked_mul(*width, components);
  if (row_bits) row_bits = checked_mul(*row_bits, bits);
  if (!row_bits) return std::nullopt;
  const std::uint64_t row_bytes = *row_bits / 8 + (*row_bits % 8 != 0 ? 1 : 0);
  return checked_mul(row_bytes, *height);
}

std::pair<bool, std::size_t> find_inline_image_end(std::string_view content, std::size_t start) {
  if (start >= content.size() || start + 1 >= content.size()) return {false, 0};
  std::optional<std::size_t> remembered;
  for (std::size_t j = start; j + 1 < content.size(); ++j) {
    if (!qualifying_ei(content, j)) continue;
    if (space_before(content, j)) return {true, j + 2};
    if (!remembered) remembered = j + 2;
  }
  if (remembered) return {true, *remembered};
  return {false, 0};
}

std::optional<std::size_t> InlineImageEnds::next(Cursor& cursor, std::size_t start, bool after_space) const {
  if (cursor.known && start >= cursor.from && (!cursor.hit || *cursor.hit >= start)) return cursor.hit;
  cursor = {true, start, std::nullopt};
  for (std::size_t j = content_.find('E', start); j != std::string_view::npos; j = content_.find('E', j + 1)) {
    if (qualifying_ei(content_, j) && (!after_space || space_before(content_, j))) {
      cursor.hit = j;
      break;
    }
  }
  return cursor.hit;
}

std::pair<bool, std::size_t> InlineImageEnds::find(std::size_t start) const {
  // The walk returns at the first "EI" after white space; only without one
  // does the first "EI" of all count.
  if (auto j = next(spaced_, start, true)) return {true, *j + 2};
  if (auto j = next(any_, start, false)) return {true, *j + 2};
  return {false, 0};
}

std::size_t inline_image_end(std::string_view content, std::size_t id_pos, std::optional<std::uint64_t> length,
                             const InlineImageEnds& ends) {
  const std::size_t n = content.size();
  const std::size_t data_start = std::min(id_pos + 3, n);
  if (!length) {
    if (auto [found, pos] = ends.find(data_start); found) return pos;
    return data_start + std::min(kMaxBlindImageBytes, n - data_start);
  }
  const std::uint64_t room = n - data_start;
  const std::size_t data_end = data_start + static_cast<std::size_t>(std::min(*length, room));
  std::size_t e = data_end;
  while (e < n && is_content_white_space(static_cast<unsigned char>(content[e]))) ++e;
  if (qualifying_ei(content, e)) return e + 2;
  if (auto [found, pos] = ends.find(data_end); found) return pos;
  return data_end;
}

}  // namespace folioscan::detector::content_mask
