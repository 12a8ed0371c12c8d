// Header lookup and the fixed bodiless answers.
#include "commands/mcp/http_answer.h"

#include <algorithm>
#include <cctype>

namespace commands::mcp {
namespace {

// The sizes are compared first because std::equal takes its length from a alone; the casts keep
// tolower from getting a negative value.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The view points into entries_, so it must not outlive the list or a later add.
std::optional<std::string_view> HeaderList::first(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (same_name(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

HttpAnswer unauthorized() { return HttpAnswer{401, {}, false, false}; }

HttpAnswer method_not_allowed() { return HttpAnswer{405, {}, false, true}; }

}  // namespace commands::mcp
