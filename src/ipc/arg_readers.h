// The readers of named command arguments.
//
// Every command reads its arguments in the order of its table row, each through one
// of these readers, and stops at the first failure. A failure is the IpcError the call
// is rejected with: "invalid args `{key}` for command `{command}`: {reason}".
//
// A long byte list arrives as one binary value (base/json/command_body.h), or as the
// file it was spooled to: the bytes readers take its bytes as they are, and the other
// readers see the list it stands for. Only raw_arg hands the value over as it is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/command_body.h"
#include "base/result.h"
#include "framework/core/channel.h"
#include "framework/core/invoke.h"
#include "ipc/errors/ipc_error.h"

namespace ipc {

struct CommandArgItem {
  std::string_view command;
  std::string_view key;
  const framework::InvokeMessage& message;
};

template <typename T>
using ArgResult = base::Result<T, IpcError>;

ArgResult<std::string> string_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<std::string>> optional_string_arg_from_command(const CommandArgItem& item);
ArgResult<bool> bool_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<bool>> optional_bool_arg_from_command(const CommandArgItem& item);
ArgResult<std::int64_t> i64_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<std::int64_t>> optional_i64_arg_from_command(const CommandArgItem& item);
ArgResult<double> number_arg_from_command(const CommandArgItem& item);
ArgResult<nlohmann::ordered_json> json_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<nlohmann::ordered_json>> optional_json_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<std::vector<std::uint32_t>>> optional_u32_list_arg_from_command(const CommandArgItem& item);
ArgResult<std::optional<std::map<std::string, std::string>>> optional_string_map_arg_from_command(
    const CommandArgItem& item);
ArgResult<std::vector<std::string>> string_list_arg_from_command(const CommandArgItem& item);
ArgResult<framework::Bytes> bytes_arg_from_command(const CommandArgItem& item);
// A byte list as it arrived: in memory, or still in the file it was spooled to (for a
// body that reads it in place, such as an archive). Fails as the bytes reader does.
struct ByteArg {
  framework::Bytes bytes;
  std::shared_ptr<const base::json::SpooledList> spooled;  // set instead of bytes
};
ArgResult<ByteArg> byte_source_arg_from_command(const CommandArgItem& item);
// Binds the channel to the calling webview.
ArgResult<framework::Channel> channel_arg_from_command(const CommandArgItem& item);

// For record arguments read by their own payload readers: the member's value (none when
// the key is absent), or the bytes-payload failure. `reason` wraps a record reader's
// failure into the argument error text.
ArgResult<const nlohmann::ordered_json*> raw_arg_from_command(const CommandArgItem& item);
IpcError missing_key_error(const CommandArgItem& item);
IpcError arg_error(const CommandArgItem& item, std::string_view reason);

}  // namespace ipc
