// A strict, streaming JSON reader over UTF-8 text that reports where it stopped.
//
// The caller pulls values in document order: peek() tells the kind of the next
// value, the read_* calls consume scalars, begin_object()/next_key() and
// begin_array()/next_element() walk containers, skip_value() passes over a
// value while still checking that it is well-formed. Nothing is built: strings
// without escapes come back as views into the input, escaped ones are decoded
// into a buffer the reader reuses, so reading allocates almost nothing.
//
// Strict means RFC 8259 and nothing more: no comments, no trailing commas, no
// leading zeros, no control characters or invalid UTF-8 inside texts, no lone
// surrogate escapes, and only whitespace after the top-level value (finish()).
// Arrays and objects that are read (not skipped) take one level of a nesting
// budget; running out stops reading with a nesting error, which bounds the
// recursion of readers built on top.
//
// Errors carry a message and the line and column where reading stopped. After
// an error the reader is in an unspecified place and must not be used further.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/json/number.h"
#include "base/json/read_error.h"
#include "base/json/string_scan.h"
#include "base/result.h"

namespace base::json {

// The nesting budget: 127 nested arrays or objects are read, the 128th is refused.
inline constexpr int kDefaultNestingLimit = 128;

enum class ValueKind : uint8_t { kNull, kBoolean, kNumber, kString, kArray, kObject };

// A key a reader expects, prepared for matching in place: its quoted text
// with the colon after it (`"name":`), the first 16 bytes held as they are
// compared with one load of the text. The name must be plain ASCII without
// quotes, backslashes or control characters. An empty name never matches.
struct KeyPattern {
  KeyPattern() = default;
  explicit KeyPattern(std::string_view key_name);

  alignas(16) std::array<char, 16> head{'"'};
  uint32_t need = uint32_t{1} << 16;  // bits of the head's bytes that must match
  uint32_t need_key = uint32_t{1} << 16;  // the same without the colon
  uint32_t size = 0;  // bytes of `"name":`
  std::string_view name;
};

class PullReader {
 public:
  // `scan_width` chooses the search for special bytes inside strings; only
  // tests ask for another one than the widest the processor has.
  explicit PullReader(std::string_view text, int nesting_limit = kDefaultNestingLimit,
                      ScanWidth scan_width = ScanWidth::kBest);
  PullReader(const PullReader&) = delete;
  PullReader& operator=(const PullReader&) = delete;

  // Kind of the value at the current place, without consuming it.
  Result<ValueKind, ReadError> peek();

  // Containers. begin_object() consumes "{"; each next_key() then gives the
  // next member's key (the reader is left at its value, which the caller must
  // read or skip) or nullopt once "}" is consumed. The key view stays valid
  // until the next next_key() call at any depth. Arrays work alike:
  // next_element() is true when the reader stands at another element and
  // false once "]" is consumed.
  Result<void, ReadError> begin_object();
  Result<std::optional<std::string_view>, ReadError> next_key();
  Result<void, ReadError> begin_array();
  Result<bool, ReadError> next_element();

  // Scalars. A value of another kind is consumed and reported as a type error.
  // The string view stays valid until the next string is read.
  Result<std::string_view, ReadError> read_string();
  Result<Number, ReadError> read_number();
  Result<bool, ReadError> read_bool();
  Result<void, ReadError> read_null();

  // Consumes the next value whatever it is, checking that it is well-formed.
  // Skipped containers take no nesting budget (skipping does not recurse).
  Result<void, ReadError> skip_value();

  // Consumes the next value and gives the type error "invalid type: <found>,
  // expected <expected>" (or the syntax error that stopped reading it).
  ReadError type_error(std::string_view expected);

  // Only whitespace may follow the top-level value.
  Result<void, ReadError> finish();

  // The same reading without Result values, for readers that keep their own
  // failure state and call the reader once per token in a hot loop: each
  // call gives false on failure and leaves the error in failure(). Values
  // must be taken by the call of their kind right after peek_kind() said
  // that one of that kind comes next; there is no type check.
  bool peek_kind(ValueKind& kind);
  bool open_object() { return open_container(); }
  bool open_array() { return open_container(); }
  // The next member's key (done = false), or the end of the object (done =
  // true). A reader that knows which key most likely comes names it in
  // `likely` (plain ASCII without quotes, backslashes or control characters):
  // that key is then matched in place instead of scanned, and `key` is set
  // to `likely` itself (the same view, so the caller can tell by its data).
  bool key_or_end(std::string_view& key, bool& done, std::string_view likely = {});
  // The same with the likely key prepared (`key` is then set to likely.name).
  bool key_or_end(std::string_view& key, bool& done, const KeyPattern& likely);
  // Whether another element follows (more = true), or the end of the array.
  bool element_or_end(bool& more);
  bool take_string(std::string_view& out);
  bool take_number(Number& out) { return scan_number<true>(out); }
  bool take_bool(bool& out) { return scan_literal(out); }
  bool take_null() {
    bool unused = false;
    return scan_literal(unused);
  }
  ReadError& failure() { return failure_; }

  // Byte offset of the next unread byte, and the line and column of an offset.
  size_t offset() const { return static_cast<size_t>(cur_ - begin_); }
  Position position_at(size_t offset) const;
  // An error located at the last consumed byte (where a value that turned out
  // wrong ended), or at the given offset.
  ReadError error(ErrorKind kind, std::string message) const;
  ReadError error_at(size_t offset, ErrorKind kind, std::string message) const;

  // Nesting levels still available before the next container is refused.
  int remaining_depth() const { return remaining_depth_; }

  // A place to read from again: after rewind() the reader goes on exactly as
  // it did after checkpoint(), for readers that try a fast reading first and
  // fall back to a slower one over the same text.
  struct Checkpoint {
    const char* at;
    int remaining_depth;
    bool after_open;
  };
  Checkpoint checkpoint() const { return Checkpoint{cur_, remaining_depth_, after_open_}; }
  void rewind(const Checkpoint& c) {
    cur_ = c.at;
    remaining_depth_ = c.remaining_depth;
    after_open_ = c.after_open;
  }

 private:
  static bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void skip_whitespace() {
    while (cur_ != end_ && is_whitespace(*cur_)) ++cur_;
  }
  // Failures: each sets failure_ and gives false.
  bool fail_at(size_t offset, TextFault fault);
  bool fail_here(TextFault fault) { return fail_at(offset(), fault); }
  bool fail_end(TextFault fault) { return fail_at(offset(), fault); }
  bool fail_peek();
  Result<void, ReadError> failed() { return Err(std::move(failure_)); }
  bool open_container() {
    ++cur_;
    if (--remaining_depth_ <= 0) return fail_at(offset() - 1, TextFault::kNesting);
    after_open_ = true;
    return true;
  }
  bool close_container() {
    ++cur_;
    ++remaining_depth_;
    after_open_ = false;
    return true;
  }
  bool key_after_separator(std::string_view& key, std::string_view likely);
  bool element_after_separator(bool& more);
  template <bool kDecode>
  bool scan_string(std::string& buffer, std::string_view& out);
  bool scan_escape(std::string* out);
  template <bool kConvert>
  bool scan_number(Number& out);
  bool scan_literal(bool& out);
  bool scan_key_and_colon();
  bool skip_any();
  bool describe_any(std::string& out);

  const char* begin_;
  const char* cur_;
  const char* end_;
  int remaining_depth_;
  FindSpecialFn find_special_;
  bool after_open_ = false;  // the last call opened a container
  std::string key_buffer_;
  std::string value_buffer_;
  std::vector<uint64_t> skip_stack_;  // one bit per skipped level: 1 object, 0 array
  ReadError failure_;

  // Line counting resumes from the last position asked for, so that readers
  // asking for positions as they go stay linear.
  mutable size_t line_cache_offset_ = 0;
  mutable size_t line_cache_line_ = 1;
  mutable size_t line_cache_line_start_ = 0;
};

namespace pull_reader_detail {
// The kind of value a byte starts, or 0xFF.
inline constexpr uint8_t kNoValue = 0xFF;
constexpr std::array<uint8_t, 256> make_value_starts() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kNoValue;
  t['{'] = static_cast<uint8_t>(ValueKind::kObject);
  t['['] = static_cast<uint8_t>(ValueKind::kArray);
  t['"'] = static_cast<uint8_t>(ValueKind::kString);
  t['t'] = t['f'] = static_cast<uint8_t>(ValueKind::kBoolean);
  t['n'] = static_cast<uint8_t>(ValueKind::kNull);
  t['-'] = static_cast<uint8_t>(ValueKind::kNumber);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(ValueKind::kNumber);
  return t;
}
inline constexpr std::array<uint8_t, 256> kValueStarts = make_value_starts();
}  // namespace pull_reader_detail

#if defined(__SSE2__)
namespace pull_reader_detail {
// One bit per byte of the 16 at `p` that needs a closer look inside a
// string: a quote, a backslash, a control character or a byte from 0x80 up.
inline unsigned special_string_bytes(const char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
                   _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1f)), x));
  // movemask of x itself marks bytes from 0x80 up.
  return static_cast<unsigned>(_mm_movemask_epi8(special) | _mm_movemask_epi8(x));
}
}  // namespace pull_reader_detail
#endif

// Most strings of a document are short and plain: one look at 16 bytes
// finds their end without a call.
inline bool PullReader::take_string(std::string_view& out) {
#if defined(__SSE2__)
  if (end_ - cur_ > 16) {
    unsigned mask = pull_reader_detail::special_string_bytes(cur_ + 1);
    if (mask != 0) {
      int at = __builtin_ctz(mask);
      if (cur_[1 + at] == '"') {
        out = std::string_view(cur_ + 1, static_cast<size_t>(at));
        cur_ += at + 2;
        return true;
      }
    }
  }
#endif
  return scan_string<true>(value_buffer_, out);
}

inline bool PullReader::peek_kind(ValueKind& kind) {
  skip_whitespace();
  if (cur_ != end_) {
    uint8_t k = pull_reader_detail::kValueStarts[static_cast<unsigned char>(*cur_)];
    if (k != pull_reader_detail::kNoValue) {
      kind = static_cast<ValueKind>(k);
      return true;
    }
  }
  kind = ValueKind::kNull;  // unused on failure; keeps every path assigning it
  return fail_peek();
}

namespace pull_reader_detail {
// Equality of short byte runs (keys) without a call to memcmp: runs of 4
// bytes and more are compared as words, the last word overlapping the one
// before it.
template <class Word>
inline bool same_word(const char* a, const char* b) {
  Word x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}

inline bool same_bytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (!same_word<uint64_t>(a + i, b + i)) return false;
    }
    return same_word<uint64_t>(a + n - 8, b + n - 8);
  }
  if (n >= 4) return same_word<uint32_t>(a, b) && same_word<uint32_t>(a + n - 4, b + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
}  // namespace pull_reader_detail

inline bool PullReader::key_or_end(std::string_view& key, bool& done, std::string_view likely) {
  skip_whitespace();
  if (cur_ != end_) {
    char c = *cur_;
    if (c == '}') {
      done = true;
      return close_container();
    }
    done = false;
    if (after_open_) {
      after_open_ = false;
    } else if (c == ',') {
      ++cur_;
      skip_whitespace();
      if (cur_ != end_ && *cur_ == '}') return fail_here(TextFault::kTrailingComma);
    } else {
      return fail_here(TextFault::kExpectedCommaOrObjectEnd);
    }
    // The likely key with its colon straight after it, as compact text has
    // it; see key_after_separator() for why matching it checks it fully.
    size_t n = likely.size();
    if (n != 0 && static_cast<size_t>(end_ - cur_) > n + 2 && cur_[0] == '"' && cur_[n + 1] == '"' &&
        cur_[n + 2] == ':' && pull_reader_detail::same_bytes(cur_ + 1, likely.data(), n)) {
      key = likely;
      cur_ += n + 3;
      return true;
    }
    return key_after_separator(key, likely);
  }
  return fail_end(TextFault::kEndInObject);
}

inline bool PullReader::key_or_end(std::string_view& key, bool& done, const KeyPattern& likely) {
#if defined(__SSE2__)
  // Compact text: the comma (unless the object was just opened) and the
  // likely key with its colon straight after it, all checked with one load.
  constexpr size_t kLook = 16;
  if (static_cast<size_t>(end_ - cur_) > kLook) {
    const char* p = cur_;
    if (after_open_ || *p == ',') {
      p += after_open_ ? 0 : 1;
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(likely.head.data()));
      uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
      if ((same & likely.need) == likely.need) {
        size_t n = likely.name.size();
        // Longer keys: the rest after the 16 bytes, then quote and colon.
        if (likely.size <= kLook ||
            (static_cast<size_t>(end_ - p) >= likely.size && p[n + 1] == '"' && p[n + 2] == ':' &&
             (n + 1 <= kLook ||
              pull_reader_detail::same_bytes(p + kLook, likely.name.data() + (kLook - 1), n + 1 - kLook)))) {
          key = likely.name;
          cur_ = p + likely.size;
          after_open_ = false;
          done = false;
          return true;
        }
      }
      if (same & 1) {
        // A key starts right here and is not the likely one with its colon:
        // read it, trying the likely one again only when all but the colon
        // matched (whitespace before the colon).
        cur_ = p;
        after_open_ = false;
        done = false;
        return key_after_separator(key, (same & likely.need_key) == likely.need_key ? likely.name
                                                                                     : std::string_view());
      }
    }
  }
#endif
  return key_or_end(key, done, likely.name);
}

inline bool PullReader::element_or_end(bool& more) {
  skip_whitespace();
  if (cur_ != end_) {
    char c = *cur_;
    if (c == ']') {
      more = false;
      return close_container();
    }
    if (after_open_) {
      after_open_ = false;
      more = true;
      return true;
    }
    if (c == ',') {
      ++cur_;
      return element_after_separator(more);
    }
    return fail_here(TextFault::kExpectedCommaOrListEnd);
  }
  return fail_end(TextFault::kEndInList);
}

}  // namespace base::json
