// The shared text helpers: UTF-8 well-formedness as RFC 3629 has it, strict base64,
// the White_Space property and trimming by it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/base64.h"
#include "base/text/unicode_space.h"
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

// Trimming as decoding the whole text from the front has it: the first and
// the last character that is no white space, ill-formed bytes being U+FFFD.
std::string_view trimmed_by_full_decoding(std::string_view text) {
  std::size_t first = text.size(), last_end = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = base::text::decode_at(text, i);
    if (!base::text::is_white_space(cp)) {
      if (first == text.size()) first = i;
      last_end = i + len;
    }
    i += len;
  }
  return first == text.size() ? text.substr(0, 0) : text.substr(first, last_end - first);
}

TEST(WhiteSpace, TrimmingFromBothEnds) {
  EXPECT_EQ(base::text::trim_white_space(" \t a b \n"), "a b");
  EXPECT_EQ(base::text::trim_white_space("\xE3\x80\x80" "a" "\xC2\xA0"), "a");
  EXPECT_EQ(base::text::trim_white_space("   "), "");
  // Every text of up to four bytes drawn from spaces (ASCII and not), letters,
  // lead and stray continuation bytes trims as the full decoding does.
  const std::string bytes = " a\x80\xA0\xC2\xE3\xE2\xA8\xF0\x9F";
  std::vector<std::string> texts = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const auto& t : texts)
      if (t.size() == static_cast<std::size_t>(length - 1))
        for (char b : bytes) longer.push_back(t + b);
    texts.insert(texts.end(), longer.begin(), longer.end());
  }
  for (const auto& t : texts) {
    const std::string_view got = base::text::trim_white_space(t);
    const std::string_view want = trimmed_by_full_decoding(t);
    EXPECT_EQ(got.data() - t.data(), want.data() - t.data()) << testing::PrintToString(t);
    EXPECT_EQ(got.size(), want.size()) << testing::PrintToString(t);
  }
}

}  // namespace
