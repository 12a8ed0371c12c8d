// Dispatcher: the one command entry of the program.
//
// A call whose name is in the table is answered exactly once: synchronous commands
// inside app_invoke_handler, asynchronous ones from a runtime task that reads the
// arguments when it first runs. A body that throws is answered with an error, never
// left hanging and never allowed to end the process. Unknown names return false and
// the transport rejects the call with command_not_found_error().
#pragma once

#include <memory>
#include <string_view>

#include "framework/core/app_handle.h"
#include "framework/core/invoke.h"
#include "ipc/command_table.h"

namespace ipc {

class Dispatcher {
 public:
  Dispatcher(framework::AppHandle& app, std::shared_ptr<const CommandTable> table);

  bool app_invoke_handler(framework::InvokeMessage message, framework::InvokeResolver resolver);
  // Handles the call, rejecting unknown names the way the transport does.
  void invoke(framework::InvokeMessage message, framework::InvokeResolver resolver);

  const CommandTable& table() const { return *table_; }

 private:
  framework::AppHandle& app_;
  std::shared_ptr<const CommandTable> table_;
};

// "Command {} not found"
std::string command_not_found_text(std::string_view name);

// Runs one entry on the current thread and answers the resolver.
void run_entry(framework::AppHandle& app, const CommandTable::Entry& entry, const framework::InvokeMessage& message,
               framework::InvokeResolver resolver);

}  // namespace ipc
