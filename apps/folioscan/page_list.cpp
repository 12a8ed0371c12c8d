/*
 * Turns a page list into an ordered set, one comma-separated entry at a time. Each entry is read
 * as a number or a range, checked, and expanded into the set, where duplicates and overlaps merge.
 * The first bad entry ends the parse with a reason, which bad_page_list can wrap into the full
 * message.
 */
#include "page_list.h"

#include <charconv>

namespace folioscan::cli {
namespace {

// A page number: ASCII digits only, fitting 32 bits.
bool read_page_number(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end check refuses trailing characters, so "12a" fails although its digits parse.
  return ec == std::errc() && end == text.data() + text.size() && out <= UINT32_MAX;
}

}  // namespace

base::Result<std::set<std::uint32_t>, std::string> parse_pages(std::string_view list) {
  if (list.empty()) return base::Err(std::string("the list names no page"));
  std::set<std::uint32_t> out;
  while (true) {
    const auto comma = list.find(',');
    const std::string_view part = list.substr(0, comma);
    if (part.empty()) return base::Err(std::string("an empty entry between commas"));
    const auto dash = part.find('-');
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    // The split is at the first dash, so "3-" fails on its empty half and "1-2-3" on the leftover
    // "2-3".
    const bool numbers = dash == std::string_view::npos
                             ? read_page_number(part, a)
                             : read_page_number(part.substr(0, dash), a) && read_page_number(part.substr(dash + 1), b);
    if (!numbers) return base::Err("'" + std::string(part) + "' is not a page number or a range such as 3-5");
    if (dash == std::string_view::npos) b = a;
    if (a == 0 || b == 0) return base::Err(std::string("pages count from 1"));
    if (b < a) return base::Err("the range " + std::string(part) + " runs backwards");
    if (b - a > kMaxPageRange)
      return base::Err("the range " + std::string(part) + " is wider than " + std::to_string(kMaxPageRange) +
                       " pages");
    // The counter is 64-bit so that a range ending at 4294967295 still terminates.
    for (std::uint64_t p = a; p <= b; ++p) out.insert(static_cast<std::uint32_t>(p));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

std::string bad_page_list(std::string_view list, std::string_view reason) {
  return "bad page list '" + std::string(list) + "': " + std::string(reason);
}

}  // namespace folioscan::cli
