// The backward scan for a text's last visible character.
#include "folioscan/extractor/char_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace folioscan::extractor::chars {
namespace {

TEST(CharClasses, LastNonWhitespaceChar) {
  const std::string long_tail = "x" + std::string(100, ' ');
  const struct {
    std::string text;
    bool found;
    char32_t ch;
    std::size_t byte_index, passed;
  } cases[] = {
      {"", false, 0, 0, 0},
      {"   ", false, 0, 0, 0},
      {"\xC2\xA0\xE3\x80\x80\t", false, 0, 0, 0},  // U+00A0, U+3000, tab
      {"abc", true, U'c', 2, 0},
      {"ab  ", true, U'b', 1, 2},
      {"caf\xC3\xA9\xC2\xA0", true, U'\u00E9', 3, 1},       // two-byte letter, then U+00A0
      {"say\xE2\x80\x9D", true, U'\u201D', 3, 0},            // three bytes
      {"\xF0\x9D\x90\x80 \t", true, U'\U0001D400', 0, 2},    // four bytes
      {"a\xE2\x80\xA8\xE2\x81\x9F\r\n", true, U'a', 0, 4},  // U+2028, U+205F, CR, LF
      {"a\xE2\x80\x8B", true, U'\u200B', 1, 0},              // zero width space is no white space
      {long_tail, true, U'x', 0, 100},
  };
  for (const auto& c : cases) {
    auto z = str_last_non_whitespace_char(c.text);
    ASSERT_EQ(z.has_value(), c.found) << c.text;
    if (!z) continue;
    EXPECT_EQ(z->ch, c.ch) << c.text;
    EXPECT_EQ(z->byte_index, c.byte_index) << c.text;
    EXPECT_EQ(z->white_space_passed, c.passed) << c.text;
  }
}

}  // namespace
}  // namespace folioscan::extractor::chars
