// Scripts for the page (channel messages, events) queued from any thread and run on
// the main thread in order, batched into one evaluation per turn of the loop.
//
// A channel's messages count against its bound from the moment they are queued until
// the page has run them (the evaluation's completion), so a sender that asks for room
// first cannot outrun the page however fast it produces: a runaway agent or stream
// waits instead of growing the desktop's memory.
#include <webkit2/webkit2.h>

#include "framework/gtk/main_thread.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {
namespace {

// Bytes of one channel's messages queued or running in the page before its senders
// wait. Large enough for a stream's bursts, small beside the desktop's memory.
constexpr std::size_t kMaxQueuedChannelBytes = 4u << 20;

using ChannelCounts = std::vector<std::pair<std::uint32_t, std::size_t>>;

// One evaluation's channel bytes, handed back when the page has run it.
struct Batch {
  std::weak_ptr<WebviewWindow> window;
  ChannelCounts taken;
};

void on_batch_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Batch> batch(static_cast<Batch*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error) g_error_free(error);  // the page went on (or is gone): its messages are no longer queued
  if (auto self = batch->window.lock()) self->scripts_taken(batch->taken);
}

void add_count(ChannelCounts& counts, std::uint32_t channel, std::size_t bytes) {
  for (auto& [id, total] : counts) {
    if (id == channel) {
      total += bytes;
      return;
    }
  }
  counts.emplace_back(channel, bytes);
}

}  // namespace

void WebviewWindow::queue_script(std::string script, std::optional<std::uint32_t> channel) {
  bool post = false;
  {
    std::lock_guard lock(scripts_mutex_);
    if (channel) channel_bytes_[*channel] += script.size();
    scripts_.push_back(QueuedScript{std::move(script), channel});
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
  auto batch = std::make_unique<Batch>();
  batch->window = weak_from_this();
  std::string script;
  {
    std::lock_guard lock(scripts_mutex_);
    for (auto& s : scripts_) {
      script += s.text;
      if (s.channel) add_count(batch->taken, *s.channel, s.text.size());
    }
    scripts_.clear();
    flush_posted_ = false;
  }
  if (destroyed_ || script.empty()) {
    scripts_taken(batch->taken);
    return;
  }
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, on_batch_evaluated, batch.release());
}

void WebviewWindow::scripts_taken(const ChannelCounts& taken) {
  std::vector<std::function<void()>> resumed;
  {
    std::lock_guard lock(scripts_mutex_);
    for (const auto& [id, bytes] : taken) {
      auto it = channel_bytes_.find(id);
      if (it == channel_bytes_.end()) continue;
      it->second -= std::min(it->second, bytes);
      if (it->second >= kMaxQueuedChannelBytes) continue;
      if (it->second == 0) channel_bytes_.erase(it);
      if (auto waiting = room_waiters_.find(id); waiting != room_waiters_.end()) {
        for (auto& resume : waiting->second) resumed.push_back(std::move(resume));
        room_waiters_.erase(waiting);
      }
    }
  }
  for (auto& resume : resumed) resume();
}

void WebviewWindow::close_channel_queue() {
  std::vector<std::function<void()>> resumed;
  {
    std::lock_guard lock(scripts_mutex_);
    channels_closed_ = true;
    for (auto& [id, waiting] : room_waiters_) {
      for (auto& resume : waiting) resumed.push_back(std::move(resume));
    }
    room_waiters_.clear();
  }
  // Senders go on, find the channel refusing, and stop.
  for (auto& resume : resumed) resume();
}

bool WebviewWindow::channel_has_room(std::uint32_t id) {
  std::lock_guard lock(scripts_mutex_);
  if (channels_closed_) return true;
  auto it = channel_bytes_.find(id);
  return it == channel_bytes_.end() || it->second < kMaxQueuedChannelBytes;
}

void WebviewWindow::when_channel_has_room(std::uint32_t id, std::function<void()> resume) {
  {
    std::lock_guard lock(scripts_mutex_);
    auto it = channel_bytes_.find(id);
    if (!channels_closed_ && it != channel_bytes_.end() && it->second >= kMaxQueuedChannelBytes) {
      room_waiters_[id].push_back(std::move(resume));
      return;
    }
  }
  resume();
}

void WebviewWindow::deliver_channel_message(std::uint32_t id, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._channel(" + std::to_string(id) + "," + json + ");", id);
}

void WebviewWindow::deliver_event(std::string_view event, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._event(" + to_compact_json(std::string(event)) + "," + json + ");");
}

}  // namespace framework::gtk
