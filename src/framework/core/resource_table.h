// ResourceTable: objects a page holds by number (images, menus, HTTP requests and
// their bodies), each kept until the page closes it or the program ends. Numbers are
// never reused. Guards itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace framework {

using ResourceId = std::uint32_t;

// What every held object derives from, so that one table holds all kinds.
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    ResourceId id = next_++;
    resources_[id] = std::move(resource);
    return id;
  }
  // The object of that number and kind; none when there is no such number or it
  // holds another kind.
  template <typename T>
  std::shared_ptr<T> get(ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(id);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
  // Whether it held one.
  bool close(ResourceId id) {
    std::shared_ptr<Resource> gone;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = resources_.find(id);
    if (it == resources_.end()) return false;
    gone = std::move(it->second);
    resources_.erase(it);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId next_ = 1;
};

}  // namespace framework
