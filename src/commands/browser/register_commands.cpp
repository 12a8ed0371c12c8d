// The launch waits for the browser on the blocking pool; reads of downloads and byte
// fetches run there too. Close and send only touch the session table.
#include "commands/browser/register_commands.h"

#include <boost/asio/io_context.hpp>

#include "commands/browser/browser_discovery.h"
#include "commands/browser/browser_launch.h"
#include "commands/browser/byte_fetch.h"
#include "framework/core/channel.h"
#include "ipc/errors/ipc_error.h"
#include "platform/processes/process_groups.h"

namespace commands::browser {
namespace {

using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Sends the error object as JSON text, whereas answering passes plain messages to reject_text. The
// resolver is used up here, so callers return at once.
void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// Builds the callback that answers a call once its blocking task is over. T has to be named by the
// caller, as no argument reveals it. Two results are nested: the outer one fails when the task
// itself did not complete, the inner one when the work returned an error, so the outer must be
// tested before the inner is opened. Answer runs only when there is a value.
template <typename T, typename Answer>
auto answering(framework::InvokeResolver resolver, Answer answer) {
  // Needs mutable because answering moves out of the captured resolver; for the same reason the
  // callback serves a single call.
  return [resolver = std::move(resolver), answer](base::Result<base::Result<T, std::string>, framework::JoinError> joined) mutable {
    if (!joined.ok()) return std::move(resolver).reject_text(joined.error().message);
    if (!joined->ok()) return std::move(resolver).reject_text(joined->error());
    answer(resolver, std::move(*joined).value());
  };
}

void browser_launch_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto channel = call.channel_arg("onEvent");
  if (!channel.ok()) return reject(resolver, channel.error());
  framework::AppHandle& app = call.app();
  auto sessions = app.state_ptr<BrowserSessions>();
  auto groups = app.state_ptr<platform::ProcessGroups>();
  // The sink holds its own copy of the channel, since session events go on after this call has
  // returned. A false from send is what the pump takes as a closed renderer channel.
  EventSink sink = [channel = *channel](const ordered_json& event) { return channel.send(event); };
  // The app is captured by reference and so must outlive the task; the session table and process
  // groups are captured by value.
  app.runtime().spawn_blocking(
      [&app, sessions, groups, sink] { return browser_launch(app.runtime().io(), sessions, groups, sink); },
      answering<LaunchedBrowser>(std::move(resolver), [](framework::InvokeResolver& r, LaunchedBrowser launched) {
        std::move(r).resolve_json(to_json(launched));
      }));
}

ipc::CommandResult browser_close_body(ipc::Call& call) {
  auto id = call.string_arg("sessionId");
  if (!id.ok()) return base::Err(std::move(id).error());
  // An unknown id still answers null, so closing a session that has already ended is no error.
  // Raising the signal does not wait: the pump's write loop notices it and ends the session with
  // the reason "closed".
  if (auto session = call.state<BrowserSessions>().find(*id)) session->raise_close();
  return ipc::CommandOutput(ordered_json(nullptr));
}

ipc::CommandResult browser_cdp_send_body(ipc::Call& call) {
  auto id = call.string_arg("sessionId");
  if (!id.ok()) return base::Err(std::move(id).error());
  auto data = call.string_arg("data");
  if (!data.ok()) return base::Err(std::move(data).error());
  auto session = call.state<BrowserSessions>().find(*id);
  if (!session) return base::Err(ipc::invoke_error_from_string("no-session"));
  // Success means the text was queued, not delivered. A later socket failure reaches the page as
  // an error event instead of through this answer.
  if (!session->queue(std::move(*data))) return base::Err(ipc::invoke_error_from_string("session closed"));
  return ipc::CommandOutput(ordered_json(nullptr));
}

// The names are passed on as given, because read_download checks them as path segments. It also
// removes the file after reading it, so a guid is good for one read.
void browser_read_download_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto id = call.string_arg("sessionId");
  if (!id.ok()) return reject(resolver, id.error());
  auto guid = call.string_arg("guid");
  if (!guid.ok()) return reject(resolver, guid.error());
  // Copied here so that the task needs nothing from the session table.
  const auto root = call.state<BrowserSessions>().profile_root();
  call.app().runtime().spawn_blocking(
      [root, id = std::move(*id), guid = std::move(*guid)] { return read_download(root, id, guid); },
      answering<Bytes>(std::move(resolver), [](framework::InvokeResolver& r, Bytes bytes) {
        std::move(r).resolve(framework::InvokeResponseBody{std::move(bytes)});
      }));
}

void browser_fetch_bytes_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto url = call.string_arg("url");
  if (!url.ok()) return reject(resolver, url.error());
  // A fetch may take up to kFetchTimeout, 60 seconds, which is why it runs on the blocking pool.
  call.app().runtime().spawn_blocking(
      [url = std::move(*url)] { return fetch_bytes(url); },
      answering<std::vector<std::uint8_t>>(std::move(resolver), [](framework::InvokeResolver& r, auto bytes) {
        // The JSON list is written as the page reads it, never held as one text.
        std::move(r).resolve(framework::InvokeResponseBody{framework::InvokeResponseBody::ByteList{std::move(bytes)}});
      }));
}

}  // namespace

// Each session has a folder below this one: session "a" keeps download "b" at
// chrome/a/downloads/b.
std::filesystem::path profile_root(const platform::paths::AppDirs& dirs) { return dirs.local / "chrome"; }

void register_commands(ipc::CommandTable& table) {
  table.add("browser_detect", ipc::ExecMode::Sync,
            [](ipc::Call&) { return ipc::CommandResult(ipc::CommandOutput(detect_result(find_browser_executable()))); });
  // Deferred commands are handed a resolver and may answer after their body returns; those added
  // with plain add return their result directly.
  table.add_deferred("browser_launch", ipc::ExecMode::Async, browser_launch_body);
  table.add("browser_close", ipc::ExecMode::Sync, browser_close_body);
  table.add("browser_cdp_send", ipc::ExecMode::Sync, browser_cdp_send_body);
  table.add_deferred("browser_read_download", ipc::ExecMode::Async, browser_read_download_body);
  table.add_deferred("browser_fetch_bytes", ipc::ExecMode::Async, browser_fetch_bytes_body);
}

void register_state(framework::AppHandle& app, const platform::paths::AppDirs& dirs) {
  // A table already in place is kept together with its root, so a repeated call does not drop its
  // sessions.
  if (!app.state_ptr<BrowserSessions>()) app.manage(new_session_table(profile_root(dirs), std::nullopt));
}

}  // namespace commands::browser
