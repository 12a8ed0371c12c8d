// Scripts for the page (channel messages, events) queued from any thread and run on
// the main thread in order, batched into one evaluation per turn of the loop.
#include <webkit2/webkit2.h>

#include "framework/gtk/main_thread.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {

void WebviewWindow::queue_script(std::string script) {
  bool post = false;
  {
    std::lock_guard lock(scripts_mutex_);
    scripts_.push_back(std::move(script));
    post = !std::exchange(flush_posted_, true);
  }
  if (post) {
    std::weak_ptr<WebviewWindow> weak = weak_from_this();
    post_to_main([weak] {
      if (auto self = weak.lock()) self->flush_scripts();
    });
  }
}

void WebviewWindow::flush_scripts() {
  std::string script;
  {
    std::lock_guard lock(scripts_mutex_);
    for (auto& s : scripts_) script += s;
    scripts_.clear();
    flush_posted_ = false;
  }
  if (destroyed_ || script.empty()) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebviewWindow::deliver_channel_message(std::uint32_t id, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._channel(" + std::to_string(id) + "," + json + ");");
}

void WebviewWindow::deliver_event(std::string_view event, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._event(" + to_compact_json(std::string(event)) + "," + json + ");");
}

}  // namespace framework::gtk
