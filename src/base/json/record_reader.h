// Reading payload records from JSON text or from parsed JSON values.
//
// A record type describes itself once with a RecordSpec (its name and its
// fields in declared order) returned by a function found by argument-dependent
// lookup:
//
//   struct WindowGeometry { int32_t x = 0; bool maximized = false; std::optional<uint32_t> monitor; };
//   const base::json::RecordSpec& json_record_spec(base::json::Tag<WindowGeometry>) {
//     static const base::json::RecordSpec spec{"WindowGeometry", {
//         base::json::required_field<&WindowGeometry::x>("x"),
//         base::json::defaulted_field<&WindowGeometry::maximized>("maximized"),
//         base::json::optional_field<&WindowGeometry::monitor>("monitor")}};
//     return spec;
//   }
//
// and then `read_from_text<WindowGeometry>(bytes)` or `read_from_value<T>(json)`
// read it, as do lists of it, optional ones and records holding it. Enums named
// by texts do the same with an EnumSpec from json_enum_spec(Tag<E>), their
// variants listed in the order of the enum's values 0, 1, 2...
//
// The rules every reader shares:
// - a record is an object, or an array giving its fields in order (not for a
//   record with a pass-through map); unknown keys are skipped (or kept in the
//   pass-through map); a known key twice is an error in text only, since a
//   parsed value cannot hold it twice;
// - optional fields take null or absence as none, defaulted fields keep the
//   value the default-constructed record holds, even when trailing elements
//   of the positional form are left out;
// - integers must be JSON integers within the C++ type's range, doubles take
//   any number, std::array<T, N> exactly N elements, std::map<string, string>
//   any object of texts (a repeated key keeps the later value), and
//   nlohmann::ordered_json any value unchanged;
// - the first problem ends reading, and nothing partly read is returned.
// Errors from text carry line and column, errors from values the message only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json_value_reader.h"
#include "base/json/pull_reader.h"
#include "base/json/read_error.h"
#include "base/result.h"

namespace base::json {

// The argument through which a type's spec is looked up.
template <typename T>
struct Tag {};

enum class FieldMode : uint8_t { kRequired, kOptional, kDefaulted };

// Records are read through type-erased field readers so that the matching of
// keys and elements is compiled once, not per record type.
struct FieldSpec {
  std::string_view key;
  FieldMode mode;
  Result<void, ReadError> (*from_value)(const nlohmann::ordered_json& value, void* record);
  Result<void, ReadError> (*from_text)(PullReader& reader, void* record);
};

struct RecordSpec {
  std::string_view name;
  std::vector<FieldSpec> fields;
  // Where unknown keys go, for a record that keeps them (see pass_through()).
  nlohmann::ordered_json* (*pass_through)(void* record) = nullptr;
};

struct EnumSpec {
  std::string_view name;
  std::vector<std::string_view> variants;
};

// The most fields one record may declare (seen fields are kept in one word).
inline constexpr size_t kMaxRecordFields = 64;

Result<void, ReadError> read_record(const RecordSpec& spec, const nlohmann::ordered_json& value, void* record);
Result<void, ReadError> read_record(const RecordSpec& spec, PullReader& reader, void* record);
// The index of the variant read.
Result<size_t, ReadError> read_enum(const EnumSpec& spec, const nlohmann::ordered_json& value);
Result<size_t, ReadError> read_enum(const EnumSpec& spec, PullReader& reader);

// Messages shared with readers that check more themselves.
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);
std::string unknown_variant_message(std::string_view found, const std::vector<std::string_view>& accepted);

namespace detail {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T> struct IsArray : std::false_type {};
template <typename T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {};

template <typename M> struct MemberOf;
template <typename R, typename T> struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};

template <typename T>
constexpr std::string_view integer_kind_name() {
  if constexpr (std::is_unsigned_v<T>) {
    if constexpr (sizeof(T) == 1) return "u8";
    else if constexpr (sizeof(T) == 2) return "u16";
    else if constexpr (sizeof(T) == 4) return "u32";
    else return "u64";
  } else {
    if constexpr (sizeof(T) == 1) return "i8";
    else if constexpr (sizeof(T) == 2) return "i16";
    else if constexpr (sizeof(T) == 4) return "i32";
    else return "i64";
  }
}

using Json = nlohmann::ordered_json;
using StringMap = std::map<std::string, std::string>;

Result<void, ReadError> read_string(const Json& v, std::string& out);
Result<void, ReadError> read_string(PullReader& r, std::string& out);
Result<void, ReadError> read_bool(const Json& v, bool& out);
Result<void, ReadError> read_bool(PullReader& r, bool& out);
Result<void, ReadError> read_double(const Json& v, double& out);
Result<void, ReadError> read_double(PullReader& r, double& out);
Result<uint64_t, ReadError> read_unsigned(const Json& v, uint64_t max, std::string_view kind);
Result<uint64_t, ReadError> read_unsigned(PullReader& r, uint64_t max, std::string_view kind);
Result<int64_t, ReadError> read_signed(const Json& v, int64_t min, int64_t max, std::string_view kind);
Result<int64_t, ReadError> read_signed(PullReader& r, int64_t min, int64_t max, std::string_view kind);
Result<void, ReadError> read_string_map(const Json& v, StringMap& out);
Result<void, ReadError> read_string_map(PullReader& r, StringMap& out);
ReadError array_length_error(size_t found, size_t expected);
ReadError value_type_error(const Json& found, std::string_view expected);
std::string array_expectation(size_t expected);

}  // namespace detail

// Reads one value of a supported kind in place (out starts default-constructed).
template <typename T>
Result<void, ReadError> read_value(const nlohmann::ordered_json& v, T& out);
template <typename T>
Result<void, ReadError> read_value(PullReader& r, T& out);

template <typename T>
Result<void, ReadError> read_value(const nlohmann::ordered_json& v, T& out) {
  using detail::Json;
  if constexpr (std::is_same_v<T, std::string>) {
    return detail::read_string(v, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return detail::read_bool(v, out);
  } else if constexpr (std::is_same_v<T, double>) {
    return detail::read_double(v, out);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    TRY_ASSIGN(uint64_t u, detail::read_unsigned(v, std::numeric_limits<T>::max(), detail::integer_kind_name<T>()));
    out = static_cast<T>(u);
    return Ok();
  } else if constexpr (std::is_integral_v<T>) {
    TRY_ASSIGN(int64_t i, detail::read_signed(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                              detail::integer_kind_name<T>()));
    out = static_cast<T>(i);
    return Ok();
  } else if constexpr (std::is_same_v<T, Json>) {
    out = v;
    return Ok();
  } else if constexpr (std::is_same_v<T, detail::StringMap>) {
    return detail::read_string_map(v, out);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return Ok();
    }
    out.emplace();
    return read_value(v, *out);
  } else if constexpr (detail::IsVector<T>::value) {
    if (!v.is_array()) return Err(detail::value_type_error(v, kExpectList));
    out.clear();
    out.reserve(v.size());
    for (const auto& element : v) {
      out.emplace_back();
      TRY_VOID(read_value(element, out.back()));
    }
    return Ok();
  } else if constexpr (detail::IsArray<T>::value) {
    if (!v.is_array()) return Err(detail::value_type_error(v, detail::array_expectation(out.size())));
    if (v.size() != out.size()) return Err(detail::array_length_error(v.size(), out.size()));
    for (size_t i = 0; i < out.size(); ++i) TRY_VOID(read_value(v[i], out[i]));
    return Ok();
  } else if constexpr (std::is_enum_v<T>) {
    TRY_ASSIGN(size_t index, read_enum(json_enum_spec(Tag<T>{}), v));
    out = static_cast<T>(index);
    return Ok();
  } else {
    return read_record(json_record_spec(Tag<T>{}), v, &out);
  }
}

template <typename T>
Result<void, ReadError> read_value(PullReader& r, T& out) {
  using detail::Json;
  if constexpr (std::is_same_v<T, std::string>) {
    return detail::read_string(r, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return detail::read_bool(r, out);
  } else if constexpr (std::is_same_v<T, double>) {
    return detail::read_double(r, out);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    TRY_ASSIGN(uint64_t u, detail::read_unsigned(r, std::numeric_limits<T>::max(), detail::integer_kind_name<T>()));
    out = static_cast<T>(u);
    return Ok();
  } else if constexpr (std::is_integral_v<T>) {
    TRY_ASSIGN(int64_t i, detail::read_signed(r, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                              detail::integer_kind_name<T>()));
    out = static_cast<T>(i);
    return Ok();
  } else if constexpr (std::is_same_v<T, Json>) {
    return read_json_value(r, out);
  } else if constexpr (std::is_same_v<T, detail::StringMap>) {
    return detail::read_string_map(r, out);
  } else if constexpr (detail::IsOptional<T>::value) {
    TRY_ASSIGN(ValueKind kind, r.peek());
    if (kind == ValueKind::kNull) {
      TRY_VOID(r.read_null());
      out.reset();
      return Ok();
    }
    out.emplace();
    return read_value(r, *out);
  } else if constexpr (detail::IsVector<T>::value) {
    TRY_VOID(r.begin_array());
    out.clear();
    for (;;) {
      TRY_ASSIGN(bool more, r.next_element());
      if (!more) return Ok();
      out.emplace_back();
      TRY_VOID(read_value(r, out.back()));
    }
  } else if constexpr (detail::IsArray<T>::value) {
    TRY_ASSIGN(ValueKind kind, r.peek());
    if (kind != ValueKind::kArray) return Err(r.type_error(detail::array_expectation(out.size())));
    TRY_VOID(r.begin_array());
    size_t count = 0;
    for (;;) {
      TRY_ASSIGN(bool more, r.next_element());
      if (!more) break;
      if (count < out.size()) {
        TRY_VOID(read_value(r, out[count]));
      } else {
        TRY_VOID(r.skip_value());
      }
      ++count;
    }
    if (count != out.size()) {
      ReadError e = detail::array_length_error(count, out.size());
      e.position = r.error(e.kind, "").position;
      return Err(std::move(e));
    }
    return Ok();
  } else if constexpr (std::is_enum_v<T>) {
    TRY_ASSIGN(size_t index, read_enum(json_enum_spec(Tag<T>{}), r));
    out = static_cast<T>(index);
    return Ok();
  } else {
    return read_record(json_record_spec(Tag<T>{}), r, &out);
  }
}

// Field declarations for a RecordSpec, given the member they fill.
template <auto Member>
FieldSpec field_with_mode(std::string_view key, FieldMode mode) {
  using Traits = detail::MemberOf<decltype(Member)>;
  using Record = typename Traits::Record;
  return FieldSpec{
      key, mode,
      [](const nlohmann::ordered_json& v, void* record) {
        return read_value(v, static_cast<Record*>(record)->*Member);
      },
      [](PullReader& r, void* record) { return read_value(r, static_cast<Record*>(record)->*Member); }};
}
template <auto Member>
FieldSpec required_field(std::string_view key) {
  return field_with_mode<Member>(key, FieldMode::kRequired);
}
// The member is a std::optional: absent or null is none.
template <auto Member>
FieldSpec optional_field(std::string_view key) {
  static_assert(detail::IsOptional<typename detail::MemberOf<decltype(Member)>::Type>::value,
                "an optional field fills a std::optional member");
  return field_with_mode<Member>(key, FieldMode::kOptional);
}
// Absent: the member keeps the value of a default-constructed record.
template <auto Member>
FieldSpec defaulted_field(std::string_view key) {
  return field_with_mode<Member>(key, FieldMode::kDefaulted);
}
// The RecordSpec::pass_through of a record whose nlohmann::ordered_json member
// keeps every key that names no field, in the order read.
template <auto Member>
nlohmann::ordered_json* pass_through(void* record) {
  using Record = typename detail::MemberOf<decltype(Member)>::Record;
  return &(static_cast<Record*>(record)->*Member);
}

// Whole values: nothing partly read is returned.
template <typename T>
Result<T, ReadError> read_from_value(const nlohmann::ordered_json& value) {
  T out{};
  TRY_VOID(read_value(value, out));
  return out;
}

// Only whitespace may follow the value.
template <typename T>
Result<T, ReadError> read_from_text(std::string_view text) {
  PullReader reader(text);
  T out{};
  TRY_VOID(read_value(reader, out));
  TRY_VOID(reader.finish());
  return out;
}

}  // namespace base::json
