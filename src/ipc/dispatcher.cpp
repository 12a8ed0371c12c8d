#include "ipc/dispatcher.h"

#include <exception>

#include <fmt/format.h>

namespace ipc {

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

namespace {

void answer(CommandResult result, framework::InvokeResolver resolver) {
  if (!result.ok()) {
    std::move(resolver).reject(result.error().dump());
    return;
  }
  auto& output = result.value().value;
  if (auto* bytes = std::get_if<framework::Bytes>(&output)) {
    std::move(resolver).resolve({std::move(*bytes)});
    return;
  }
  if (auto* file = std::get_if<framework::InvokeResponseBody::File>(&output)) {
    std::move(resolver).resolve({std::move(*file)});
    return;
  }
  std::string text;
  try {
    // Strict: a result that cannot be written as JSON (invalid UTF-8) is an error.
    text = std::get<nlohmann::ordered_json>(output).dump();
  } catch (const std::exception& e) {
    std::move(resolver).reject_text(e.what());
    return;
  }
  std::move(resolver).resolve({framework::InvokeResponseBody::Json{std::move(text)}});
}

std::string failure_text(std::string_view command, std::string_view what) {
  return fmt::format("command {} failed: {}", command, what);
}

}  // namespace

void run_entry(framework::AppHandle& app, const CommandTable::Entry& entry, const framework::InvokeMessage& message,
               framework::InvokeResolver resolver) {
  Call call(app, message);
  // The resolver stays here until the body has it, so a throw before that point can
  // still answer; a deferred body that throws after taking it answers by dropping it.
  try {
    if (const auto* body = std::get_if<CommandBody>(&entry.body)) {
      CommandResult result = (*body)(call);
      answer(std::move(result), std::move(resolver));
    } else {
      std::get<DeferredBody>(entry.body)(call, std::move(resolver));
    }
  } catch (const std::exception& e) {
    if (!resolver.answered()) std::move(resolver).reject_text(failure_text(message.command, e.what()));
  } catch (...) {
    if (!resolver.answered()) std::move(resolver).reject_text(failure_text(message.command, "unknown exception"));
  }
}

Dispatcher::Dispatcher(framework::AppHandle& app, std::shared_ptr<const CommandTable> table)
    : app_(app), table_(std::move(table)) {}

bool Dispatcher::app_invoke_handler(framework::InvokeMessage message, framework::InvokeResolver resolver) {
  const CommandTable::Entry* entry = table_->find(message.command);
  if (!entry) {
    // Unanswered: the transport answers unknown names. Release without rejecting.
    resolver.release();
    return false;
  }
  if (entry->mode == ExecMode::Sync) {
    run_entry(app_, *entry, message, std::move(resolver));
    return true;
  }
  // The whole invoke moves into the task; nothing is read before it runs. The table
  // is kept alive by the task.
  app_.runtime().spawn([&app = app_, table = table_, entry, message = std::move(message),
                        resolver = std::move(resolver)]() mutable {
    run_entry(app, *entry, message, std::move(resolver));
  });
  return true;
}

void Dispatcher::invoke(framework::InvokeMessage message, framework::InvokeResolver resolver) {
  if (!table_->find(message.command)) {
    std::move(resolver).reject_text(command_not_found_text(message.command));
    return;
  }
  app_invoke_handler(std::move(message), std::move(resolver));
}

}  // namespace ipc
