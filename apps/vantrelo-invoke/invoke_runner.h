// The headless command runner behind vantrelo-invoke: one program state, the real
// command table, and a web view that writes channel messages and events to stderr.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "framework/core/app_handle.h"
#include "framework/core/file_dialog.h"
#include "framework/core/invoke.h"
#include "framework/core/webview.h"
#include "ipc/dispatcher.h"
#include "platform/processes/process_groups.h"

namespace invoke_app {

// Writes "channel N <json>" and "event NAME <json>" lines to stderr.
class StderrWebview : public framework::Webview {
 public:
  std::string label() const override { return "main"; }
  std::string window_label() const override { return "main"; }
  void deliver_channel_message(std::uint32_t id, std::string json) override;
  void deliver_event(std::string_view event, std::string json) override;

  // When the last message or event went out (the start, before any).
  std::chrono::steady_clock::time_point last_delivery() const;

 private:
  void delivered();
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point last_delivery_ = std::chrono::steady_clock::now();
};

struct Answer {
  bool ok = false;
  // JSON text of the result or error; raw results are in `raw`, or all of `file`.
  std::string json;
  framework::Bytes raw;
  framework::InvokeResponseBody::File file;
  bool is_raw = false;
  // A JSON answer given as the bytes of its list: `raw` written as the list's text.
  bool is_byte_list = false;
};

class Runner {
 public:
  // Resolves the data folders and registers the states; fails with a text. Every file
  // dialog a command opens answers `picked` (none: the user cancelled).
  static base::Result<std::unique_ptr<Runner>, std::string> create(std::optional<framework::PickedFile> picked);
  ~Runner();

  // Starts one call; `done` is called exactly once, from any thread.
  void call(framework::InvokeMessage message, std::function<void(Answer)> done);

  std::shared_ptr<StderrWebview> webview() const { return webview_; }
  // The process groups of the children the commands started, ended on a terminating
  // signal as at exit.
  std::shared_ptr<platform::ProcessGroups> child_groups() const;

 private:
  Runner();
  std::unique_ptr<framework::AppHandle> app_;
  std::shared_ptr<StderrWebview> webview_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
};

}  // namespace invoke_app
