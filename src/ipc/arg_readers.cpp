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

IpcError arg_error(const CommandArgItem& item, std::string_view reason) {
  return invoke_error_from_string(
      fmt::format("invalid args `{}` for command `{}`: {}", item.key, item.command, reason));
}

IpcError missing_key_error(const CommandArgItem& item) {
  return arg_error(item, fmt::format("command {} missing required key {}", item.command, item.key));
}

ArgResult<const Json*> raw_arg_from_command(const CommandArgItem& item) {
  if (item.message.is_raw()) {
    return base::Err(arg_error(
        item, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                          item.command, item.key)));
  }
  const auto& body = std::get<Json>(item.message.body);
  if (!body.is_object()) return static_cast<const Json*>(nullptr);
  auto it = body.find(std::string(item.key));
  if (it == body.end()) return static_cast<const Json*>(nullptr);
  return &*it;
}

namespace {

// Looks the key up for a required argument: absent is the missing-key error.
ArgResult<const Json*> required(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, raw_arg_from_command(item));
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
  if (v.is_number_integer()) return base::Err(arg_error(item, invalid_value_reason(v, "u32")));
  return base::Err(arg_error(item, invalid_type_reason(v, "u32")));
}

ArgResult<double> to_number(const CommandArgItem& item, const Json& v) {
  if (!v.is_number()) return base::Err(arg_error(item, invalid_type_reason(v, "f64")));
  return v.get<double>();
}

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
    if (v.get<std::uint64_t>() > 255) return base::Err(arg_error(item, invalid_value_reason(v, "u8")));
    return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return base::Err(arg_error(item, invalid_value_reason(v, "u8")));
  return base::Err(arg_error(item, invalid_type_reason(v, "u8")));
}

template <typename T, typename Convert>
ArgResult<std::optional<T>> read_optional(const CommandArgItem& item, Convert convert) {
  TRY_ASSIGN(const Json* v, optional(item));
  if (!v) return std::optional<T>();
  TRY_ASSIGN(T x, convert(item, *v));
  return std::optional<T>(std::move(x));
}

template <typename T, typename Convert>
ArgResult<T> read_required(const CommandArgItem& item, Convert convert) {
  TRY_ASSIGN(const Json* v, required(item));
  return convert(item, *v);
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

ArgResult<Json> json_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, required(item));
  return base::json::plain_json(*v);
}

ArgResult<std::optional<Json>> optional_json_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(const Json* v, optional(item));
  if (!v) return std::optional<Json>();
  return std::optional<Json>(base::json::plain_json(*v));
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

ArgResult<framework::Bytes> bytes_arg_from_command(const CommandArgItem& item) {
  return read_required<framework::Bytes>(item, [](const CommandArgItem& i, const Json& v) -> ArgResult<framework::Bytes> {
    // The body reader kept a long list of bytes as its bytes: taken as they are.
    if (v.is_binary()) return framework::Bytes(v.get_binary().begin(), v.get_binary().end());
    return to_list<std::uint8_t>(i, v, to_byte);
  });
}

ArgResult<framework::Channel> channel_arg_from_command(const CommandArgItem& item) {
  TRY_ASSIGN(std::string text, string_arg_from_command(item));
  auto id = framework::Channel::parse_reference(text);
  if (!id) {
    return base::Err(invoke_error_from_string(fmt::format(
        "invalid channel value `{}`, expected a string in the `{}ID` format", text, framework::kChannelPrefix)));
  }
  return framework::Channel(*id, item.message.webview);
}

}  // namespace ipc
