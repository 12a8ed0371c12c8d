// The events the harness commands send on their onEvent channel, each a compact JSON
// object whose first key is "type".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace commands::harness {

// Progress of install_harness.
struct InstallProgress {
  static nlohmann::ordered_json resolving();
  // `total` is null when the response gave no length.
  static nlohmann::ordered_json downloading(std::uint64_t received, std::optional<std::uint64_t> total);
  static nlohmann::ordered_json verifying();
  static nlohmann::ordered_json extracting();
  static nlohmann::ordered_json done(const std::string& path, const std::string& version);
  static nlohmann::ordered_json failed(const std::string& message);
};

// Output of a sign-in.
struct LoginEvent {
  static nlohmann::ordered_json url(const std::string& address);
  static nlohmann::ordered_json line(const std::string& text);
  // The exit code, or null when the sign-in was stopped or the exit was not seen.
  static nlohmann::ordered_json exit(std::optional<int> code);
};

}  // namespace commands::harness
