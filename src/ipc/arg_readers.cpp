// Argument readers. The three fixed texts (missing key, bytes payload, the wrapper)
// and the channel text are what the interface matches on; the conversion reasons
// follow json_reasons.h.
#include "ipc/arg_readers.h"

#include <fmt/format.h>

#include <limits>

#include "base/json/command_body.h"
#include "ipc/json_reasons.h"

namespace ipc {

using Json = nlohmann::ordered_json;

// Looks up one named argument in the JSON body of an invoke message and converts it to a C++
// value, or answers with an IpcError naming key and command. Most public readers differ only in
// their converter: read_required or read_optional finds the member, convert_value turns a spooled
// byte list back into numbers, and the converter checks type and range. The byte readers skip that
// step so that a long list need not become JSON. Failures share the wrapper text built here,
// except for a malformed channel reference. No state is kept between reads.
IpcError arg_error(const CommandArgItem& item, std::string_view reason) {
  return invoke_error_from_string(
      fmt::format("invalid args `{}` for command `{}`: {}", item.key, item.command, reason));
}

// Key and command show up twice in the final text, once from this reason and once from the
// wrapper: "invalid args `id` for command `open`: command open missing required key id".
IpcError missing_key_error(const CommandArgItem& item) {
  return arg_error(item, fmt::format("command {} missing required key {}", item.command, item.key));
}

// There are three outcomes: an error for a bytes payload, a null pointer when the key is absent,
// and otherwise a pointer into item.message, which is valid only as long as the message. An
// explicit JSON null is a present value, so it comes back as a non-null pointer.
ArgResult<const Json*> raw_arg_from_command(const CommandArgItem& item) {
  if (item.message.is_raw()) {
    return base::Err(arg_error(
        item, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                          item.command, item.key)));
  }
  const auto& body = std::get<Json>(item.message.body);
  // A body that is an array or a scalar has no members, so every key counts as absent instead of
  // failing on the body's type.
  if (!body.is_object()) return static_cast<const Json*>(nullptr);
  auto it = body.find(std::string(item.key));
  if (it == body.end()) return static_cast<const Json*>(nullptr);
  return &*it;
}

namespace {

// The spooled list a member's value stands for; null for any other value.
const base::json::SpooledList* spooled_of(const CommandArgItem& item, const Json& v) {
  auto index = base::json::spooled_list_index(v);
  // The index is taken from the JSON value, so it is checked against the lists this message really
  // carries.
  if (!index || *index >= item.message.spooled.size()) return nullptr;
  return item.message.spooled[*index].get();
}

ArgResult<framework::Bytes> spooled_bytes(const CommandArgItem& item, const base::json::SpooledList& list) {
  framework::Bytes bytes(static_cast<std::size_t>(list.size));
  auto got = list.file.read_at(0, bytes);
  if (!got.ok()) return base::Err(arg_error(item, "the byte list could not be read back: " + got.error()));
  // A short read has to fail, or the unread tail of the buffer would pass for part of the list.
  if (*got != bytes.size()) return base::Err(arg_error(item, "the byte list could not be read back: it was cut short"));
  return bytes;
}

// A spooled list as the list of numbers it stands for. One with a fault is too long
// to be taken for anything but bytes.
ArgResult<Json> spooled_values(const CommandArgItem& item, const base::json::SpooledList& list) {
  if (list.fault) {
    return base::Err(arg_error(item, fmt::format("a list of more than {} numbers is read only as bytes, but it holds {}",
                                                 base::json::kSpoolByteListLength,
                                                 describe_json_value(*list.fault))));
  }
  TRY_ASSIGN(framework::Bytes bytes, spooled_bytes(item, list));
  Json values = Json::array();
  // Reserved through the underlying array, as the list is long and growing it step by step would
  // move its elements repeatedly.
  values.get_ref<Json::array_t&>().reserve(bytes.size());
  for (std::uint8_t byte : bytes) values.push_back(byte);
  return values;
}

// The value a reader converts: a spooled list read back as its numbers, a byte list
// in memory as the list it stands for, any other value as it is.
ArgResult<Json> plain_value(const CommandArgItem& item, const Json& v) {
  if (const auto* list = spooled_of(item, v)) return spooled_values(item, *list);
  return base::json::plain_json(v);
}

// Looks the key up for a required argument: absent is the missing-key error.
ArgResult<const Json*> required(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, raw_arg_from_command(item));
  // Only an absent key is missing. An explicit null goes on to the caller: json_arg_from_command
  // accepts it, while the typed converters refuse it as a wrong type.
  if (!v) return base::Err(missing_key_error(item));
  return v;
}

// Looks the key up for an optional argument: absent and null are none.
ArgResult<const Json*> optional(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, raw_arg_from_command(item));
  if (v && v->is_null()) return static_cast<const Json*>(nullptr);
  return v;
}

ArgResult<std::string> to_string(const CommandArgItem& item, const Json& v) {
  if (!v.is_string()) return base::Err(arg_error(item, invalid_type_reason(v, "a string")));
  return v.get<std::string>();
}

ArgResult<bool> to_bool(const CommandArgItem& item, const Json& v) {
  if (!v.is_boolean()) return base::Err(arg_error(item, invalid_type_reason(v, "a boolean")));
  return v.get<bool>();
}

ArgResult<std::int64_t> to_i64(const CommandArgItem& item, const Json& v) {
  // The parser stores non-negative integers as unsigned and negative ones as signed, and
  // is_number_integer is true for both, so this test must come first. 9223372036854775807 passes
  // and 9223372036854775808 is refused as a wrong value, while 1.0 is a float and fails below as a
  // wrong type.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return base::Err(arg_error(item, invalid_value_reason(v, "i64")));
    }
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return base::Err(arg_error(item, invalid_type_reason(v, "i64")));
}

ArgResult<std::uint32_t> to_u32(const CommandArgItem& item, const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return base::Err(arg_error(item, invalid_value_reason(v, "u32")));
    }
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  }
  // In parsed JSON an integer that gets this far is negative: -1 is reported as a wrong value, 1.5
  // on the next line as a wrong type.
  if (v.is_number_integer()) return base::Err(arg_error(item, invalid_value_reason(v, "u32")));
  return base::Err(arg_error(item, invalid_type_reason(v, "u32")));
}

ArgResult<double> to_number(const CommandArgItem& item, const Json& v) {
  // Integers are accepted as well; one beyond 2^53 may be rounded to the nearest double.
  if (!v.is_number()) return base::Err(arg_error(item, invalid_type_reason(v, "f64")));
  return v.get<double>();
}

// Converts the whole list or nothing: the first element that fails ends the read with its own
// error, which does not tell its position. An empty array gives an empty list.
template <typename T, typename Convert>
ArgResult<std::vector<T>> to_list(const CommandArgItem& item, const Json& v, Convert convert) {
  // A byte list read as a list of another kind: its elements as the numbers they are.
  if (v.is_binary()) return to_list<T>(item, base::json::plain_json(v), convert);
  if (!v.is_array()) return base::Err(arg_error(item, invalid_type_reason(v, "a sequence")));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    TRY_ASSIGN(T x, convert(item, e));
    out.push_back(std::move(x));
  }
  return out;
}

ArgResult<std::uint8_t> to_byte(const CommandArgItem& item, const Json& v) {
  if (v.is_number_unsigned()) {
    // 255 passes and 256 is a wrong value, as is -1 further down; 2.5 is a wrong type.
    if (v.get<std::uint64_t>() > 255) return base::Err(arg_error(item, invalid_value_reason(v, "u8")));
    return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return base::Err(arg_error(item, invalid_value_reason(v, "u8")));
  return base::Err(arg_error(item, invalid_type_reason(v, "u8")));
}

// Converts a member's value, reading a spooled list back first.
template <typename T, typename Convert>
ArgResult<T> convert_value(const CommandArgItem& item, const Json& v, Convert convert) {
  // Tested first so that any other value is converted straight from the message, without building
  // a new Json. The converter's result must own its data, since `values` is gone on return.
  if (spooled_of(item, v)) {
    TRY_ASSIGN(Json values, plain_value(item, v));
    return convert(item, values);
  }
  return convert(item, v);
}

// A present value of the wrong type is still an error; only an absent key or null gives an empty
// optional.
template <typename T, typename Convert>
ArgResult<std::optional<T>> read_optional(const CommandArgItem& item, Convert convert) {
  TRY_ASSIGN(const Json* v, optional(item));
  if (!v) return std::optional<T>();
  TRY_ASSIGN(T x, convert_value<T>(item, *v, convert));
  return std::optional<T>(std::move(x));
}

template <typename T, typename Convert>
ArgResult<T> read_required(const CommandArgItem& item, Convert convert) {
  TRY_ASSIGN(const Json* v, required(item));
  return convert_value<T>(item, *v, convert);
}

}  // namespace

ArgResult<std::string> string_arg_from_command(const CommandArgItem& item) {
  return read_required<std::string>(item, to_string);
}
ArgResult<std::optional<std::string>> optional_string_arg_from_command(const CommandArgItem& item) {
  return read_optional<std::string>(item, to_string);
}
ArgResult<bool> bool_arg_from_command(const CommandArgItem& item) { return read_required<bool>(item, to_bool); }
ArgResult<std::optional<bool>> optional_bool_arg_from_command(const CommandArgItem& item) {
  return read_optional<bool>(item, to_bool);
}
ArgResult<std::int64_t> i64_arg_from_command(const CommandArgItem& item) {
  return read_required<std::int64_t>(item, to_i64);
}
ArgResult<std::optional<std::int64_t>> optional_i64_arg_from_command(const CommandArgItem& item) {
  return read_optional<std::int64_t>(item, to_i64);
}
ArgResult<double> number_arg_from_command(const CommandArgItem& item) {
  return read_required<double>(item, to_number);
}

// No type is checked, so any JSON value passes, null included. The caller gets its own value, not
// a pointer into the message.
ArgResult<Json> json_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, required(item));
  return plain_value(item, *v);
}

ArgResult<std::optional<Json>> optional_json_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, optional(item));
  // Null and an absent key look the same to the caller; raw_arg_from_command tells them apart.
  if (!v) return std::optional<Json>();
  TRY_ASSIGN(Json value, plain_value(item, *v));
  return std::optional<Json>(std::move(value));
}

ArgResult<std::optional<std::vector<std::uint32_t>>> optional_u32_list_arg_from_command(const CommandArgItem& item) {
  return read_optional<std::vector<std::uint32_t>>(
      item, [](const CommandArgItem& i, const Json& v) { return to_list<std::uint32_t>(i, v, to_u32); });
}

ArgResult<std::optional<std::map<std::string, std::string>>> optional_string_map_arg_from_command(
    const CommandArgItem& item) {
  using Map = std::map<std::string, std::string>;
  return read_optional<Map>(item, [](const CommandArgItem& i, const Json& v) -> ArgResult<Map> {
    if (!v.is_object()) return base::Err(arg_error(i, invalid_type_reason(v, "a map")));
    Map out;
    for (const auto& [k, value] : v.items()) {
      // One value that is not a string fails the whole map: {"a": "x", "b": 1} stops at b, and the
      // error names the argument's key, not b.
      TRY_ASSIGN(auto text, to_string(i, value));
      out[k] = std::move(text);
    }
    return out;
  });
}

ArgResult<std::vector<std::string>> string_list_arg_from_command(const CommandArgItem& item) {
  return read_required<std::vector<std::string>>(
      item, [](const CommandArgItem& i, const Json& v) { return to_list<std::string>(i, v, to_string); });
}

// Takes the same list in three forms: spooled to a file, kept as one binary value, or a plain
// array checked element by element.
ArgResult<ByteArg> byte_source_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, required(item));
  if (const auto* list = spooled_of(item, *v)) {
    // The element that made it no byte list fails as it would in a list in memory.
    // (A fault is never a byte: it is what stopped the gathering.)
    if (list->fault) {
      // to_byte chooses the reason: a fault of 256 is a wrong value, a string a wrong type.
      auto byte = to_byte(item, *list->fault);
      return base::Err(byte.ok() ? arg_error(item, invalid_type_reason(*list->fault, "u8")) : byte.error());
    }
    // The file is not read here, so a read error surfaces only when the bytes are used. The list
    // is shared, which lets the ByteArg outlive the message.
    return ByteArg{{}, item.message.spooled[*base::json::spooled_list_index(*v)]};
  }
  // The body reader kept a long list of bytes as its bytes: taken as they are.
  if (v->is_binary()) return ByteArg{framework::Bytes(v->get_binary().begin(), v->get_binary().end()), nullptr};
  TRY_ASSIGN(auto bytes, to_list<std::uint8_t>(item, *v, to_byte));
  return ByteArg{std::move(bytes), nullptr};
}

ArgResult<framework::Bytes> bytes_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(ByteArg arg, byte_source_arg_from_command(item));
  // Test `spooled`, not whether `bytes` is empty: an empty list in memory has no bytes either.
  if (arg.spooled) return spooled_bytes(item, *arg.spooled);
  return std::move(arg.bytes);
}

ArgResult<framework::Channel> channel_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(std::string text, string_arg_from_command(item));
  // A missing key or a value that is not a string has already failed above with the usual wrapper;
  // only a malformed reference gets the text below, which names neither key nor command.
  auto id = framework::Channel::parse_reference(text);
  if (!id) {
    return base::Err(invoke_error_from_string(fmt::format(
        "invalid channel value `{}`, expected a string in the `{}ID` format", text, framework::kChannelPrefix)));
  }
  return framework::Channel(*id, item.message.webview);
}

}  // namespace ipc
