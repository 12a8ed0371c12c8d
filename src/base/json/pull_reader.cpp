// Strict JSON pull reader: tokenizing, validation and error positions.
#include "base/json/pull_reader.h"

#include "base/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace base::json {
namespace {

// Reads JSON text in place by moving one cursor, cur_, toward end_. The functions returning bool
// do the scanning: on failure they leave the error in failure_ and give false, and the Result
// functions wrap them and move that error out. A caller first learns the kind of the next value
// and then takes it with the matching call, which relies on cur_ standing at the value's first
// byte. Skipping runs the same scanners with decoding and conversion compiled out. Lines and
// columns are worked out only when an error or a position is asked for.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// message points at a string literal, so it stays valid after the struct is gone; fail_at() copies
// it into the error.
struct FaultText {
  ErrorKind kind;
  std::string_view message;
};

// kNone, and a value outside the enum, leave the switch and get the generic text at the end.
FaultText fault_text(TextFault fault) {
  switch (fault) {
    case TextFault::kNone: break;
    case TextFault::kExpectedValue: return {ErrorKind::kSyntax, "expected a value"};
    case TextFault::kKeyNotString: return {ErrorKind::kSyntax, "key must be a string"};
    case TextFault::kExpectedColon: return {ErrorKind::kSyntax, "expected `:`"};
    case TextFault::kExpectedCommaOrObjectEnd: return {ErrorKind::kSyntax, "expected `,` or `}`"};
    case TextFault::kExpectedCommaOrListEnd: return {ErrorKind::kSyntax, "expected `,` or `]`"};
    case TextFault::kTrailingComma: return {ErrorKind::kSyntax, "trailing comma"};
    case TextFault::kInvalidLiteral: return {ErrorKind::kSyntax, "invalid literal"};
    case TextFault::kControlCharacter: return {ErrorKind::kSyntax, "control character inside a string"};
    case TextFault::kInvalidUtf8: return {ErrorKind::kSyntax, "invalid UTF-8 inside a string"};
    case TextFault::kInvalidEscape: return {ErrorKind::kSyntax, "invalid escape"};
    case TextFault::kLoneSurrogate: return {ErrorKind::kSyntax, "lone surrogate in an escape"};
    case TextFault::kInvalidNumber: return {ErrorKind::kSyntax, "invalid number"};
    case TextFault::kLeadingZero: return {ErrorKind::kSyntax, "invalid number (leading zero)"};
    case TextFault::kNumberOutOfRange: return {ErrorKind::kSyntax, "number out of range"};
    case TextFault::kEndInValue: return {ErrorKind::kEndOfInput, "end of input while reading a value"};
    case TextFault::kEndInNumber: return {ErrorKind::kEndOfInput, "end of input while reading a number"};
    case TextFault::kEndInString: return {ErrorKind::kEndOfInput, "end of input while reading a string"};
    case TextFault::kEndInList: return {ErrorKind::kEndOfInput, "end of input while reading a list"};
    case TextFault::kEndInObject: return {ErrorKind::kEndOfInput, "end of input while reading an object"};
    case TextFault::kNesting: return {ErrorKind::kNesting, "nesting limit exceeded"};
    case TextFault::kTrailingContent: return {ErrorKind::kTrailingContent, "trailing content after the value"};
  }
  return {ErrorKind::kSyntax, "invalid JSON"};
}

// Gives 0 to 15 for a hex digit of either case and -1 for other bytes, which read_hex4 turns into
// an invalid escape.
inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Keeps pointers into the caller's text, which must outlive the reader and the views into it.
// open_container() refuses once the decremented budget reaches zero, so a limit of 2 admits one
// open container.
PullReader::PullReader(std::string_view text, int nesting_limit, ScanWidth scan_width)
    : begin_(text.data()),
      cur_(text.data()),
      end_(text.data() + text.size()),
      remaining_depth_(nesting_limit),
      find_special_(find_special_for(scan_width)) {}

// The name is kept as a view, so its characters must outlive the pattern.
KeyPattern::KeyPattern(std::string_view key_name) : name(key_name) {
  // The defaults stay in place: need asks for bit 16, which a mask over 16 bytes cannot have set.
  // head still begins with a quote, so the start of a key is recognised even then.
  if (key_name.empty()) return;
  std::string quoted = "\"" + std::string(key_name) + "\":";
  size = static_cast<uint32_t>(quoted.size());
  size_t head_size = std::min(quoted.size(), head.size());
  std::memcpy(head.data(), quoted.data(), head_size);
  // One bit per byte that has to match. For the name id the quoted text is 5 bytes long, so need
  // is 31 and need_key, without the colon's bit 4, is 15. From 16 bytes up all 16 bits are needed.
  need = head_size == head.size() ? 0xFFFFu : (uint32_t{1} << head_size) - 1;
  // The colon's bit, when the head holds it.
  need_key = quoted.size() <= head.size() ? need & ~(uint32_t{1} << (quoted.size() - 1)) : need;
}

Position PullReader::position_at(size_t offset) const {
  size_t size = static_cast<size_t>(end_ - begin_);
  if (offset > size) offset = size;
  // The cache only runs forward, so an earlier offset restarts the count from the beginning of the
  // text.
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

// Points at the last consumed byte. With nothing consumed the offset stays 0 instead of wrapping
// around.
ReadError PullReader::error(ErrorKind kind, std::string message) const {
  size_t at = offset();
  return error_at(at == 0 ? 0 : at - 1, kind, std::move(message));
}

// The result is false on every call, so that callers can return it directly.
bool PullReader::fail_at(size_t offset, TextFault fault) {
  FaultText text = fault_text(fault);
  failure_ = error_at(offset, text.kind, std::string(text.message));
  failure_.fault = fault;
  return false;
}

// peek_kind() has already skipped whitespace, so the text either ran out here or holds a byte that
// starts no value.
bool PullReader::fail_peek() {
  return cur_ == end_ ? fail_end(TextFault::kEndInValue) : fail_here(TextFault::kExpectedValue);
}

// Expects cur_ where a key should begin, past any comma and whitespace, and leaves it just after
// the colon. An escaped key is decoded into key_buffer_ rather than value_buffer_, so reading the
// member's string value does not overwrite it.
bool PullReader::key_after_separator(std::string_view& key, std::string_view likely) {
  if (cur_ == end_) return fail_end(TextFault::kEndInObject);
  if (*cur_ != '"') return fail_here(TextFault::kKeyNotString);
  // The in-place match needs n + 2 bytes, the name and its two quotes; the length test comes first
  // so that cur_[n + 1] stays inside the text.
  size_t n = likely.size();
  // The likely key holds no byte that would end or escape a string early, so
  // the text holding it and then a quote is that key, checked as well as a
  // scan would.
  if (n != 0 && static_cast<size_t>(end_ - cur_) > n + 1 && cur_[n + 1] == '"' &&
      pull_reader_detail::same_bytes(cur_ + 1, likely.data(), n)) {
    key = likely;
    cur_ += n + 2;
  } else if (!scan_string<true>(key_buffer_, key)) {
    return false;
  }
  skip_whitespace();
  if (cur_ == end_) return fail_end(TextFault::kEndInObject);
  if (*cur_ != ':') return fail_here(TextFault::kExpectedColon);
  ++cur_;
  return true;
}

// element_or_end() has consumed the comma, so a closing bracket here is a trailing comma. Whether
// the next byte starts a value is left to the call that reads the element.
bool PullReader::element_after_separator(bool& more) {
  skip_whitespace();
  if (cur_ == end_) return fail_end(TextFault::kEndInList);
  if (*cur_ == ']') return fail_here(TextFault::kTrailingComma);
  more = true;
  return true;
}

Result<ValueKind, ReadError> PullReader::peek() {
  ValueKind kind;
  if (!peek_kind(kind)) return Err(std::move(failure_));
  return kind;
}

// peek() leaves cur_ on the opening byte, which open_container() steps over without looking at it.
// A value of another kind is consumed by type_error() before the error is returned.
Result<void, ReadError> PullReader::begin_object() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kObject) return Err(type_error(kExpectObject));
  if (!open_container()) return failed();
  return Ok();
}

Result<void, ReadError> PullReader::begin_array() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kArray) return Err(type_error(kExpectList));
  if (!open_container()) return failed();
  return Ok();
}

// An empty optional means the closing brace was consumed; an empty key in the text comes back as
// an optional holding an empty view.
Result<std::optional<std::string_view>, ReadError> PullReader::next_key() {
  std::string_view key;
  bool done = false;
  if (!key_or_end(key, done)) return Err(std::move(failure_));
  if (done) return std::optional<std::string_view>();
  return std::optional<std::string_view>(key);
}

Result<bool, ReadError> PullReader::next_element() {
  bool more = false;
  if (!element_or_end(more)) return Err(std::move(failure_));
  return more;
}

// Moves from the opening quote to just past the closing one. A string without escapes becomes a
// view of the text and leaves buffer alone. With escapes, kDecode gathers the plain runs between
// them in buffer: for ab, an escaped newline and cd, ab is appended at the backslash, then the
// newline, then cd at the closing quote. Without kDecode an escaped string leaves out unset, so
// only callers that ignore it may use that form.
template <bool kDecode>
bool PullReader::scan_string(std::string& buffer, std::string_view& out) {
  ++cur_;  // opening quote
  const char* start = cur_;
  const char* run = cur_;  // start of the bytes not yet copied into buffer
  bool escaped = false;
  for (;;) {
    cur_ = find_special_(cur_, end_);
    if (cur_ == end_) return fail_end(TextFault::kEndInString);
    unsigned char c = static_cast<unsigned char>(*cur_);
    if (c == '"') {
      if (!escaped) {
        out = std::string_view(start, static_cast<size_t>(cur_ - start));
      } else if constexpr (kDecode) {
        buffer.append(run, cur_);
        out = buffer;
      }
      ++cur_;
      return true;
    }
    if (c == '\\') {
      if constexpr (kDecode) {
        // Cleared at the first escape only: before it the buffer may hold an earlier string, after
        // it the start of this one.
        if (!escaped) buffer.clear();
        buffer.append(run, cur_);
        escaped = true;
        if (!scan_escape(&buffer)) return false;
      } else {
        escaped = true;
        if (!scan_escape(nullptr)) return false;
      }
      // The escape's own bytes are not copied; the next plain run begins after them.
      run = cur_;
      continue;
    }
    if (c < 0x20) return fail_here(TextFault::kControlCharacter);
    int len = text::utf8_sequence_length(reinterpret_cast<const unsigned char*>(cur_),
                                         reinterpret_cast<const unsigned char*>(end_));
    // A negative length is reported as the text ending inside the sequence, zero as malformed
    // bytes. cur_ has not moved, so both errors point at the sequence's first byte.
    if (len < 0) return fail_end(TextFault::kEndInString);
    if (len == 0) return fail_here(TextFault::kInvalidUtf8);
    // A valid sequence stays part of the current run and is copied along with it.
    cur_ += len;
  }
}

// With a null out the escape is checked but nothing is written. escape_at keeps the backslash's
// offset, so an unknown escape or a lone surrogate is reported at its start, whereas a bad hex
// digit is reported at the digit.
bool PullReader::scan_escape(std::string* out) {
  size_t escape_at = offset();
  ++cur_;  // backslash
  if (cur_ == end_) return fail_end(TextFault::kEndInString);
  char c = *cur_++;
  // Zero stands for the u escape, since none of the one-letter escapes yields a zero byte.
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
    default: return fail_at(escape_at, TextFault::kInvalidEscape);
  }
  if (plain != 0) {
    if (out) out->push_back(plain);
    return true;
  }
  auto read_hex4 = [&](uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (cur_ == end_) return fail_end(TextFault::kEndInString);
      int h = hex_value(*cur_);
      if (h < 0) return fail_here(TextFault::kInvalidEscape);
      v = v * 16 + static_cast<uint32_t>(h);
      ++cur_;
    }
    return true;
  };
  uint32_t cp = 0;
  if (!read_hex4(cp)) return false;
  // A low surrogate is valid only as the second half of a pair, which is consumed further down.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(escape_at, TextFault::kLoneSurrogate);
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (end_ - cur_ < 2 || cur_[0] != '\\' || cur_[1] != 'u') {
      // If the text stops where the second escape could still have begun, that is an end of input;
      // other bytes there make the first half a lone surrogate.
      if (cur_ == end_ || (end_ - cur_ == 1 && cur_[0] == '\\')) return fail_end(TextFault::kEndInString);
      return fail_at(escape_at, TextFault::kLoneSurrogate);
    }
    cur_ += 2;
    uint32_t low = 0;
    if (!read_hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_at(escape_at, TextFault::kLoneSurrogate);
    // Each half carries 10 bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out) base::text::append_utf8(*out, cp);
  return true;
}

// Expects cur_ on a minus sign or a digit. The grammar is checked first and cur_ ends just past
// the number; only then does kConvert compute a value. Without it the range is not looked at, so
// 1e400 can be skipped but not read.
template <bool kConvert>
bool PullReader::scan_number(Number& out) {
  const char* start = cur_;
  bool negative = false;
  if (*cur_ == '-') {
    negative = true;
    ++cur_;
    if (cur_ == end_) return fail_end(TextFault::kEndInNumber);
  }
  const char* integer_digits = cur_;
  // A zero must be the whole integer part: 01 fails at the 1, while 0.5 and 0e1 go on.
  if (*cur_ == '0') {
    ++cur_;
    if (cur_ != end_ && is_digit(*cur_)) return fail_here(TextFault::kLeadingZero);
  } else if (is_digit(*cur_)) {
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  } else {
    return fail_here(TextFault::kInvalidNumber);
  }
  // The spelling decides the kind, not the value: 1.0 and 1e2 are floats.
  bool is_float = false;
  if (cur_ != end_ && *cur_ == '.') {
    is_float = true;
    ++cur_;
    if (cur_ == end_) return fail_end(TextFault::kEndInNumber);
    if (!is_digit(*cur_)) return fail_here(TextFault::kInvalidNumber);
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    is_float = true;
    ++cur_;
    if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
    if (cur_ == end_) return fail_end(TextFault::kEndInNumber);
    if (!is_digit(*cur_)) return fail_here(TextFault::kInvalidNumber);
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
  }
  if constexpr (!kConvert) {
    (void)out;
    (void)negative;
    (void)integer_digits;
    (void)is_float;
    (void)start;
    return true;
  } else {
    uint64_t significand = 0;
    bool overflow = false;
    if (!is_float) {
      // Up to 19 digits always fit; longer integers are checked digit by digit.
      constexpr ptrdiff_t kAlwaysFits = 19;
      // The count leaves out the minus sign, because integer_digits starts after it.
      bool checked = cur_ - integer_digits > kAlwaysFits;
      for (const char* p = integer_digits; p != cur_; ++p) {
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tests whether the next step would pass the maximum, 18446744073709551615. With
        // 1844674407370955161 gathered so far, a last digit 5 still fits, but for 6 the bound
        // drops to 1844674407370955160 and overflow is set. The wrapped significand is not used
        // after that.
        if (checked && significand > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
        significand = significand * 10 + digit;
      }
    }
    if (!is_float && !overflow) {
      if (!negative) {
        out = Number::from_unsigned(significand);
        return true;
      }
      // The signed kind holds negative values only: -0 is the float -0.0, and
      // a value below the signed range becomes a float like any other
      // integer too large for its kind.
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
      if (significand != 0 && significand <= kMinMagnitude) {
        // 2^63 has no positive int64_t, so the minimum is given directly instead of by negation.
        out = Number::from_signed(significand == kMinMagnitude ? std::numeric_limits<int64_t>::min()
                                                               : -static_cast<int64_t>(significand));
        return true;
      }
      if (significand == 0) {
        out = Number::from_float(-0.0);
        return true;
      }
    }
    // Floats arrive here, and integers too large for their kind. The text is parsed from start, so
    // the minus sign is included.
    double value = 0;
    auto [ptr, ec] = std::from_chars(start, cur_, value);
    if (ec == std::errc::result_out_of_range) {
      // from_chars reports both overflow and underflow; only overflow is an
      // error, a value too small to represent reads as zero.
      const char* p = start + (negative ? 1 : 0);
      // Despite its name this counts the integer digits from the first nonzero one. Together with
      // the zeros after the point and the written exponent it places the leading digit: 1e400
      // gives 1 + 400 = 401, an overflow, and 0.001e-400 gives 0 - 2 - 400 = -402, which reads as
      // zero. The sign is enough, as the value is already known to be far from 1.
      long exponent = 0;
      for (; p != cur_ && is_digit(*p); ++p) {
        if (*p != '0' || exponent != 0) ++exponent;
      }
      long leading_fraction_zeros = 0;
      if (p != cur_ && *p == '.') {
        ++p;
        if (exponent == 0) {
          while (p != cur_ && *p == '0') {
            ++p;
            ++leading_fraction_zeros;
          }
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
          // Digits past the cap are dropped, so exp_value stays below 10 million and cannot
          // overflow a long.
          if (exp_value < kExponentCap) exp_value = exp_value * 10 + (*p - '0');
        }
        if (exp_negative) exp_value = -exp_value;
      }
      long magnitude = exponent - leading_fraction_zeros + exp_value;
      // cur_ is past the number, so offset() - 1 is its last byte.
      if (magnitude > 0) return fail_at(offset() - 1, TextFault::kNumberOutOfRange);
      out = Number::from_float(negative ? -0.0 : 0.0);
      return true;
    }
    if (ec != std::errc() || ptr != cur_) return fail_at(offset() - 1, TextFault::kInvalidNumber);
    out = Number::from_float(value);
    return true;
  }
}

// Expects cur_ on t, f or n; the first byte picks the word, and null leaves out false. What
// follows the word is not checked: for truex the x is left for the next call to refuse.
bool PullReader::scan_literal(bool& out) {
  std::string_view rest(cur_, static_cast<size_t>(end_ - cur_));
  std::string_view word = *cur_ == 't' ? "true" : *cur_ == 'f' ? "false" : "null";
  if (rest.size() >= word.size() && std::memcmp(cur_, word.data(), word.size()) == 0) {
    cur_ += word.size();
    out = word[0] == 't';
    return true;
  }
  // Finds the first difference to place the error: tru at the end of the text is an end of input,
  // while trux fails at the x.
  for (size_t i = 0; i < word.size(); ++i) {
    if (i == rest.size()) {
      cur_ = end_;
      return fail_end(TextFault::kEndInValue);
    }
    if (rest[i] != word[i]) {
      cur_ += i;
      return fail_here(TextFault::kInvalidLiteral);
    }
  }
  return fail_here(TextFault::kInvalidLiteral);  // not reached: the word matched above
}

// peek() also moves past whitespace, so take_string() finds cur_ on the opening quote.
Result<std::string_view, ReadError> PullReader::read_string() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kString) return Err(type_error(kExpectString));
  std::string_view out;
  if (!take_string(out)) return Err(std::move(failure_));
  return out;
}

Result<Number, ReadError> PullReader::read_number() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kNumber) return Err(type_error(kExpectNumber));
  // A starting value only; take_number() replaces it when it succeeds.
  Number out = Number::from_unsigned(0);
  if (!take_number(out)) return Err(std::move(failure_));
  return out;
}

Result<bool, ReadError> PullReader::read_bool() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kBoolean) return Err(type_error(kExpectBoolean));
  bool out = false;
  if (!take_bool(out)) return Err(std::move(failure_));
  return out;
}

Result<void, ReadError> PullReader::read_null() {
  TRY_ASSIGN(ValueKind kind, peek());
  if (kind != ValueKind::kNull) return Err(type_error(kExpectNull));
  if (!take_null()) return failed();
  return Ok();
}

// The skipping counterpart of key_after_separator(): the key is checked but not decoded. Callers
// deal with a closing brace beforehand, so one found here counts as a key that is not a string.
bool PullReader::scan_key_and_colon() {
  if (cur_ == end_) return fail_end(TextFault::kEndInObject);
  if (*cur_ != '"') return fail_here(TextFault::kKeyNotString);
  std::string_view unused;
  if (!scan_string<false>(key_buffer_, unused)) return false;
  skip_whitespace();
  if (cur_ == end_) return fail_end(TextFault::kEndInObject);
  if (*cur_ != ':') return fail_here(TextFault::kExpectedColon);
  ++cur_;
  return true;
}

// Passes over one value with a loop instead of recursion, leaving remaining_depth_ and after_open_
// untouched. The top of the loop stands at a value, the bottom just after one. For [1,{"a":2}] it
// opens the list, scans 1, takes the comma, opens the object with its key, scans 2, then closes
// both levels and returns.
bool PullReader::skip_any() {
  size_t depth = 0;  // levels open inside the skipped value
  // The stack keeps its words between skips, so the bit has to be cleared for a list as well as
  // set for an object. Level 70 is bit 6 of word 1.
  auto push = [&](bool is_object) {
    size_t word = depth / 64;
    if (word >= skip_stack_.size()) skip_stack_.push_back(0);
    uint64_t bit = uint64_t{1} << (depth % 64);
    if (is_object) skip_stack_[word] |= bit; else skip_stack_[word] &= ~bit;
    ++depth;
  };
  // Must be called only with depth above zero, or level would wrap around.
  auto top_is_object = [&] {
    size_t level = depth - 1;
    return (skip_stack_[level / 64] >> (level % 64)) & 1;
  };
  for (;;) {
    // At a value.
    ValueKind kind;
    if (!peek_kind(kind)) return false;
    switch (kind) {
      case ValueKind::kString: {
        std::string_view unused;
        if (!scan_string<false>(value_buffer_, unused)) return false;
        break;
      }
      case ValueKind::kNumber: {
        Number unused = Number::from_unsigned(0);
        if (!scan_number<false>(unused)) return false;
        break;
      }
      case ValueKind::kBoolean:
      case ValueKind::kNull: {
        bool unused = false;
        if (!scan_literal(unused)) return false;
        break;
      }
      case ValueKind::kArray:
        ++cur_;
        skip_whitespace();
        if (cur_ == end_) return fail_end(TextFault::kEndInList);
        // An empty container is finished at once without being pushed, and break treats it like a
        // completed scalar.
        if (*cur_ == ']') {
          ++cur_;
          break;
        }
        push(false);
        continue;
      case ValueKind::kObject:
        ++cur_;
        skip_whitespace();
        if (cur_ == end_) return fail_end(TextFault::kEndInObject);
        if (*cur_ == '}') {
          ++cur_;
          break;
        }
        push(true);
        // The first key is consumed here so that the loop starts again at the member's value.
        if (!scan_key_and_colon()) return false;
        continue;
    }
    // After a value: close finished levels until another value follows.
    bool more = false;
    while (depth > 0 && !more) {
      skip_whitespace();
      bool is_object = top_is_object();
      if (cur_ == end_) return fail_end(is_object ? TextFault::kEndInObject : TextFault::kEndInList);
      char close = is_object ? '}' : ']';
      if (*cur_ == close) {
        ++cur_;
        --depth;
        continue;
      }
      if (*cur_ != ',') {
        return fail_here(is_object ? TextFault::kExpectedCommaOrObjectEnd : TextFault::kExpectedCommaOrListEnd);
      }
      ++cur_;
      skip_whitespace();
      // If the text ends after the comma, the error comes from the key scan for an object and from
      // peek_kind() for a list.
      if (cur_ != end_ && *cur_ == close) return fail_here(TextFault::kTrailingComma);
      if (is_object && !scan_key_and_colon()) return false;
      more = true;
    }
    // No level is left open, so the value that began the skip is complete.
    if (!more) return true;
  }
}

Result<void, ReadError> PullReader::skip_value() {
  if (!skip_any()) return failed();
  return Ok();
}

// Consumes the next value and puts its description for a type error in out. Lists and objects go
// through skip_any(), so even a deeply nested one takes no nesting budget.
bool PullReader::describe_any(std::string& out) {
  ValueKind kind;
  if (!peek_kind(kind)) return false;
  switch (kind) {
    case ValueKind::kNull:
      if (!take_null()) return false;
      out = kDescribeNull;
      return true;
    case ValueKind::kBoolean: {
      bool b = false;
      if (!take_bool(b)) return false;
      out = describe_boolean(b);
      return true;
    }
    case ValueKind::kNumber: {
      Number n = Number::from_unsigned(0);
      if (!take_number(n)) return false;
      switch (n.kind()) {
        case Number::Kind::kUnsigned: out = describe_unsigned(n.unsigned_value()); break;
        case Number::Kind::kSigned: out = describe_signed(n.signed_value()); break;
        case Number::Kind::kFloat: out = describe_float(n.float_value()); break;
      }
      return true;
    }
    case ValueKind::kString: {
      // s may point into value_buffer_, so it is described before anything else is read.
      std::string_view s;
      if (!take_string(s)) return false;
      out = describe_text(s);
      return true;
    }
    case ValueKind::kArray:
      if (!skip_any()) return false;
      out = kDescribeList;
      return true;
    case ValueKind::kObject:
      if (!skip_any()) return false;
      out = kDescribeObject;
      return true;
  }
  out = kDescribeNull;
  return true;
}

// The value is consumed first, so a syntax error inside it takes precedence, and otherwise the
// error points at the value's last byte: for [1,2] at the start of the text, column 5.
ReadError PullReader::type_error(std::string_view expected) {
  std::string found;
  if (!describe_any(found)) return std::move(failure_);
  return error(ErrorKind::kType, type_error_message(found, expected));
}

Result<void, ReadError> PullReader::finish() {
  skip_whitespace();
  if (cur_ != end_) {
    // The returned false is not needed, since failed() hands over the error just stored. It points
    // at the first byte after the whitespace.
    fail_here(TextFault::kTrailingContent);
    return failed();
  }
  return Ok();
}

}  // namespace base::json
