// Call: one command invocation being served. Command bodies read their arguments
// through it (in the order of their table row), reach the shared states and the
// runtime through app(), and read raw bodies and headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app_handle.h"
#include "framework/core/invoke.h"
#include "ipc/arg_readers.h"

namespace ipc {

// Gives a command body one object from which to take its arguments, raw payload, headers and
// shared state. Each argument method packs its key into a CommandArgItem and passes it to the
// matching free reader, so conversion rules and error texts live there and are the same for every
// command. Nothing is converted ahead or remembered: reading a key twice looks it up and converts
// it twice. The app and the message are held by reference and must outlive the Call.
class Call {
 public:
  // run_entry makes the Call as a local variable, so a deferred body that answers later must not
  // keep a reference to it after returning.
  Call(framework::AppHandle& app, const framework::InvokeMessage& message) : app_(app), message_(message) {}

  const std::string& command() const { return message_.command; }
  framework::AppHandle& app() { return app_; }
  const framework::InvokeMessage& message() const { return message_; }
  const framework::InvokeBody& body() const { return message_.body; }
  // The raw body, or null when the call carried JSON.
  const framework::Bytes* raw_body() const { return std::get_if<framework::Bytes>(&message_.body); }
  std::optional<std::string_view> header(std::string_view name) const { return message_.headers.get(name); }

  template <typename T>
  T& state() {
    return app_.state<T>();
  }

  // The item only views the key and refers to the message, so it should be used at once, as the
  // methods below do, and not stored.
  CommandArgItem item(std::string_view key) const { return {message_.command, key, message_}; }

  ArgResult<std::string> string_arg(std::string_view key) const { return string_arg_from_command(item(key)); }
  ArgResult<std::optional<std::string>> optional_string_arg(std::string_view key) const {
    return optional_string_arg_from_command(item(key));
  }
  ArgResult<bool> bool_arg(std::string_view key) const { return bool_arg_from_command(item(key)); }
  ArgResult<std::optional<bool>> optional_bool_arg(std::string_view key) const {
    return optional_bool_arg_from_command(item(key));
  }
  ArgResult<std::int64_t> i64_arg(std::string_view key) const { return i64_arg_from_command(item(key)); }
  ArgResult<std::optional<std::int64_t>> optional_i64_arg(std::string_view key) const {
    return optional_i64_arg_from_command(item(key));
  }
  ArgResult<double> number_arg(std::string_view key) const { return number_arg_from_command(item(key)); }
  ArgResult<nlohmann::ordered_json> json_arg(std::string_view key) const { return json_arg_from_command(item(key)); }
  ArgResult<std::optional<nlohmann::ordered_json>> optional_json_arg(std::string_view key) const {
    return optional_json_arg_from_command(item(key));
  }
  ArgResult<std::optional<std::vector<std::uint32_t>>> optional_u32_list_arg(std::string_view key) const {
    return optional_u32_list_arg_from_command(item(key));
  }
  ArgResult<std::optional<std::map<std::string, std::string>>> optional_string_map_arg(std::string_view key) const {
    return optional_string_map_arg_from_command(item(key));
  }
  ArgResult<std::vector<std::string>> string_list_arg(std::string_view key) const {
    return string_list_arg_from_command(item(key));
  }
  // Loads a spooled list into memory as a whole; byte_source_arg leaves it in its file.
  ArgResult<framework::Bytes> bytes_arg(std::string_view key) const { return bytes_arg_from_command(item(key)); }
  ArgResult<ByteArg> byte_source_arg(std::string_view key) const { return byte_source_arg_from_command(item(key)); }
  ArgResult<framework::Channel> channel_arg(std::string_view key) const { return channel_arg_from_command(item(key)); }
  // The pointer leads into message_ and is null when the key is absent. An explicit null is a
  // non-null pointer to a JSON null, and a spooled list is not read back.
  ArgResult<const nlohmann::ordered_json*> raw_arg(std::string_view key) const { return raw_arg_from_command(item(key)); }

 private:
  framework::AppHandle& app_;
  const framework::InvokeMessage& message_;
};

}  // namespace ipc
