// Command table entries of the AI commands.
//
// The secrets commands read their arguments on a worker and do their credential work on
// the blocking pool. A proxied exchange runs on a thread of its own (ExchangeThreads) for
// as long as the provider streams: model answers can take minutes, and a few of them must
// not take the blocking pool away from the credential store and the file work queued there.
// Each provider has its own slots; an exchange beyond them waits in that provider's queue.
#include "commands/ai/register_commands.h"

#include <string>

#include <fmt/format.h>

#include "commands/ai/ai_state.h"
#include "commands/ai/exchange_key.h"
#include "commands/ai/providers.h"
#include "commands/ai/proxy_exchange.h"
#include "commands/ai/proxy_request.h"
#include "commands/ai/reject_call.h"
#include "commands/ai/secret_commands.h"
#include "framework/core/channel.h"
#include "platform/secrets/open_credential_store.h"

namespace commands::ai {
namespace {

using nlohmann::ordered_json;

class ChannelSink final : public EventSink {
 public:
  explicit ChannelSink(framework::Channel channel) : channel_(std::move(channel)) {}
  bool send(const ordered_json& event) override { return channel_.send(event); }
  bool has_room() override { return channel_.has_room(); }
  void when_room(std::function<void()> resume) override { channel_.when_room(std::move(resume)); }

 private:
  framework::Channel channel_;
};

using SecretWork = std::function<base::Result<ordered_json, CommandError>()>;

void answer_on_blocking_pool(framework::AppHandle& app, framework::InvokeResolver resolver, SecretWork work) {
  app.runtime().spawn_blocking([work = std::move(work), resolver = std::move(resolver)]() mutable {
    try {
      auto result = work();
      if (result.ok()) {
        std::move(resolver).resolve_json(result.value());
      } else {
        std::move(resolver).reject(to_ipc_error(result.error()).dump());
      }
    } catch (const std::exception& failure) {
      if (!resolver.answered()) std::move(resolver).reject_text(failure.what());
    }
  });
}

using KeyCommand = base::Result<ordered_json, CommandError> (*)(const SecretsState&, std::string_view);

// secret_get and secret_delete: the key is their only argument.
ipc::DeferredBody key_command(KeyCommand command) {
  return [command](ipc::Call& call, framework::InvokeResolver resolver) {
    auto key = call.string_arg("key");
    if (!key.ok()) return reject(resolver, key.error());
    auto state = call.app().state_ptr<SecretsState>();
    answer_on_blocking_pool(call.app(), std::move(resolver),
                            [command, state, key = std::move(*key)] { return command(*state, key); });
  };
}

void secret_set_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto key = call.string_arg("key");
  if (!key.ok()) return reject(resolver, key.error());
  auto value = call.string_arg("value");
  if (!value.ok()) return reject(resolver, value.error());
  auto state = call.app().state_ptr<SecretsState>();
  answer_on_blocking_pool(call.app(), std::move(resolver), [state, key = std::move(*key), value = std::move(*value)] {
    return secret_set(*state, key, value);
  });
}

void proxy_ai_request_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto request = read_proxy_request([&call](std::string_view name) { return call.header(name); }, call.raw_body());
  if (!request.ok()) return reject(resolver, ipc::invoke_error_from_string(request.error()));
  auto sink = std::make_shared<ChannelSink>(framework::Channel(request->channel_id, call.message().webview));
  // The state joins its exchange threads before it goes, so they may hold it plainly.
  AiState* state = &call.app().state<AiState>();
  auto secrets = call.app().state_ptr<SecretsState>();
  SecretReader read_key = [secrets](std::string_view name) {
    return read_secret(*secrets, name).map_error(display_command_error);
  };
  if (!request->cancel) request->cancel = state->internal_cancel_id();
  // Registered before the job is submitted: a cancel or a shutdown from here on ends it,
  // waiting in its provider's queue or running.
  auto cancel = register_cancel(*state, *request->cancel);
  const std::string cancel_id = *request->cancel;
  const std::string key = exchange_key(*request);
  auto answer = std::make_shared<framework::InvokeResolver>(std::move(resolver));
  ExchangeThreads::Job job;
  job.key = key;
  // A request behind a full upstream is told that it waits, rather than hearing nothing.
  job.on_queued = [sink](std::size_t ahead) {
    try {
      (void)sink->send(AiStreamEvent::queued(ahead));
    } catch (...) {
      // The channel is gone: the exchange finds that out when it runs.
    }
  };
  job.run = [request = std::move(*request), sink, state, read_key = std::move(read_key), answer]() mutable {
    try {
      run_proxy_exchange(request, *state, read_key, *sink);
      std::move(*answer).resolve_json(nullptr);
    } catch (...) {
      // The call's transport is gone: nothing is waiting for the answer.
    }
  };
  job.abandon = [sink, state, cancel_id, answer] {
    try {
      unregister_cancel(*state, cancel_id);
      sink->send(AiStreamEvent::error("request aborted"));
      std::move(*answer).resolve_json(nullptr);
    } catch (...) {
      // As above.
    }
  };
  if (!state->submit_exchange(std::move(job), cancel)) {
    unregister_cancel(*state, cancel_id);
    std::move(*answer).reject_text("the AI proxy is shutting down");
  }
}

ipc::CommandResult cancel_ai_request_body(ipc::Call& call) {
  auto id = call.string_arg("id");
  if (!id.ok()) return base::Err(std::move(id).error());
  cancel_ai_request(call.state<AiState>(), *id);
  return ipc::CommandOutput(ordered_json(nullptr));
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  table.add_deferred("proxy_ai_request", ipc::ExecMode::Async, proxy_ai_request_body);
  table.add("cancel_ai_request", ipc::ExecMode::Sync, cancel_ai_request_body);
  table.add_deferred("secret_get", ipc::ExecMode::Async, key_command(secret_get));
  table.add_deferred("secret_set", ipc::ExecMode::Async, secret_set_body);
  table.add_deferred("secret_delete", ipc::ExecMode::Async, key_command(secret_delete));
}

void register_state(framework::AppHandle& app, std::string secret_service) {
  app.manage(std::make_shared<AiState>());
  app.manage(std::make_shared<SecretsState>(
      SecretsState{platform::secrets::open_credential_store(), std::move(secret_service)}));
}

}  // namespace commands::ai
