// One call through the real dispatcher and command table, in a fresh temporary
// store: the input is a command name, a line break, then the call's JSON arguments.
// Only commands that stay inside the store's folders are called; the others would
// reach the network, the credential store, the screen or child processes.
// `db` of the database commands is pointed at a database made for the input.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "composition/composition.h"
#include <nlohmann/json.hpp>

#include "base/json/json_value_reader.h"
#include "framework/core/app_handle.h"
#include "framework/core/invoke.h"
#include "framework/core/webview.h"
#include "ipc/dispatcher.h"

namespace {

// The size must match the number of names: a larger one would leave empty entries at the end, and
// allowed() would then accept an empty command.
constexpr std::array<std::string_view, 27> kStoreCommands = {
    "corpus_get",          "local_database_set_tags", "local_db_create",     "local_db_list",
    "local_db_move",       "local_db_purge",          "local_db_restore",    "local_db_trash",
    "local_folder_create", "local_folder_list",       "local_folder_move",   "local_folder_purge",
    "local_folder_rename", "local_folder_restore",    "local_folder_trash",  "local_media_get_bytes",
    "local_media_put",     "local_media_put_keyed",   "local_mutate",        "local_query",
    "local_tag_create",    "local_tag_delete",        "local_tag_list",      "local_tag_update",
    "optimistic_get",      "optimistic_set",          "store_kv_set",
};

// Compares the whole name exactly, so "local_query" followed by a carriage return is refused.
bool allowed(std::string_view name) {
  for (auto known : kStoreCommands)
    if (known == name) return true;
  return name == "store_kv_get" || name == "store_kv_delete";
}

class SilentWebview : public framework::Webview {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  void deliver_channel_message(std::uint32_t, std::string) override {}
  void deliver_event(std::string_view, std::string) override {}
};

struct Answer {
  bool ok = false;
  std::string json;
};

// Hands the reply to the future that Session::call waits on. It must be answered once, since a
// second set_value throws, and it refers to a promise on that call's stack, so it must not be used
// after the call returns.
class PromiseSink : public framework::ReplySink {
 public:
  explicit PromiseSink(std::promise<Answer>& promise) : promise_(promise) {}
  void resolve(framework::InvokeResponseBody body) override {
    // A reply that is not JSON still counts as a success, with empty text.
    auto* json = std::get_if<framework::InvokeResponseBody::Json>(&body.value);
    promise_.set_value(Answer{true, json ? json->text : std::string()});
  }
  void reject(std::string error_json) override { promise_.set_value(Answer{false, std::move(error_json)}); }

 private:
  std::promise<Answer>& promise_;
};

// Members are destroyed in reverse order, so the dispatcher goes before the app it was built on.
struct Session {
  framework::AppHandle app;
  std::shared_ptr<SilentWebview> webview = std::make_shared<SilentWebview>();
  std::unique_ptr<ipc::Dispatcher> dispatcher;

  // Makes the call synchronous: it returns only once the sink has been resolved or rejected, on
  // whichever thread that happens.
  Answer call(std::string command, nlohmann::ordered_json args) {
    framework::InvokeMessage message;
    message.webview = webview;
    message.command = std::move(command);
    message.body = std::move(args);
    std::promise<Answer> promise;
    auto answer = promise.get_future();
    dispatcher->invoke(std::move(message), framework::InvokeResolver(std::make_shared<PromiseSink>(promise)));
    return answer.get();
  }
};

std::filesystem::path fresh_home() {
  static int counter = 0;
  // The process id keeps parallel fuzzers apart and the counter keeps inputs apart: process 4242
  // gets names ending in 4242-0, then 4242-1. A folder left by an earlier process with the same id
  // is cleared first.
  auto root = std::filesystem::temp_directory_path() /
              ("vantrelo-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "config");
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  return root;
}

// The cheap refusals come first, so a store is built only for an allowed command with readable
// JSON. The split is at the first line break: "local_tag_list", a break and "{}" call that command
// with an empty object, and later breaks belong to the JSON.
void run(std::string_view input) {
  auto newline = input.find('\n');
  if (newline == std::string_view::npos) return;
  std::string command(input.substr(0, newline));
  if (!allowed(command)) return;
  auto args = base::json::read_json_value(input.substr(newline + 1));
  if (!args.ok()) return;

  auto home = fresh_home();
  {
    // Must follow fresh_home, which points the XDG variables at the new folders.
    auto dirs = platform::paths::resolve_app_dirs();
    if (!dirs.ok()) std::abort();
    Session session;
    if (!composition::register_shared_states(session.app, *dirs).ok()) std::abort();
    session.app.add_webview(session.webview);
    session.dispatcher = std::make_unique<ipc::Dispatcher>(session.app, composition::build_command_table());
    // These arguments do not depend on the input, so a failure here is a fault in the store and
    // not a bad input.
    Answer created = session.call("local_db_create", {{"name", "Fuzz"}, {"org", "org"}});
    if (!created.ok) std::abort();
    auto id = nlohmann::ordered_json::parse(created.json);
    // An answer of {"id":"a1"} gives a1; one without an id is used as its JSON text, so 7 gives
    // "7".
    std::string db = id.is_object() && id.contains("id") ? id["id"].get<std::string>() : id.dump();
    nlohmann::ordered_json body = std::move(*args);
    // Replaces any db the input carries. Arguments that are not an object go through unchanged, so
    // the command's own refusal is reached too.
    if (body.is_object() && (command == "local_mutate" || command == "local_query")) body["db"] = db;
    // The answer is ignored because rejecting arbitrary arguments is a valid outcome.
    session.call(command, std::move(body));
    // Whatever the call did, the store must still answer.
    if (!session.call("local_db_list", nlohmann::ordered_json::object()).ok) std::abort();
    session.app.shutdown();
  }
  // Runs after the inner block has destroyed the session, so its files are no longer in use. An
  // abort above skips this and leaves the folder on disk.
  std::filesystem::remove_all(home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
