// The skill file path check.
#include "store/common/skill_path.h"

#include <array>
#include <string>

namespace store {
namespace {

// Three components of 64 bytes and two slashes make 194 bytes, so this limit mainly turns long
// input away before the walk over its components.
constexpr std::size_t kMaxPathBytes = 200;
constexpr std::size_t kMaxComponentBytes = 64;
constexpr int kMaxComponents = 3;

// Device names that some systems treat as devices whatever the extension; refused
// everywhere so that a skill copies to any system.
constexpr std::array<std::string_view, 22> kReservedStems = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

bool allowed_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Compares the lower-cased text before the first dot: "Con.tar.md" has the stem "con" and is
// refused, while "console.md" passes. Without a dot the whole component is the stem.
bool is_reserved(std::string_view component) {
  std::string stem(component.substr(0, component.find('.')));
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (auto reserved : kReservedStems) {
    if (stem == reserved) return true;
  }
  return false;
}

bool safe_component(std::string_view component) {
  if (component.empty() || component.size() > kMaxComponentBytes) return false;
  if (component == "." || component == "..") return false;
  for (char c : component) {
    if (!allowed_byte(c)) return false;
  }
  if (component.back() == '.' || component.back() == ' ') return false;
  return !is_reserved(component);
}

}  // namespace

bool is_safe_skill_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathBytes) return false;
  if (path.find('\\') != std::string_view::npos || path.front() == '/') return false;
  int components = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view component = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // The count rises before the check, so "a/b/c/d" fails at "d". An empty component, as in
    // "a//b", fails in safe_component.
    if (++components > kMaxComponents || !safe_component(component)) return false;
    if (slash == std::string_view::npos) return true;
    // After a trailing slash, start equals the path's size; substr accepts that and gives an empty
    // component, so "a/" is refused in the next round.
    start = slash + 1;
  }
}

}  // namespace store
