// Environment: the environment block handed to a child process.
//
// Children get an explicit envp built from a copy of our own environment, changed
// by name; the process's own environment is never modified (setenv is not safe
// while other threads read it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Environment {
 public:
  Environment() = default;
  // A copy of this process's environment, in its order.
  static Environment inherit();

  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  // "NAME=value" texts, one per variable.
  std::vector<std::string> to_strings() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace platform
