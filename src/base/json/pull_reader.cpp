// Strict JSON pull reader: tokenizing, validation and error positions.
#include "base/json/pull_reader.h"

#include "base/text/utf8.h"

#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <system_error>

namespace base::json {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Bytes inside a string that need a closer look: a quote, a backslash, a
// control character or the start of a multi-byte sequence. Returns the first
// such byte in [p, end), or a place less than 8 bytes before end from which
// the caller goes on byte by byte.
inline const char* skip_plain_bytes(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                   _mm_cmpeq_epi8(_mm_min_epu8(x, control_max), x));
    // movemask of x itself marks bytes from 0x80 up.
    int mask = _mm_movemask_epi8(special) | _mm_movemask_epi8(x);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    uint64_t quote_bytes = w ^ (kOnes * '"');
    uint64_t backslash_bytes = w ^ (kOnes * '\\');
    // Each term flags its lowest matching byte exactly (borrows only run
    // upwards), so the lowest flag is the first byte to look at.
    uint64_t flags = ((quote_bytes - kOnes) & ~quote_bytes) | ((backslash_bytes - kOnes) & ~backslash_bytes) |
                     (w - kOnes * 0x20) | w;
    flags &= kHighBits;
    if (flags != 0) return p + (__builtin_ctzll(flags) >> 3);
    p += 8;
  }
  return p;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PullReader::PullReader(std::string_view text, int nesting_limit)
    : begin_(text.data()),
      cur_(text.data()),
      end_(text.data() + text.size()),
      remaining_depth_(nesting_limit) {}

void PullReader::skip_whitespace() {
  while (cur_ != end_) {
    char c = *cur_;
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
    ++cur_;
  }
}

Position PullReader::position_at(size_t offset) const {
  size_t size = static_cast<size_t>(end_ - begin_);
  if (offset > size) offset = size;
  if (offset < line_cache_offset_) {
    line_cache_offset_ = 0;
    line_cache_line_ = 1;
    line_cache_line_start_ = 0;
  }
  const char* p = begin_ + line_cache_offset_;
  const char* stop = begin_ + offset;
  while (p < stop) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(stop - p));
    if (nl == nullptr) break;
    p = static_cast<const char*>(nl) + 1;
    ++line_cache_line_;
    line_cache_line_start_ = static_cast<size_t>(p - begin_);
  }
  line_cache_offset_ = offset;
  return Position{line_cache_line_, offset - line_cache_line_start_ + 1};
}

ReadError PullReader::error_at(size_t offset, ErrorKind kind, std::string message) const {
  return ReadError{kind, std::move(message), position_at(offset)};
}

ReadError PullReader::error(ErrorKind kind, std::string message) const {
  size_t at = offset();
  return error_at(at == 0 ? 0 : at - 1, kind, std::move(message));
}

ReadError PullReader::end_of_input(std::string_view what) const {
  return error_at(offset(), ErrorKind::kEndOfInput, "end of input while reading " + std::string(what));
}

Result<ValueKind, ReadError> PullReader::peek() {
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("a value"));
  switch (*cur_) {
    case '{': return ValueKind::kObject;
    case '[': return ValueKind::kArray;
    case '"': return ValueKind::kString;
    case 't':
    case 'f': return ValueKind::kBoolean;
    case 'n': return ValueKind::kNull;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return ValueKind::kNumber;
    default: break;
  }
  return Err(error_at(offset(), ErrorKind::kSyntax, "expected a value"));
}

Result<void, ReadError> PullReader::open_container(char open) {
  ++cur_;
  if (--remaining_depth_ <= 0) return Err(error(ErrorKind::kNesting, "nesting limit exceeded"));
  after_open_ = true;
  (void)open;
  return Ok();
}

Result<void, ReadError> PullReader::begin_object() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kObject) return Err(type_error(kExpectObject));
  return open_container('{');
}

Result<void, ReadError> PullReader::begin_array() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kArray) return Err(type_error(kExpectList));
  return open_container('[');
}

Result<std::optional<std::string_view>, ReadError> PullReader::next_key() {
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("an object"));
  if (after_open_) {
    after_open_ = false;
    if (*cur_ == '}') {
      ++cur_;
      ++remaining_depth_;
      return std::optional<std::string_view>();
    }
  } else if (*cur_ == '}') {
    ++cur_;
    ++remaining_depth_;
    return std::optional<std::string_view>();
  } else if (*cur_ == ',') {
    ++cur_;
    skip_whitespace();
    if (cur_ == end_) return Err(end_of_input("an object"));
    if (*cur_ == '}') return Err(error_at(offset(), ErrorKind::kSyntax, "trailing comma"));
  } else {
    return Err(error_at(offset(), ErrorKind::kSyntax, "expected `,` or `}`"));
  }
  if (*cur_ != '"') return Err(error_at(offset(), ErrorKind::kSyntax, "key must be a string"));
  TRY_ASSIGN(std::string_view key, scan_string<true>(key_buffer_));
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("an object"));
  if (*cur_ != ':') return Err(error_at(offset(), ErrorKind::kSyntax, "expected `:`"));
  ++cur_;
  return std::optional<std::string_view>(key);
}

Result<bool, ReadError> PullReader::next_element() {
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("a list"));
  if (after_open_) {
    after_open_ = false;
    if (*cur_ == ']') {
      ++cur_;
      ++remaining_depth_;
      return false;
    }
    return true;
  }
  if (*cur_ == ']') {
    ++cur_;
    ++remaining_depth_;
    return false;
  }
  if (*cur_ != ',') return Err(error_at(offset(), ErrorKind::kSyntax, "expected `,` or `]`"));
  ++cur_;
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("a list"));
  if (*cur_ == ']') return Err(error_at(offset(), ErrorKind::kSyntax, "trailing comma"));
  return true;
}

template <bool kDecode>
Result<std::string_view, ReadError> PullReader::scan_string(std::string& buffer) {
  ++cur_;  // opening quote
  const char* start = cur_;
  const char* run = cur_;  // start of the bytes not yet copied into buffer
  bool escaped = false;
  for (;;) {
    cur_ = skip_plain_bytes(cur_, end_);
    if (cur_ == end_) return Err(end_of_input("a string"));
    unsigned char c = static_cast<unsigned char>(*cur_);
    if (c == '"') {
      std::string_view result;
      if (!escaped) {
        result = std::string_view(start, static_cast<size_t>(cur_ - start));
      } else if constexpr (kDecode) {
        buffer.append(run, cur_);
        result = buffer;
      }
      ++cur_;
      return result;
    }
    if (c == '\\') {
      if constexpr (kDecode) {
        if (!escaped) buffer.clear();
        buffer.append(run, cur_);
        escaped = true;
        TRY_VOID(scan_escape(&buffer));
      } else {
        escaped = true;
        TRY_VOID(scan_escape(nullptr));
      }
      run = cur_;
      continue;
    }
    if (c < 0x20) {
      return Err(error_at(offset(), ErrorKind::kSyntax, "control character inside a string"));
    }
    if (c < 0x80) {
      ++cur_;
      continue;
    }
    int len = text::utf8_sequence_length(reinterpret_cast<const unsigned char*>(cur_),
                                   reinterpret_cast<const unsigned char*>(end_));
    if (len < 0) return Err(end_of_input("a string"));
    if (len == 0) return Err(error_at(offset(), ErrorKind::kSyntax, "invalid UTF-8 inside a string"));
    cur_ += len;
  }
}

Result<void, ReadError> PullReader::scan_escape(std::string* out) {
  size_t escape_at = offset();
  ++cur_;  // backslash
  if (cur_ == end_) return Err(end_of_input("a string"));
  char c = *cur_++;
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return Err(error_at(escape_at, ErrorKind::kSyntax, "invalid escape"));
  }
  if (plain != 0) {
    if (out) out->push_back(plain);
    return Ok();
  }
  auto read_hex4 = [&]() -> Result<uint32_t, ReadError> {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (cur_ == end_) return Err(end_of_input("a string"));
      int h = hex_value(*cur_);
      if (h < 0) return Err(error_at(offset(), ErrorKind::kSyntax, "invalid escape"));
      v = v * 16 + static_cast<uint32_t>(h);
      ++cur_;
    }
    return v;
  };
  TRY_ASSIGN(uint32_t cp, read_hex4());
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return Err(error_at(escape_at, ErrorKind::kSyntax, "lone surrogate in an escape"));
  }
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (end_ - cur_ < 2 || cur_[0] != '\\' || cur_[1] != 'u') {
      if (cur_ == end_ || (end_ - cur_ == 1 && cur_[0] == '\\')) return Err(end_of_input("a string"));
      return Err(error_at(escape_at, ErrorKind::kSyntax, "lone surrogate in an escape"));
    }
    cur_ += 2;
    TRY_ASSIGN(uint32_t low, read_hex4());
    if (low < 0xDC00 || low > 0xDFFF) {
      return Err(error_at(escape_at, ErrorKind::kSyntax, "lone surrogate in an escape"));
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out) base::text::append_utf8(*out, cp);
  return Ok();
}

template <bool kConvert>
Result<Number, ReadError> PullReader::scan_number() {
  const char* start = cur_;
  bool negative = false;
  if (*cur_ == '-') {
    negative = true;
    ++cur_;
    if (cur_ == end_) return Err(end_of_input("a number"));
  }
  uint64_t significand = 0;
  bool overflow = false;
  if (*cur_ == '0') {
    ++cur_;
    if (cur_ != end_ && is_digit(*cur_)) {
      return Err(error_at(offset(), ErrorKind::kSyntax, "invalid number (leading zero)"));
    }
  } else if (is_digit(*cur_)) {
    while (cur_ != end_ && is_digit(*cur_)) {
      uint64_t digit = static_cast<uint64_t>(*cur_ - '0');
      if (significand > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      significand = significand * 10 + digit;
      ++cur_;
    }
  } else {
    return Err(error_at(offset(), ErrorKind::kSyntax, "invalid number"));
  }
  bool is_float = false;
  if (cur_ != end_ && *cur_ == '.') {
    is_float = true;
    ++cur_;
    if (cur_ == end_) return Err(end_of_input("a number"));
    if (!is_digit(*cur_)) return Err(error_at(offset(), ErrorKind::kSyntax, "invalid number"));
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    is_float = true;
    ++cur_;
    if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
    if (cur_ == end_) return Err(end_of_input("a number"));
    if (!is_digit(*cur_)) return Err(error_at(offset(), ErrorKind::kSyntax, "invalid number"));
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  }
  if constexpr (!kConvert) {
    return Number::from_unsigned(0);
  } else {
    if (!is_float && !overflow) {
      if (!negative) return Number::from_unsigned(significand);
      // The signed kind holds negative values only: -0 is the float -0.0, and
      // a value below the signed range becomes a float like any other
      // integer too large for its kind.
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
      if (significand != 0 && significand <= kMinMagnitude) {
        return Number::from_signed(significand == kMinMagnitude
                                       ? std::numeric_limits<int64_t>::min()
                                       : -static_cast<int64_t>(significand));
      }
      if (significand == 0) return Number::from_float(-0.0);
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(start, cur_, value);
    if (ec == std::errc::result_out_of_range) {
      // from_chars reports both overflow and underflow; only overflow is an
      // error, a value too small to represent reads as zero.
      const char* p = start + (negative ? 1 : 0);
      long exponent = 0;
      for (; p != cur_ && is_digit(*p); ++p) {
        if (*p != '0' || exponent != 0) ++exponent;
      }
      long leading_fraction_zeros = 0;
      if (p != cur_ && *p == '.') {
        ++p;
        if (exponent == 0) {
          while (p != cur_ && *p == '0') { ++p; ++leading_fraction_zeros; }
        }
        while (p != cur_ && is_digit(*p)) ++p;
      }
      long exp_value = 0;
      if (p != cur_ && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exp_negative = false;
        if (*p == '+' || *p == '-') exp_negative = *p++ == '-';
        constexpr long kExponentCap = 1000000;
        for (; p != cur_; ++p) {
          if (exp_value < kExponentCap) exp_value = exp_value * 10 + (*p - '0');
        }
        if (exp_negative) exp_value = -exp_value;
      }
      long magnitude = exponent - leading_fraction_zeros + exp_value;
      if (magnitude > 0) {
        return Err(error(ErrorKind::kSyntax, "number out of range"));
      }
      return Number::from_float(negative ? -0.0 : 0.0);
    }
    if (ec != std::errc() || ptr != cur_) {
      return Err(error(ErrorKind::kSyntax, "invalid number"));
    }
    return Number::from_float(value);
  }
}

Result<bool, ReadError> PullReader::scan_literal() {
  std::string_view rest(cur_, static_cast<size_t>(end_ - cur_));
  std::string_view word = *cur_ == 't' ? "true" : *cur_ == 'f' ? "false" : "null";
  for (size_t i = 0; i < word.size(); ++i) {
    if (i == rest.size()) {
      cur_ = end_;
      return Err(end_of_input("a value"));
    }
    if (rest[i] != word[i]) {
      cur_ += i;
      return Err(error_at(offset(), ErrorKind::kSyntax, "invalid literal"));
    }
  }
  cur_ += word.size();
  return word[0] == 't';
}

Result<std::string_view, ReadError> PullReader::read_string() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kString) return Err(type_error(kExpectString));
  return scan_string<true>(value_buffer_);
}

Result<Number, ReadError> PullReader::read_number() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kNumber) return Err(type_error(kExpectNumber));
  return scan_number<true>();
}

Result<bool, ReadError> PullReader::read_bool() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kBoolean) return Err(type_error(kExpectBoolean));
  return scan_literal();
}

Result<void, ReadError> PullReader::read_null() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kNull) return Err(type_error(kExpectNull));
  TRY_VOID(scan_literal());
  return Ok();
}

Result<void, ReadError> PullReader::scan_key_and_colon() {
  if (cur_ == end_) return Err(end_of_input("an object"));
  if (*cur_ != '"') return Err(error_at(offset(), ErrorKind::kSyntax, "key must be a string"));
  TRY_VOID(scan_string<false>(key_buffer_));
  skip_whitespace();
  if (cur_ == end_) return Err(end_of_input("an object"));
  if (*cur_ != ':') return Err(error_at(offset(), ErrorKind::kSyntax, "expected `:`"));
  ++cur_;
  return Ok();
}

Result<void, ReadError> PullReader::skip_value() {
  size_t depth = 0;  // levels open inside the skipped value
  auto push = [&](bool is_object) {
    size_t word = depth / 64;
    if (word >= skip_stack_.size()) skip_stack_.push_back(0);
    uint64_t bit = uint64_t{1} << (depth % 64);
    if (is_object) skip_stack_[word] |= bit; else skip_stack_[word] &= ~bit;
    ++depth;
  };
  auto top_is_object = [&] {
    size_t level = depth - 1;
    return (skip_stack_[level / 64] >> (level % 64)) & 1;
  };
  for (;;) {
    // At a value.
    TRY_ASSIGN(ValueKind kind, peek());
    switch (kind) {
      case ValueKind::kString: TRY_VOID(scan_string<false>(value_buffer_)); break;
      case ValueKind::kNumber: TRY_VOID(scan_number<false>()); break;
      case ValueKind::kBoolean:
      case ValueKind::kNull: TRY_VOID(scan_literal()); break;
      case ValueKind::kArray:
        ++cur_;
        skip_whitespace();
        if (cur_ == end_) return Err(end_of_input("a list"));
        if (*cur_ == ']') {
          ++cur_;
          break;
        }
        push(false);
        continue;
      case ValueKind::kObject:
        ++cur_;
        skip_whitespace();
        if (cur_ == end_) return Err(end_of_input("an object"));
        if (*cur_ == '}') {
          ++cur_;
          break;
        }
        push(true);
        TRY_VOID(scan_key_and_colon());
        continue;
    }
    // After a value: close finished levels until another value follows.
    bool more = false;
    while (depth > 0 && !more) {
      skip_whitespace();
      bool is_object = top_is_object();
      if (cur_ == end_) return Err(end_of_input(is_object ? "an object" : "a list"));
      char close = is_object ? '}' : ']';
      if (*cur_ == close) {
        ++cur_;
        --depth;
        continue;
      }
      if (*cur_ != ',') {
        return Err(error_at(offset(), ErrorKind::kSyntax,
                            is_object ? "expected `,` or `}`" : "expected `,` or `]`"));
      }
      ++cur_;
      skip_whitespace();
      if (cur_ != end_ && *cur_ == close) {
        return Err(error_at(offset(), ErrorKind::kSyntax, "trailing comma"));
      }
      if (is_object) TRY_VOID(scan_key_and_colon());
      more = true;
    }
    if (!more) return Ok();
  }
}

Result<std::string, ReadError> PullReader::describe_value() {
  TRY_ASSIGN(ValueKind kind, peek());
  switch (kind) {
    case ValueKind::kNull:
      TRY_VOID(scan_literal());
      return std::string(kDescribeNull);
    case ValueKind::kBoolean: {
      TRY_ASSIGN(bool b, scan_literal());
      return describe_boolean(b);
    }
    case ValueKind::kNumber: {
      TRY_ASSIGN(Number n, scan_number<true>());
      switch (n.kind()) {
        case Number::Kind::kUnsigned: return describe_unsigned(n.unsigned_value());
        case Number::Kind::kSigned: return describe_signed(n.signed_value());
        case Number::Kind::kFloat: break;
      }
      return describe_float(n.float_value());
    }
    case ValueKind::kString: {
      TRY_ASSIGN(std::string_view s, scan_string<true>(value_buffer_));
      return describe_text(s);
    }
    case ValueKind::kArray:
      TRY_VOID(skip_value());
      return std::string(kDescribeList);
    case ValueKind::kObject:
      TRY_VOID(skip_value());
      return std::string(kDescribeObject);
  }
  return std::string(kDescribeNull);
}

ReadError PullReader::type_error(std::string_view expected) {
  auto found = describe_value();
  if (!found.ok()) return std::move(found).error();
  return error(ErrorKind::kType, type_error_message(*found, expected));
}

Result<void, ReadError> PullReader::finish() {
  skip_whitespace();
  if (cur_ != end_) {
    return Err(error_at(offset(), ErrorKind::kTrailingContent, "trailing content after the value"));
  }
  return Ok();
}

}  // namespace base::json
