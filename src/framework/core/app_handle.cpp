#include "framework/core/app_handle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"
#include "framework/core/webview.h"

namespace framework {

AppHandle::AppHandle(Runtime::Options options) : runtime_(options) {}

AppHandle::~AppHandle() { shutdown(); }

void AppHandle::shutdown() {
  runtime_.shutdown();
  states_.clear();
}

void AppHandle::add_webview(std::shared_ptr<Webview> webview) {
  std::lock_guard lock(webviews_mutex_);
  webviews_.push_back(std::move(webview));
}

void AppHandle::remove_webview(const Webview* webview) {
  std::lock_guard lock(webviews_mutex_);
  std::erase_if(webviews_, [&](const auto& w) { return w.get() == webview; });
}

std::shared_ptr<Webview> AppHandle::webview(std::string_view label) const {
  std::lock_guard lock(webviews_mutex_);
  for (const auto& w : webviews_) {
    if (w->label() == label) return w;
  }
  return nullptr;
}

void AppHandle::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  std::vector<std::shared_ptr<Webview>> targets;
  {
    std::lock_guard lock(webviews_mutex_);
    targets = webviews_;
  }
  std::string text = to_compact_json(payload);
  for (const auto& w : targets) {
    try {
      w->deliver_event(event, text);
    } catch (...) {
      // An event that cannot be delivered is dropped; emitting never fails a command.
    }
  }
}

}  // namespace framework
