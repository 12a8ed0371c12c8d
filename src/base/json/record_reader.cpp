// The record engine and the scalar readers behind record_reader.h.
#include "base/json/record_reader.h"

#include <fmt/format.h>

namespace base::json {
namespace {

using Json = nlohmann::ordered_json;

// No field can have this index, because a vector cannot hold that many elements, so it is free to
// mean that a key names no field.
constexpr size_t kNoField = static_cast<size_t>(-1);

// Keys are compared byte for byte in declared order and the first match wins, so each key should
// be declared once per spec.
size_t find_field(const RecordSpec& spec, std::string_view key) {
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    if (spec.fields[i].key == key) return i;
  }
  return kNoField;
}

std::string record_expectation(const RecordSpec& spec) { return fmt::format("struct {}", spec.name); }

ReadError value_error(ErrorKind kind, std::string message) { return ReadError{kind, std::move(message), std::nullopt}; }

// The position is the zero-based index of the field left without an element, which can be larger
// than the number of elements given.
std::string too_few_message(const RecordSpec& spec, size_t position) {
  return fmt::format("invalid length {}, expected struct {} with {} elements", position, spec.name,
                     spec.fields.size());
}

std::string range_message(std::string_view found, std::string_view kind) {
  return fmt::format("invalid value: {}, expected {}", found, kind);
}

// The first required field not seen, in declared order.
const FieldSpec* first_missing(const RecordSpec& spec, uint64_t seen) {
  // Bit i of seen stands for spec.fields[i]. The shift is defined only for i below 64, which is
  // why a record may declare at most kMaxRecordFields fields.
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    if (!(seen & (uint64_t{1} << i)) && spec.fields[i].mode == FieldMode::kRequired) return &spec.fields[i];
  }
  return nullptr;
}

// Elements ran out at field `from`: defaulted fields keep their defaults, the
// first other field is the length error.
const FieldSpec* first_needing_element(const RecordSpec& spec, size_t from, size_t* position) {
  // An optional field counts as needing an element here, although it may be absent from an object:
  // in the positional form its none has to be written as null.
  for (size_t i = from; i < spec.fields.size(); ++i) {
    if (spec.fields[i].mode != FieldMode::kDefaulted) {
      *position = i;
      return &spec.fields[i];
    }
  }
  return nullptr;
}

// A null result tells the callers that unknown keys are to be dropped. Otherwise the member is
// reset to an empty object, which discards earlier content and lets the callers take it as
// object_t; get_ref would throw on a null value.
Json* start_pass_through(const RecordSpec& spec, void* record) {
  if (!spec.pass_through) return nullptr;
  Json* extra = spec.pass_through(record);
  *extra = Json::object();
  return extra;
}

}  // namespace

std::string missing_field_message(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field_message(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// No variants, one, two and more each have their own wording. Three variants a, b, c end in
// "expected one of `a`, `b`, `c`".
std::string unknown_variant_message(std::string_view found, const std::vector<std::string_view>& accepted) {
  std::string out = fmt::format("unknown variant `{}`, ", found);
  if (accepted.empty()) return out + "there are no variants";
  if (accepted.size() == 1) return out + fmt::format("expected `{}`", accepted[0]);
  if (accepted.size() == 2) return out + fmt::format("expected `{}` or `{}`", accepted[0], accepted[1]);
  out += "expected one of ";
  for (size_t i = 0; i < accepted.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", accepted[i]);
  }
  return out;
}

// The record is filled in place through each field's from_value, and the first failure returns at
// once, so after an error the record may be partly filled and must be discarded by the caller.
Result<void, ReadError> read_record(const RecordSpec& spec, const Json& value, void* record) {
  if (value.is_object()) {
    Json* extra = start_pass_through(spec, record);
    uint64_t seen = 0;
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      size_t index = find_field(spec, key);
      if (index == kNoField) {
        // Appending does no search for an equal key. That is enough here because the map started
        // empty and the keys of a parsed object are already unique.
        if (extra) extra->get_ref<Json::object_t&>().emplace_back(key, member);
        continue;
      }
      seen |= uint64_t{1} << index;
      TRY_VOID(spec.fields[index].from_value(member, record));
    }
    // Checked once all members are read, so a bad value in a present field is reported before a
    // missing field.
    if (const FieldSpec* missing = first_missing(spec, seen)) {
      return Err(value_error(ErrorKind::kMissingField, missing_field_message(missing->key)));
    }
    return Ok();
  }
  if (value.is_array() && !spec.pass_through) {
    size_t given = value.size();
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      if (i >= given) {
        size_t position = 0;
        // With fields a required, b defaulted, c optional and one element given, i is 1, b is
        // passed over and position becomes 2, so the message starts "invalid length 2". When only
        // defaulted fields remain the record is complete.
        if (first_needing_element(spec, i, &position)) {
          return Err(value_error(ErrorKind::kLength, too_few_message(spec, position)));
        }
        break;
      }
      TRY_VOID(spec.fields[i].from_value(value[i], record));
    }
    // Surplus elements are looked at after the fields, so a bad element among the first ones is
    // reported instead. Five elements for three fields give "invalid length 5".
    if (given > spec.fields.size()) {
      return Err(value_error(ErrorKind::kLength,
                             fmt::format("invalid length {}, expected fewer elements in array", given)));
    }
    return Ok();
  }
  return Err(value_error(ErrorKind::kType, type_error_message(describe_json(value), record_expectation(spec))));
}

// Same matching as for parsed values, but the input is consumed as it goes: each key's value must
// be read or skipped before next_key is called again, and the number of array elements is not
// known ahead.
Result<void, ReadError> read_record(const RecordSpec& spec, PullReader& reader, void* record) {
  TRY_ASSIGN(ValueKind kind, reader.peek());
  if (kind == ValueKind::kObject) {
    TRY_VOID(reader.begin_object());
    Json* extra = start_pass_through(spec, record);
    uint64_t seen = 0;
    for (;;) {
      TRY_ASSIGN(auto key, reader.next_key());
      if (!key) break;
      size_t index = find_field(spec, *key);
      if (index == kNoField) {
        if (!extra) {
          TRY_VOID(reader.skip_value());
          continue;
        }
        // The name is copied before the value is read, so it does not depend on the reader keeping
        // the key's text while it moves on.
        std::string name(*key);
        Json member;
        TRY_VOID(read_json_value(reader, member));
        auto& members = extra->get_ref<Json::object_t&>();
        // Text can repeat an unknown key. The later value replaces the earlier one in its original
        // place: {"x":1,"y":2,"x":3} keeps x as 3, followed by y as 2.
        auto it = members.find(name);
        if (it != members.end()) {
          it->second = std::move(member);
        } else {
          members.emplace_back(std::move(name), std::move(member));
        }
        continue;
      }
      uint64_t bit = uint64_t{1} << index;
      // Tested before the value is read, so a repeated key is reported as such whatever its second
      // value holds.
      if (seen & bit) {
        return Err(reader.error(ErrorKind::kDuplicateField, duplicate_field_message(*key)));
      }
      seen |= bit;
      TRY_VOID(spec.fields[index].from_text(reader, record));
    }
    if (const FieldSpec* missing = first_missing(spec, seen)) {
      return Err(reader.error(ErrorKind::kMissingField, missing_field_message(missing->key)));
    }
    return Ok();
  }
  if (kind == ValueKind::kArray && !spec.pass_through) {
    TRY_VOID(reader.begin_array());
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      TRY_ASSIGN(bool more, reader.next_element());
      if (!more) {
        size_t position = 0;
        if (first_needing_element(spec, i, &position)) {
          return Err(reader.error(ErrorKind::kLength, too_few_message(spec, position)));
        }
        // next_element has already reported the end of the array, so this returns directly instead
        // of reaching the extra call after the loop.
        return Ok();
      }
      TRY_VOID(spec.fields[i].from_text(reader, record));
    }
    // All fields are filled, but the array's end has not been read yet; this call moves past it.
    // If another element is found, reading stops there, so the error is trailing content and not a
    // length with a total count.
    TRY_ASSIGN(bool more, reader.next_element());
    if (more) {
      return Err(reader.error_at(reader.offset(), ErrorKind::kTrailingContent, "trailing content after the value"));
    }
    return Ok();
  }
  return Err(reader.type_error(record_expectation(spec)));
}

// A variant is given by its name or by an object with that name as its single key and null as its
// value, so "fast" and {"fast": null} give the same index.
Result<size_t, ReadError> read_enum(const EnumSpec& spec, const Json& value) {
  auto match = [&](std::string_view text) -> Result<size_t, ReadError> {
    for (size_t i = 0; i < spec.variants.size(); ++i) {
      if (spec.variants[i] == text) return i;
    }
    return Err(value_error(ErrorKind::kUnknownVariant, unknown_variant_message(text, spec.variants)));
  };
  if (value.is_string()) return match(value.get_ref<const std::string&>());
  if (value.is_object()) {
    // An empty object is refused here too, which makes it valid to dereference begin() below.
    if (value.size() != 1) {
      return Err(value_error(ErrorKind::kValue, "invalid value: map, expected map with a single key"));
    }
    auto it = value.begin();
    // The key is matched before its value is checked, so an unknown name is reported ahead of a
    // value that is not null.
    TRY_ASSIGN(size_t index, match(it.key()));
    if (!it.value().is_null()) {
      return Err(value_error(ErrorKind::kType, type_error_message(describe_json(it.value()), "unit variant")));
    }
    return index;
  }
  return Err(value_error(ErrorKind::kType, type_error_message(describe_json(value), "string or map")));
}

// Only the plain name is handled here; there is no branch for the object with a single key that
// the parsed form takes.
Result<size_t, ReadError> read_enum(const EnumSpec& spec, PullReader& reader) {
  TRY_ASSIGN(std::string_view text, reader.read_string());
  for (size_t i = 0; i < spec.variants.size(); ++i) {
    if (spec.variants[i] == text) return i;
  }
  return Err(reader.error(ErrorKind::kUnknownVariant, unknown_variant_message(text, spec.variants)));
}

namespace detail {

ReadError value_type_error(const Json& found, std::string_view expected) {
  return value_error(ErrorKind::kType, type_error_message(describe_json(found), expected));
}

std::string array_expectation(size_t expected) { return fmt::format("an array of length {}", expected); }

ReadError array_length_error(size_t found, size_t expected) {
  return value_error(ErrorKind::kLength, fmt::format("invalid length {}, expected {}", found, array_expectation(expected)));
}

Result<void, ReadError> read_string(const Json& v, std::string& out) {
  if (!v.is_string()) return Err(value_type_error(v, kExpectString));
  out = v.get_ref<const std::string&>();
  return Ok();
}

Result<void, ReadError> read_string(PullReader& r, std::string& out) {
  TRY_ASSIGN(std::string_view s, r.read_string());
  out.assign(s);
  return Ok();
}

Result<void, ReadError> read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return Err(value_type_error(v, kExpectBoolean));
  out = v.get<bool>();
  return Ok();
}

Result<void, ReadError> read_bool(PullReader& r, bool& out) {
  TRY_ASSIGN(out, r.read_bool());
  return Ok();
}

constexpr std::string_view kFloatKind = "f64";

Result<void, ReadError> read_double(const Json& v, double& out) {
  // Integers pass as well, so 3 is read as 3.0; those beyond 2^53 may be rounded to the nearest
  // double.
  if (!v.is_number()) return Err(value_type_error(v, kFloatKind));
  out = v.get<double>();
  return Ok();
}

Result<void, ReadError> read_double(PullReader& r, double& out) {
  TRY_ASSIGN(ValueKind kind, r.peek());
  // Checked before read_number so that the error names f64 as the expected kind.
  if (kind != ValueKind::kNumber) return Err(r.type_error(kFloatKind));
  TRY_ASSIGN(Number n, r.read_number());
  out = n.to_double();
  return Ok();
}

Result<uint64_t, ReadError> read_unsigned(const Json& v, uint64_t max, std::string_view kind) {
  // A parsed value may store a non-negative integer as signed, for example one built in code from
  // an int, so both storages are accepted.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0)) {
    uint64_t u = v.get<uint64_t>();
    if (u <= max) return u;
  } else if (!v.is_number_integer()) {
    // Floats end here along with the other kinds, so 5.0 is a type error even though it is whole.
    return Err(value_type_error(v, kind));
  }
  // Reached by integers above max and by negative ones.
  return Err(value_error(ErrorKind::kRange, range_message(describe_json(v), kind)));
}

Result<uint64_t, ReadError> read_unsigned(PullReader& r, uint64_t max, std::string_view kind) {
  TRY_ASSIGN(ValueKind found, r.peek());
  if (found != ValueKind::kNumber) return Err(r.type_error(kind));
  TRY_ASSIGN(Number n, r.read_number());
  switch (n.kind()) {
    case Number::Kind::kUnsigned:
      if (n.unsigned_value() <= max) return n.unsigned_value();
      // For a uint8_t, max is 255 and 300 gives "invalid value: integer `300`, expected u8".
      return Err(r.error(ErrorKind::kRange, range_message(describe_unsigned(n.unsigned_value()), kind)));
    case Number::Kind::kSigned:
      // The sign is not tested, so this relies on the reader delivering non-negative integers as
      // kUnsigned.
      return Err(r.error(ErrorKind::kRange, range_message(describe_signed(n.signed_value()), kind)));
    case Number::Kind::kFloat: break;
  }
  // Only floats get here: 5.0 for a uint32_t gives "invalid type: floating point `5.0`, expected
  // u32".
  return Err(r.error(ErrorKind::kType, type_error_message(describe_float(n.float_value()), kind)));
}

Result<int64_t, ReadError> read_signed(const Json& v, int64_t min, int64_t max, std::string_view kind) {
  // Must come before the is_number_integer test, which is true for unsigned values too. There,
  // 2^64-1 would convert to -1 and pass as in range.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(max)) return static_cast<int64_t>(u);
  } else if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i >= min && i <= max) return i;
  } else {
    return Err(value_type_error(v, kind));
  }
  return Err(value_error(ErrorKind::kRange, range_message(describe_json(v), kind)));
}

Result<int64_t, ReadError> read_signed(PullReader& r, int64_t min, int64_t max, std::string_view kind) {
  TRY_ASSIGN(ValueKind found, r.peek());
  if (found != ValueKind::kNumber) return Err(r.type_error(kind));
  TRY_ASSIGN(Number n, r.read_number());
  switch (n.kind()) {
    case Number::Kind::kUnsigned:
      // Compared as unsigned, so values above the int64_t range fail instead of wrapping to
      // negative. This needs max to be non-negative, as the limits of the integer types are.
      if (n.unsigned_value() <= static_cast<uint64_t>(max)) return static_cast<int64_t>(n.unsigned_value());
      return Err(r.error(ErrorKind::kRange, range_message(describe_unsigned(n.unsigned_value()), kind)));
    case Number::Kind::kSigned:
      if (n.signed_value() >= min && n.signed_value() <= max) return n.signed_value();
      return Err(r.error(ErrorKind::kRange, range_message(describe_signed(n.signed_value()), kind)));
    case Number::Kind::kFloat: break;
  }
  return Err(r.error(ErrorKind::kType, type_error_message(describe_float(n.float_value()), kind)));
}

Result<void, ReadError> read_string_map(const Json& v, StringMap& out) {
  if (!v.is_object()) return Err(value_type_error(v, kExpectObject));
  out.clear();
  for (const auto& [key, member] : v.get_ref<const Json::object_t&>()) {
    std::string text;
    // Each member must be a string; null or a number ends the reading with the entries before it
    // already in the map.
    TRY_VOID(read_string(member, text));
    out[key] = std::move(text);
  }
  return Ok();
}

Result<void, ReadError> read_string_map(PullReader& r, StringMap& out) {
  TRY_VOID(r.begin_object());
  // Cleared only once the object has been entered, so input of another kind leaves the map as it
  // was.
  out.clear();
  for (;;) {
    TRY_ASSIGN(auto key, r.next_key());
    if (!key) return Ok();
    // Copied before read_string advances the reader, since the name is needed after the value has
    // been read.
    std::string name(*key);
    TRY_ASSIGN(std::string_view text, r.read_string());
    out[std::move(name)] = std::string(text);
  }
}

}  // namespace detail
}  // namespace base::json
