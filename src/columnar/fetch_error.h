// The error of the corpus column cache: its files, its path checks and its fetches. It
// reaches the interface as an object whose "kind" tells an empty column and an expired
// URL (answers) from real failures (columnar/commands/fetch_ipc_error.h).
#pragma once

#include <cstdint>
#include <string>

namespace columnar {

struct FetchError {
  enum class Kind { Empty, UrlExpired, Offline, Io, Http };
  Kind kind = Kind::Io;
  std::string text;     // the attribute (Offline) or the message (Io, Http)
  std::uint16_t status = 0;  // Http only

  static FetchError empty() { return {Kind::Empty, {}, 0}; }
  static FetchError url_expired() { return {Kind::UrlExpired, {}, 0}; }
  static FetchError offline(std::string attribute) { return {Kind::Offline, std::move(attribute), 0}; }
  static FetchError io(std::string message) { return {Kind::Io, std::move(message), 0}; }
  static FetchError http(std::uint16_t status, std::string message) { return {Kind::Http, std::move(message), status}; }

  bool operator==(const FetchError&) const = default;
};

std::string display_fetch_error(const FetchError& error);

}  // namespace columnar
