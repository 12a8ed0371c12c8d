// What keeps the writers of one generation and the collection from undoing each
// other's work:
// - one lock per generation folder around every read-change-write of "meta.json", so
//   that each writer adds its own member to what is on disk instead of writing back
//   a copy that lacks another writer's members;
// - the set of generations being filled, which the collection leaves alone even when
//   they are neither current nor previous yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "columnar/keyed_locks.h"

namespace columnar {

class GenerationGuards {
 public:
  std::shared_ptr<std::mutex> meta_lock(const std::filesystem::path& generation_dir) {
    return meta_locks_.get(generation_dir.lexically_normal().string());
  }

  // Marks (segment, version) as being filled until the handle is dropped; nested
  // handles of one generation count.
  class InFlight {
   public:
    InFlight(GenerationGuards* guards, std::string segment, std::int64_t version)
        : guards_(guards), key_(std::move(segment), version) {}
    InFlight(InFlight&& other) noexcept : guards_(std::exchange(other.guards_, nullptr)), key_(other.key_) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    InFlight& operator=(InFlight&&) = delete;
    ~InFlight() {
      if (guards_) guards_->leave(key_);
    }

   private:
    GenerationGuards* guards_;
    std::pair<std::string, std::int64_t> key_;
  };
  InFlight enter(const std::string& segment, std::int64_t version);

  // Runs remove unless the generation is being filled, holding the set so that no
  // writer starts on it meanwhile; false when it was skipped.
  bool remove_unless_in_flight(const std::string& segment, std::int64_t version, const std::function<void()>& remove);

 private:
  void leave(const std::pair<std::string, std::int64_t>& key);

  KeyedLocks meta_locks_;
  std::mutex in_flight_mutex_;
  std::map<std::pair<std::string, std::int64_t>, int> in_flight_;
};

}  // namespace columnar
