// CommandTable: the commands the dispatcher knows, by exact name, with the way each
// one runs (inside the dispatcher's call, or as a task of the runtime).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "framework/core/invoke.h"
#include "ipc/call.h"
#include "ipc/errors/ipc_error.h"

namespace ipc {

enum class ExecMode { Sync, Async };

// What a body answers: a JSON value (the unit result is null) or raw bytes, in memory
// or the whole of an open file.
struct CommandOutput {
  std::variant<nlohmann::ordered_json, framework::Bytes, framework::InvokeResponseBody::File> value;
  CommandOutput() : value(nullptr) {}
  CommandOutput(nlohmann::ordered_json json) : value(std::move(json)) {}  // NOLINT(implicit)
  CommandOutput(framework::Bytes bytes) : value(std::move(bytes)) {}      // NOLINT(implicit)
  CommandOutput(framework::InvokeResponseBody::File file) : value(std::move(file)) {}  // NOLINT(implicit)
};

using CommandResult = base::Result<CommandOutput, IpcError>;
using CommandBody = std::function<CommandResult(Call&)>;
// A body that answers by itself, later if it likes (streams, waits on other calls).
using DeferredBody = std::function<void(Call&, framework::InvokeResolver)>;

class CommandTable {
 public:
  struct Entry {
    ExecMode mode;
    std::variant<CommandBody, DeferredBody> body;
  };

  // A name already in the table is refused: the process ends with a message naming
  // it, since two registrations of one name are a programming error.
  void add(std::string name, ExecMode mode, CommandBody body);
  void add_deferred(std::string name, ExecMode mode, DeferredBody body);

  const Entry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  void insert(std::string name, Entry entry);

  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ipc
