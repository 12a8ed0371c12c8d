// The shared text helpers: UTF-8 well-formedness as RFC 3629 has it, strict base64,
// the White_Space property.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/text/base64.h"
#include "base/text/utf8.h"
#include "base/text/white_space.h"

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

TEST(Base64, OnlyTheStrictForm) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"aGk=", "hi"},
      {"aGkh", "hi!"},
      {"YQ", std::nullopt},      // padding missing
      {"YR==", std::nullopt},    // bits left over
      {"Y Q==", std::nullopt},   // white space
      {"aGk=x", std::nullopt},   // text after the padding
      {"aG-k", std::nullopt},    // the URL alphabet
  };
  for (const auto& c : cases) EXPECT_EQ(base::text::decode_base64_strict(c.text), c.bytes) << c.text;
}

TEST(WhiteSpace, TheUnicodeProperty) {
  for (char32_t c : {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2007', U'\u3000'})
    EXPECT_TRUE(base::text::is_white_space(c)) << static_cast<unsigned>(c);
  // A zero-width space, a byte-order mark and a letter are not.
  for (char32_t c : {U'\u200B', U'\uFEFF', U'a', U'\u0000'})
    EXPECT_FALSE(base::text::is_white_space(c)) << static_cast<unsigned>(c);
}

}  // namespace
