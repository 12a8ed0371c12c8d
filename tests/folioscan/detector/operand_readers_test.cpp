// The backward operand readers: string operands and their shown bytes, font
// and resource name operands, and name decoding, each bounded by the scan's
// lower limit.
#include "folioscan/detector/operand_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/detector/content_mask.h"

namespace folioscan::detector {
namespace {

// The position of the operator: the last occurrence of `op` in the content.
std::size_t at(const std::string& content, const std::string& op) { return content.rfind(op); }


TEST(HasStringOperand, Cases) {
  struct Case {
    std::string content;
    std::size_t s;
    bool has;
  };
  const std::vector<Case> cases{
      {"(abc) Tj", 0, true},  {"<41> Tj", 0, true},     {"[(a) 3 (b)] TJ", 0, true}, {"(abc)Tj", 0, true},
      {"12 Tc", 0, false},    {"   Tj", 0, false},      {"Tj", 0, false},
      {"(abc)   Tj", 5, false},  // only white space at or after the bound
      {"(abc)   Tj", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(has_string_operand(c.content, at(c.content, "T"), c.s), c.has);
  }
}

TEST(ShownByteCount, CountsFromTheMaskedCopy) {
  struct Case {
    std::string content;
    std::size_t s;
    std::size_t count;
  };
  const std::vector<Case> cases{
      {"(hello) Tj", 0, 5},
      {"<41424> Tj", 0, 3},  // five digits: the odd one is a byte
      {"<41 42\n43> Tj", 0, 3},
      {"[(abc) -120 <4142>] TJ", 0, 5},
      {"[] TJ", 0, 0},
      {"(a(b)c) Tj", 0, 5},
      {"(a\\)b) Tj", 0, 4},
      {"(ab) (cd) Tj", 5, 2},
      {"(ab) (cd) Tj", 6, 0},  // the opening parenthesis lies below the bound
      {"   Tj", 0, 0},
      {"12 Tj", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string masked = content_mask::mask_content(c.content, nullptr);
    EXPECT_EQ(content_mask::shown_byte_count(masked, c.content, at(c.content, "T"), c.s), c.count);
  }
}

TEST(ShownByteCount, ArrayWithAnUnclosedElementCountsNothing) {
  // Given as they stand (no masking), so the array holds an open string.
  EXPECT_EQ(content_mask::shown_byte_count("[(ab ] TJ", "[(ab ] TJ", 7, 0), 0u);
  EXPECT_EQ(content_mask::shown_byte_count("[<41 ] TJ", "[<41 ] TJ", 7, 0), 0u);
  EXPECT_EQ(content_mask::shown_byte_count("x[ ] TJ", "x[ ] TJ", 5, 2), 0u);  // "[" below the bound
}

TEST(HexStringByteCount, DigitsHalvedRoundedUp) {
  EXPECT_EQ(content_mask::hex_string_byte_count("<>", 0, 1), 0u);
  EXPECT_EQ(content_mask::hex_string_byte_count("<a>", 0, 2), 1u);
  EXPECT_EQ(content_mask::hex_string_byte_count("<aB 9z>", 0, 6), 2u);
}

TEST(CollectShownBytes, Cases) {
  struct Case {
    std::string content;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"(Hello) Tj", "Helo"},
      {"(a\\)b) Tj", ")\\ab"},  // the escape stays as written
      {"(a(b)c) Tj", "()abc"},
      {"a(b)c) Tj", ""},  // unbalanced
      {"<48 65 6C\n6C 6F> Tj", "Helo"},
      {"<4G4142> Tj", "AB"},  // a pair with a non-digit is skipped
      {"<414> Tj", "A"},      // an odd last digit is ignored
      {"[(ab) -20 <4344> (e\\)f)] TJ", ")CD\\abef"},
      {"[(a(b)c)] TJ", "()abc"},
      {"[(ab] TJ", "ab"},  // an open string runs to the bracket
      {"[<4142] TJ", "AB"},
      {"12 Tc", ""},
      {"   Tj", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ByteSet shown;
    collect_shown_bytes(c.content, at(c.content, "T"), shown, 0);
    EXPECT_EQ(shown.bytes(), c.shown);
  }
}

TEST(CollectShownBytes, KeepsToTheBound) {
  ByteSet shown;
  collect_shown_bytes("(ab) (cd) Tj", 10, shown, 6);  // the second string's "(" is below
  EXPECT_TRUE(shown.empty());
  collect_shown_bytes("(ab) (cd) Tj", 10, shown, 5);
  EXPECT_EQ(shown.bytes(), "cd");
  // The byte below the bound is not read as an escape.
  shown.clear();
  collect_shown_bytes("\\(x) Tj", 5, shown, 1);
  EXPECT_EQ(shown.bytes(), "x");
}

TEST(FontNameOperand, Cases) {
  struct Case {
    std::string content;
    std::size_t s;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases{
      {"/F1 12 Tf", 0, "F1"},
      {"/F1 -12.5 Tf", 0, "F1"},
      {"/F1 12Tf", 0, "F1"},
      {"/F1 +12 Tf", 0, std::nullopt},  // a plus sign is no part of the size
      {"/A#20B 12 Tf", 0, "A B"},
      {"/ 12 Tf", 0, std::nullopt},
      {"(x) 12 Tf", 0, std::nullopt},
      {"F1 12 Tf", 0, std::nullopt},
      {"12 Tf", 0, std::nullopt},
      {"/F1 12 Tf", 1, std::nullopt},  // the solidus lies below the bound
      {"  Tf", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(font_name_operand(c.content, at(c.content, "Tf"), c.s), c.name);
  }
}

TEST(NameOperand, Cases) {
  struct Case {
    std::string content;
    std::size_t s;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases{
      {"/Im0 Do", 0, "Im0"},   {"q /Im#30 Do", 0, "Im0"},    {"Im0 Do", 0, std::nullopt},
      {"(Im0) Do", 0, std::nullopt}, {"/ Do", 0, std::nullopt}, {"[/Im0] Do", 0, std::nullopt},
      {"/Im0 Do", 1, std::nullopt},   {"/Im0 Do", 0, "Im0"},     {"/P <</MCID 0>> BDC /Sh0 sh", 19, "Sh0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::size_t p = c.content.rfind(' ') + 1;
    EXPECT_EQ(content_mask::name_operand(c.content, p, c.s), c.name);
  }
}

TEST(DecodeName, Escapes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"A#20B", "A B"}, {"A#2", "A#2"}, {"#41#42", "AB"}, {"A#G0", "A#G0"}, {"#", "#"},
      {"#4", "#4"},     {"a#23b", "a#b"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_name(in), out) << in;
}

}  // namespace
}  // namespace folioscan::detector
