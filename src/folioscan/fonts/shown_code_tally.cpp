/*
 * Adds the codes of one shown string to a page's tally; undecodable codes are counted for one-byte
 * fonts only.
 */
#include "folioscan/fonts/shown_code_tally.h"

#include <string>

namespace folioscan::fonts {

void tally_shown_codes(const FontTables& tables, std::string_view resource_name, std::string_view bytes,
                       ShownCodeTally& tally) {
  const std::string key(resource_name);
  const auto two_byte = tables.two_byte.find(key);
  if (two_byte != tables.two_byte.end() && two_byte->second) {
    // An odd last byte counts as a code: 5 bytes give 3.
    tally.shown += (bytes.size() + 1) / 2;
    return;
  }
  tally.shown += bytes.size();
  const auto codes = tables.undecodable_codes.find(key);
  if (codes == tables.undecodable_codes.end()) return;
  for (const char b : bytes)
    if (codes->second.count(static_cast<std::uint8_t>(b))) ++tally.undecodable;
}

}  // namespace folioscan::fonts
