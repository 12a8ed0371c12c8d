// The code-map queries of the simple-font code table.
#include "folioscan/fonts/code_map_routines.h"

#include <gtest/gtest.h>

#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

// Checks two queries over simple-font codes: which shown bytes a code map lacks, and which codes
// of an inclusive range decode to clean text. The first keeps the input order and repeats, so 0x42
// is reported twice.
TEST(CodeMapRoutines, MissingBytesKeepOrderAndRepeats) {
  const std::map<std::uint8_t, std::string> map{{0x41, "A"}, {0x43, "C"}};
  const std::vector<std::uint8_t> bytes{0x42, 0x41, 0x42, 0x44, 0x43};
  EXPECT_EQ(bytes_missing_from_code_map(bytes, map), (std::vector<std::uint8_t>{0x42, 0x42, 0x44}));
  EXPECT_TRUE(bytes_missing_from_code_map({}, map).empty());
}

TEST(CodeMapRoutines, CleanCodesInRange) {
  fonts::tounicode::CMap m;
  m.code_length = 1;
  m.code_texts[64] = "@";
  m.code_texts[65] = "A";
  m.code_texts[66] = fonts::text::utf8_of(0xFFFD);
  m.code_texts[67] = "";
  m.code_texts[255] = "y";
  struct Case {
    std::uint8_t first, last;
    std::vector<std::uint8_t> want;
  };
  // A reversed range is empty. Codes 66 (U+FFFD), 67 (empty) and 68 (unmapped) drop out of 64 to
  // 68. Ranges ending at 255 must also finish, although a byte counter cannot go past that value.
  for (const Case& c : {Case{65, 64, {}}, Case{255, 255, {255}}, Case{64, 68, {64, 65}}, Case{0, 255, {64, 65, 255}},
                        Case{254, 254, {}}})
    EXPECT_EQ(clean_codes_in_range(c.first, c.last, m), c.want) << int(c.first) << ".." << int(c.last);
}

}  // namespace
}  // namespace folioscan::fonts
