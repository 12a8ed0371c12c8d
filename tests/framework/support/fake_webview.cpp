/*
 * Keeps a log of deliveries for tests to inspect. Channel messages and events both pass through
 * one recording step, which appends under the mutex, calls the listener and then wakes waiting
 * tests. Queries return copies taken under the same mutex, so they can run while other threads
 * deliver.
 */
#include "framework/support/fake_webview.h"

namespace framework {

FakeWebview::FakeWebview(std::string label, std::string window_label)
    : label_(std::move(label)), window_label_(std::move(window_label)) {}

void FakeWebview::deliver_channel_message(std::uint32_t id, std::string json) {
  record({Delivery::Kind::Channel, id, {}, std::move(json)});
}

void FakeWebview::deliver_event(std::string_view event, std::string json) {
  record({Delivery::Kind::Event, 0, std::string(event), std::move(json)});
}

void FakeWebview::set_listener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void FakeWebview::record(Delivery d) {
  Listener listener;
  {
    // Copies the listener out so that it runs unlocked; it can then call deliveries() without
    // deadlocking on this non-recursive mutex.
    std::lock_guard lock(mutex_);
    deliveries_.push_back(d);
    listener = listener_;
  }
  if (listener) listener(d);
  changed_.notify_all();
}

std::vector<FakeWebview::Delivery> FakeWebview::deliveries() const {
  std::lock_guard lock(mutex_);
  return deliveries_;
}

std::vector<std::string> FakeWebview::channel_messages(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& d : deliveries_) {
    // The kind is tested too, because events are stored with channel 0.
    if (d.kind == Delivery::Kind::Channel && d.channel == id) out.push_back(d.json);
  }
  return out;
}

std::vector<std::string> FakeWebview::events(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& d : deliveries_) {
    if (d.kind == Delivery::Kind::Event && d.event == name) out.push_back(d.json);
  }
  return out;
}

bool FakeWebview::wait_for(const std::function<bool(const std::vector<Delivery>&)>& pred,
                           std::chrono::milliseconds timeout) const {
  // `pred` runs with the mutex held, so it must look only at its argument and not call this
  // object's locking methods.
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return pred(deliveries_); });
}

}  // namespace framework
