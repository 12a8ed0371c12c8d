// The deep link the program was opened with, or the last one handed over by a second
// start: the interface asks for it once it has loaded, since an event sent before that
// would reach no page.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace shell {

// Read by the interface with this command; answers a one-element list or null.
inline constexpr const char* kGetCurrentDeepLinkCommand = "plugin:deep-link|get_current";

class CurrentDeepLink {
 public:
  void set(std::string url) {
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
  }
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return url_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> url_;
};

}  // namespace shell
