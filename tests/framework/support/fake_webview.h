// FakeWebview: a web view for tests. It records (or forwards) the
// channel messages and events it is given and lets a test wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/webview.h"

namespace framework {

class FakeWebview : public Webview {
 public:
  struct Delivery {
    enum class Kind { Channel, Event } kind;
    std::uint32_t channel = 0;  // Channel
    std::string event;          // Event
    std::string json;
  };
  using Listener = std::function<void(const Delivery&)>;

  explicit FakeWebview(std::string label = "main", std::string window_label = "main");

  std::string label() const override { return label_; }
  std::string window_label() const override { return window_label_; }
  void deliver_channel_message(std::uint32_t id, std::string json) override;
  void deliver_event(std::string_view event, std::string json) override;

  // Called for every delivery, on the delivering thread (set before use).
  void set_listener(Listener listener);
  std::vector<Delivery> deliveries() const;
  std::vector<std::string> channel_messages(std::uint32_t id) const;
  std::vector<std::string> events(std::string_view name) const;
  // Waits until `pred(deliveries)` holds or the timeout passes; returns whether it held.
  bool wait_for(const std::function<bool(const std::vector<Delivery>&)>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void record(Delivery d);

  std::string label_;
  std::string window_label_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Delivery> deliveries_;
  Listener listener_;
};

}  // namespace framework
