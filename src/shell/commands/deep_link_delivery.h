// Deep links on their way to the page. While the page is up a link is emitted at once;
// while it is down (its web process ended and the interface is loading again, or the
// window shows that the interface stopped until the user reloads it) links are held,
// and emitted in the order they came once the interface reports ready.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace framework {
class AppHandle;
}

namespace shell {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

class DeepLinkDelivery {
 public:
  // A flood of second starts while the page is down cannot grow the hold without
  // bound: links past it are refused, and the ones held keep their order.
  static constexpr std::size_t kMaxHeldLinks = 64;

  enum class Outcome { Emitted, Held, Refused };
  // Emits or holds `url`, which becomes the current deep link, or refuses it (the
  // hold is full) and leaves the current one as it was.
  Outcome deliver(framework::AppHandle& app, std::string url);
  void page_lost();
  // The interface has loaded and listens again: the held links are emitted.
  void page_ready(framework::AppHandle& app);
  std::size_t held() const;

 private:
  mutable std::mutex mutex_;
  bool page_up_ = true;
  std::vector<std::string> held_;
};

}  // namespace shell
