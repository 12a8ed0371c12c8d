/*
 * Routes each incoming link either straight to the page or into a bounded queue, with one mutex
 * guarding both the page flag and the queue. page_lost switches deliver to holding; page_ready
 * switches it back and empties the queue in arrival order.
 */
#include "shell/commands/deep_link_delivery.h"

#include <nlohmann/json.hpp>

#include "framework/core/app_handle.h"
#include "shell/commands/current_deep_link.h"

namespace shell {
namespace {

void emit_link(framework::AppHandle& app, const std::string& url) {
  app.emit(kDeepLinkEvent, nlohmann::ordered_json::array({url}));
}

}  // namespace

DeepLinkDelivery::Outcome DeepLinkDelivery::deliver(framework::AppHandle& app, std::string url) {
  // Emitted under the lock: a link that comes while held ones go out cannot pass them.
  std::lock_guard lock(mutex_);
  if (page_up_) {
    app.state<CurrentDeepLink>().set(url);
    emit_link(app, url);
    return Outcome::Emitted;
  }
  // Tested before the current link is set, so a refused link changes nothing: with 64 held, the
  // 65th is refused.
  if (held_.size() >= kMaxHeldLinks) return Outcome::Refused;
  app.state<CurrentDeepLink>().set(url);
  held_.push_back(std::move(url));
  return Outcome::Held;
}

void DeepLinkDelivery::page_lost() {
  std::lock_guard lock(mutex_);
  page_up_ = false;
}

void DeepLinkDelivery::page_ready(framework::AppHandle& app) {
  std::lock_guard lock(mutex_);
  page_up_ = true;
  for (const auto& url : held_) emit_link(app, url);
  held_.clear();
}

std::size_t DeepLinkDelivery::held() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace shell
