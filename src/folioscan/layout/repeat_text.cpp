/*
 * Turns a row's text into a key comparable across pages and detects text of one repeated
 * character, both judging decoded characters, not bytes.
 */
#include "folioscan/layout/repeat_text.h"

#include <algorithm>
#include <vector>

#include "base/text/white_space.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::layout {
namespace {

bool is_page_number_char(char32_t c) { return (c >= '0' && c <= '9') || fonts::text::is_numeric(c); }

}  // namespace

std::string normalize_repeat_text(std::string_view text) {
  std::string joined;
  for (const auto& w : fonts::text_utils::words(text)) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  auto cs = fonts::text::decode_utf8(joined);
  // One number goes per end, before the space beside it: "12 Intro 3" gives "Intro", "1 2 Intro"
  // gives "2 Intro", and "12" alone ends empty.
  auto b = cs.begin(), e = cs.end();
  while (b != e && is_page_number_char(*b)) ++b;
  while (b != e && base::text::is_white_space(*b)) ++b;
  while (e != b && is_page_number_char(*(e - 1))) --e;
  while (e != b && base::text::is_white_space(*(e - 1))) --e;
  return fonts::text::encode_utf8(std::vector<char32_t>(b, e));
}

bool all_chars_equal(std::string_view text) {
  const auto cs = fonts::text::decode_utf8(text);
  // Without the empty check, all_of would return true for empty text; a single character counts as
  // equal.
  return !cs.empty() && std::all_of(cs.begin(), cs.end(), [&](char32_t c) { return c == cs.front(); });
}

}  // namespace folioscan::layout
