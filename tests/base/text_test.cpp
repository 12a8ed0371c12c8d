// The shared text helpers: UTF-8 well-formedness as RFC 3629 has it.
#include <gtest/gtest.h>

#include <string>

#include "base/text/utf8.h"

namespace {

TEST(Utf8, WellFormedness) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xEF\xBF\xBD", true},          // U+FFFD itself
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // a surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xE2\x82", false},             // cut off
      {"\x80", false},                 // a lone continuation byte
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& c : cases) EXPECT_EQ(base::text::is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace
