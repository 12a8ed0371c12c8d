// Replacement of ill-formed UTF-8: one U+FFFD per maximal subpart, so that a character cut
// off counts as one replacement character wherever it stands.
#include <gtest/gtest.h>

#include <string>

#include "base/text/utf8.h"

namespace {

constexpr const char* R = "\xEF\xBF\xBD";

std::string rep(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += R;
  return out;
}

TEST(LossyUtf8, OneReplacementPerMaximalSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3", rep(1)},                        // two-byte character cut off
      {"\xE2\x82", rep(1)},                    // three-byte character cut off
      {"\xF0\x9F\x98", rep(1)},                // four-byte character cut off
      {"\xE2\x82 cut", rep(1) + " cut"},       // cut off before an ASCII byte
      {"a\xF0\x9F\x98" "b\xE2\x82\xAC", "a" + rep(1) + "b\xE2\x82\xAC"},
      {"\xFF", rep(1)},                        // never a lead byte
      {"\x80\x80", rep(2)},                    // lone continuation bytes, one each
      {"\xC0\xAF", rep(2)},                    // overlong lead: no subpart
      {"\xE0\x80\xAF", rep(3)},                // overlong: the second byte is out of range
      {"\xED\xA0\x80", rep(3)},                // an encoded surrogate
      {"\xF4\x90\x80\x80", rep(4)},            // above U+10FFFF
      {"\xF0\x9F\xC3\xA9", rep(1) + "\xC3\xA9"},  // a new character cuts the old one short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::text::lossy_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
