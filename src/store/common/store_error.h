// The error of the local store (research databases, registry, media, key-value store,
// skills). It reaches the interface as an object whose "kind" the interface reads
// (store/commands/store_ipc_error.h).
#pragma once

#include <cstring>
#include <string>

namespace store {

struct StoreError {
  enum class Kind { Io, Sqlite, Lock };
  Kind kind = Kind::Io;
  std::string message;  // empty for Lock

  static StoreError io(std::string message) { return {Kind::Io, std::move(message)}; }
  // An input/output error told by its errno value.
  static StoreError os(int code) { return io(std::strerror(code)); }
  static StoreError sqlite(std::string message) { return {Kind::Sqlite, std::move(message)}; }
  static StoreError lock() { return {Kind::Lock, {}}; }

  bool operator==(const StoreError&) const = default;
};

// "io: {}", "sqlite: {}" or "store connection lock poisoned".
std::string display_store_error(const StoreError& error);

}  // namespace store
