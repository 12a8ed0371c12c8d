/*
 * Runs commands without a window: create builds the program state, a web view that prints to
 * stderr and a dispatcher over the command table, and call hands one message to that dispatcher.
 * The reply comes back through a sink that flattens the response variants into one Answer for the
 * callback, while channel messages and events leave through the web view. Destruction ends
 * sessions and child processes before it shuts the state down.
 */
#include "invoke_runner.h"

#include <cstdio>
#include <cstdlib>

#include "base/log/log.h"
#include "composition/composition.h"
#include "composition/updater_config_from.h"
#include "commands/browser/browser_sessions.h"
#include "commands/updater/updater_config.h"
#include "platform/processes/process_groups.h"
#include "shell/config/app_config.h"
#include "platform/dirs/app_dirs.h"

namespace invoke_app {

void StderrWebview::deliver_channel_message(std::uint32_t id, std::string json) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "channel %u %s\n", id, json.c_str());
  std::fflush(stderr);
  delivered();
}

void StderrWebview::deliver_event(std::string_view event, std::string json) {
  std::lock_guard lock(mutex_);
  // A string_view need not end in a null byte, so its length goes in as the precision.
  std::fprintf(stderr, "event %.*s %s\n", static_cast<int>(event.size()), event.data(), json.c_str());
  std::fflush(stderr);
  delivered();
}

// Both callers already hold mutex_; locking it here again would deadlock, as std::mutex is not
// recursive.
void StderrWebview::delivered() { last_delivery_ = std::chrono::steady_clock::now(); }

std::chrono::steady_clock::time_point StderrWebview::last_delivery() const {
  std::lock_guard lock(mutex_);
  return last_delivery_;
}

namespace {

// Developers point the updater at a test release server and key; the desktop program
// itself reads no such variables.
std::shared_ptr<commands::updater::UpdaterConfig> dev_updater_config() {
  auto config =
      std::make_shared<commands::updater::UpdaterConfig>(composition::updater_config_from(shell::built_in_config()));
  // A variable set to empty text counts as unset. A given endpoint replaces the whole configured
  // list rather than joining it.
  if (const char* endpoint = std::getenv("VANTRELO_DESKTOP_UPDATER_ENDPOINT"); endpoint && *endpoint) {
    config->endpoints = {endpoint};
  }
  if (const char* pubkey = std::getenv("VANTRELO_DESKTOP_UPDATER_PUBKEY"); pubkey && *pubkey) config->pubkey = pubkey;
  return config;
}

class CallbackSink : public framework::ReplySink {
 public:
  explicit CallbackSink(std::function<void(Answer)> done) : done_(std::move(done)) {}
  // Bytes and files set is_raw. A byte list also fills raw but sets only is_byte_list, which tells
  // the reader of the answer to write it as a JSON list, not as bare bytes.
  void resolve(framework::InvokeResponseBody body) override {
    Answer a;
    a.ok = true;
    if (auto* raw = std::get_if<framework::Bytes>(&body.value)) {
      a.is_raw = true;
      a.raw = std::move(*raw);
    } else if (auto* file = std::get_if<framework::InvokeResponseBody::File>(&body.value)) {
      a.is_raw = true;
      a.file = std::move(*file);
    } else if (auto* list = std::get_if<framework::InvokeResponseBody::ByteList>(&body.value)) {
      a.raw = std::move(list->bytes);
      a.is_byte_list = true;
    } else {
      a.json = std::move(std::get<framework::InvokeResponseBody::Json>(body.value).text);
    }
    done_(std::move(a));
  }
  void reject(std::string error_json) override {
    // ok keeps its default of false, which marks json as an error.
    Answer a;
    a.json = std::move(error_json);
    done_(std::move(a));
  }

 private:
  std::function<void(Answer)> done_;
};

}  // namespace

Runner::Runner() = default;

Runner::~Runner() {
  if (!app_) return;
  // Child programs of running sessions end with the runner (browsers, then agents),
  // any other child with its group; pending work ends before the states it uses go away.
  ::composition::end_sessions(*app_);
  // The groups may be absent, since a runner whose create failed while registering states is
  // destroyed through here too.
  if (auto groups = app_->state_ptr<platform::ProcessGroups>()) groups->end_all();
  app_->shutdown();
}

base::Result<std::unique_ptr<Runner>, std::string> Runner::create(std::optional<framework::PickedFile> picked) {
  TRY_ASSIGN(auto dirs, platform::paths::resolve_app_dirs());
  // stdout carries the answers alone: log lines go to the program's log file only.
  base::log::LogConfig log_config;
  log_config.logs_dir = platform::paths::logs_dir(dirs);
  log_config.to_stdout = false;
  // A log folder that cannot be used does not stop the runner: logging is set up again without a
  // folder, and still not to stdout.
  if (auto logged = base::log::init(log_config); !logged.ok()) {
    std::fprintf(stderr, "vantrelo-invoke: logging disabled: %s\n", logged.error().c_str());
    log_config.logs_dir.reset();
    (void)base::log::init(log_config);
  }
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Runner> runner(new Runner());
  runner->app_ = std::make_unique<framework::AppHandle>();
  runner->app_->manage<framework::FileDialogs>(std::make_shared<framework::ScriptedFileDialogs>(std::move(picked)));
  runner->app_->manage(dev_updater_config());
  TRY_VOID(::composition::register_shared_states(*runner->app_, dirs));
  runner->webview_ = std::make_shared<StderrWebview>();
  runner->app_->add_webview(runner->webview_);
  runner->dispatcher_ = std::make_unique<ipc::Dispatcher>(*runner->app_, ::composition::build_command_table());
  return runner;
}

std::shared_ptr<platform::ProcessGroups> Runner::child_groups() const {
  return app_->state_ptr<platform::ProcessGroups>();
}

void Runner::call(framework::InvokeMessage message, std::function<void(Answer)> done) {
  message.webview = webview_;
  dispatcher_->invoke(std::move(message),
                      framework::InvokeResolver(std::make_shared<CallbackSink>(std::move(done))));
}

}  // namespace invoke_app
