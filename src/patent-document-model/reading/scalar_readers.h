// The scalar readers, inline so that each field's reader is one call: text,
// booleans, integers of a width, floats, JSON numbers, the validated values,
// and the checks that open lists and maps and that find null. Wrong types
// leave through fail_invalid_type(), which is kept out of line.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "patent-document-model/reading/content.h"
#include "patent-document-model/reading/message_text.h"
#include "patent-document-model/reading/text_source.h"
#include "patent-document-model/values.h"

namespace patent_document_model::reading {

// Names what stands at the source (consuming it when it is a scalar) in the
// failure "invalid type: {found}, expected {expected}"; always false.
template <class Src>
[[gnu::cold]] bool fail_invalid_type(Src& s, std::string_view expected);

template <class Src>
inline bool next_string(Src& s, std::string_view& out, std::string_view expected) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind != ValueKind::kString) return fail_invalid_type(s, expected);
  return s.read_string(out);
}

template <class Src>
inline bool next_number(Src& s, Number& out, std::string_view expected) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind != ValueKind::kNumber) return fail_invalid_type(s, expected);
  return s.read_number(out);
}

// Integers of a width: floats are the wrong type, integers out of range the
// wrong value.
template <class Src, class Int>
inline bool read_integer(Src& s, Int& out, std::string_view expected) {
  Number n = Number::from_unsigned(0);
  if (!next_number(s, n, expected)) return false;
  constexpr auto kMax = std::numeric_limits<Int>::max();
  constexpr auto kMin = std::numeric_limits<Int>::min();
  switch (n.kind()) {
    case Number::Kind::kUnsigned:
      if (n.unsigned_value() > static_cast<uint64_t>(kMax)) {
        s.fail(invalid_value(describe_unsigned(n.unsigned_value()), expected));
        return false;
      }
      out = static_cast<Int>(n.unsigned_value());
      return true;
    case Number::Kind::kSigned:
      if (n.signed_value() < static_cast<int64_t>(kMin)) {
        s.fail(invalid_value(describe_signed(n.signed_value()), expected));
        return false;
      }
      out = static_cast<Int>(n.signed_value());
      return true;
    case Number::Kind::kFloat:
      s.fail(invalid_type(describe_float(n.float_value()), expected));
      return false;
  }
  return false;
}

template <class Src, class Value, class Check, class Message>
inline bool read_checked(Src& s, Value& out, Check check, Message message) {
  std::string_view text;
  if (!next_string(s, text, "a string")) return false;
  auto value = check(text);
  if (!value) {
    s.fail(message(text));
    return false;
  }
  out = std::move(*value);
  return true;
}

// Gives `out` the text `v`. Members are mostly read once, into fresh empty
// strings: building the string anew costs less than assigning to it (which
// checks capacity and overlap first and rounds the capacity up).
inline void set_text(std::string& out, std::string_view v) {
  out.~basic_string();
  try {
    ::new (static_cast<void*>(&out)) std::string(v);
  } catch (...) {
    ::new (static_cast<void*>(&out)) std::string();  // keeps `out` an object its owner may destroy
    throw;
  }
}

template <class Src>
inline bool read_text(Src& s, std::string& out) {
  std::string_view v;
  if (!next_string(s, v, "a string")) return false;
  set_text(out, v);
  return true;
}

template <class Src>
inline bool read_bool(Src& s, bool& out) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind != ValueKind::kBoolean) return fail_invalid_type(s, "a boolean");
  return s.read_bool(out);
}

template <class Src> inline bool read_u32(Src& s, uint32_t& out) { return read_integer(s, out, "u32"); }
template <class Src> inline bool read_u8(Src& s, uint8_t& out) { return read_integer(s, out, "u8"); }
template <class Src> inline bool read_i64(Src& s, int64_t& out) { return read_integer(s, out, "i64"); }

template <class Src>
inline bool read_f64(Src& s, double& out) {
  Number n = Number::from_unsigned(0);
  if (!next_number(s, n, "f64")) return false;
  out = n.to_double();
  return true;
}

template <class Src>
inline bool read_iso_date(Src& s, IsoDate& out) {
  return read_checked(s, out, check_iso_date, iso_date_message);
}

template <class Src>
inline bool read_partial_iso_date(Src& s, PartialIsoDate& out) {
  return read_checked(s, out, check_partial_iso_date, partial_iso_date_message);
}

template <class Src>
inline bool read_language_code(Src& s, LanguageCode& out) {
  return read_checked(s, out, check_language_code, language_code_message);
}

template <class Src>
inline bool read_json_number(Src& s, JsonNumber& out) {
  Number n = Number::from_unsigned(0);
  if (!next_number(s, n, "a JSON number")) return false;
  switch (n.kind()) {
    case Number::Kind::kUnsigned: out = JsonNumber::from_unsigned(n.unsigned_value()); break;
    case Number::Kind::kSigned: out = JsonNumber::from_negative(n.signed_value()); break;
    case Number::Kind::kFloat: out = JsonNumber::from_float(n.float_value()); break;
  }
  out = normalize_json_number(out);
  return true;
}

template <class Src>
inline bool expect_container(Src& s, ValueKind kind, std::string_view expected) {
  ValueKind found;
  if (!s.peek(found)) return false;
  if (found != kind) return fail_invalid_type(s, expected);
  return true;
}

template <class Src>
inline bool is_null_next(Src& s, bool& is_null) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  is_null = kind == ValueKind::kNull;
  return !is_null || s.read_null();
}

}  // namespace patent_document_model::reading
