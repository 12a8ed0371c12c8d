// The error of the corpus column cache: its files, its path checks, its fetches and the
// export generations written into it. It reaches the interface as an object whose "kind"
// tells an empty column and an expired URL (answers) from real failures
// (columnar/commands/columnar_ipc_error.h).
//
// An export reads the research database it writes out: a failure of the store on the way
// keeps its kind ("io", "sqlite" or "lock"), so that the interface tells them apart as it
// does for the store's own commands.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "store/common/store_error.h"

namespace columnar {

struct ColumnarError {
  enum class Kind { Empty, UrlExpired, Offline, Io, Http, Sqlite, Lock };
  Kind kind = Kind::Io;
  std::string text;     // the attribute (Offline) or the message (Io, Http, Sqlite)
  std::uint16_t status = 0;  // Http only

  ColumnarError() = default;
  ColumnarError(Kind kind, std::string text, std::uint16_t status)
      : kind(kind), text(std::move(text)), status(status) {}
  // The store's failure an export met, in its own kind: a store call's result passes on
  // through TRY_ASSIGN and TRY_VOID unchanged.
  ColumnarError(const store::StoreError& error);  // NOLINT(implicit)

  static ColumnarError empty() { return {Kind::Empty, {}, 0}; }
  static ColumnarError url_expired() { return {Kind::UrlExpired, {}, 0}; }
  static ColumnarError offline(std::string attribute) { return {Kind::Offline, std::move(attribute), 0}; }
  static ColumnarError io(std::string message) { return {Kind::Io, std::move(message), 0}; }
  static ColumnarError http(std::uint16_t status, std::string message) { return {Kind::Http, std::move(message), status}; }

  bool operator==(const ColumnarError&) const = default;
};

template <typename T>
using CacheResult = base::Result<T, ColumnarError>;

std::string display_columnar_error(const ColumnarError& error);

}  // namespace columnar
