/*
 * Holds an environment as an ordered list of name and value pairs, copied from the process, edited
 * by name and turned into texts for a child. Searches are linear, and set() is the one place that
 * adds entries, which keeps the names unique.
 */
#include "platform/processes/environment.h"

#include <algorithm>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace platform {

Environment Environment::inherit() {
  Environment env;
  for (char** p = environ; p && *p; ++p) {
    std::string_view entry(*p);
    auto eq = entry.find('=');
    // An entry without "=" or with an empty name cannot be set again: leave it out.
    if (eq == std::string_view::npos || eq == 0) continue;
    // Splitting at the first "=" keeps later ones in the value: "A=b=c" gives "A" and "b=c". When
    // a name occurs twice, the later value takes the earlier position.
    env.set(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

void Environment::set(std::string_view name, std::string_view value) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
  if (it != entries_.end()) {
    it->second = std::string(value);
  } else {
    entries_.emplace_back(std::string(name), std::string(value));
  }
}

void Environment::remove(std::string_view name) {
  std::erase_if(entries_, [&](const auto& e) { return e.first == name; });
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::vector<std::string> Environment::to_strings() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [n, v] : entries_) out.push_back(n + "=" + v);
  return out;
}

}  // namespace platform
