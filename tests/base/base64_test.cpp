/*
 * Pins which texts the strict base64 decoder accepts, with the exact error for each rejected one,
 * and checks that encoded bytes decode back unchanged.
 */
#include "base/text/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, StrictDecodingNamesTheFault) {
  struct Case {
    const char* text;
    // Holds the expected bytes when ok is true, otherwise the whole error message.
    const char* decoded_or_error;
    bool ok;
  };
  // Symbols are reported by ASCII code, offsets from zero. In "TR==" the R stands for 17, binary
  // 010001, whose low four bits belong to no byte and must be zero, hence symbol 82 at offset 1.
  const Case cases[] = {
      {"", "", true},
      {"TWFu", "Man", true},
      {"TWE=", "Ma", true},
      {"TQ==", "M", true},
      {"+/+/", "\xfb\xff\xbf", true},
      {"TWE", "Invalid padding", false},
      {"TQ", "Invalid padding", false},
      {"TWFu=", "Invalid padding", false},
      {"TQ=", "Invalid padding", false},
      {"TQ===", "Invalid symbol 61, offset 2.", false},
      {"TW-u", "Invalid symbol 45, offset 2.", false},
      {"TW u", "Invalid symbol 32, offset 2.", false},
      {"T===", "Invalid symbol 61, offset 1.", false},
      {"TWFuT", "Invalid input length: 5", false},
      {"TR==", "Invalid last symbol 82, offset 1.", false},
      {"TWF=", "Invalid last symbol 70, offset 2.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = base::decode_base64_strict(c.text);
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.ok() ? *r : r.error(), c.decoded_or_error);
  }
}

TEST(Base64, EncodingRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Lengths 0 to 5 cover every remainder modulo 3 twice, so each padding form occurs.
  for (std::size_t n = 0; n <= 5; ++n) {
    const std::string bytes = all.substr(100, n);
    EXPECT_EQ(*base::decode_base64_strict(base::encode_base64(bytes)), bytes);
  }
  EXPECT_EQ(*base::decode_base64_strict(base::encode_base64(all)), all);
  EXPECT_EQ(base::encode_base64("Ma"), "TWE=");
}

}  // namespace
