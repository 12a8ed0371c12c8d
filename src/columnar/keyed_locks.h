// A concurrent map from a text to a mutex of its own, created on first use and kept
// for the rest of the process. The cache's work runs on the blocking pool, so the
// mutexes are plain ones.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace columnar {

class KeyedLocks {
 public:
  std::shared_ptr<std::mutex> get(const std::string& key);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> locks_;
};

}  // namespace columnar
