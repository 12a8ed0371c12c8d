// Content lexer: the operator-counting walk and the tokenizer, as tables of
// content bytes and what they must give.
#include "folioscan/extractor/content_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace folioscan::extractor {
namespace {

using content_decode::count_operations;
using content_decode::decode_operations;

std::string show(const ContentObject& o) {
  switch (o.kind) {
    case ContentKind::Null: return "null";
    case ContentKind::Boolean: return o.boolean ? "true" : "false";
    case ContentKind::Integer: return std::to_string(o.integer);
    case ContentKind::Real: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(o.real));
      return std::string(buf) + "r";
    }
    case ContentKind::Name: return "/" + o.bytes;
    case ContentKind::String: return (o.hex ? "<" : "(") + o.bytes + (o.hex ? ">" : ")");
    case ContentKind::Array: {
      std::string s = "[";
      for (std::size_t i = 0; i < o.items.size(); ++i) s += (i ? " " : "") + show(o.items[i]);
      return s + "]";
    }
    case ContentKind::Dictionary: {
      std::string s = "<<";
      for (std::size_t i = 0; i < o.items.size(); ++i) s += "/" + o.keys[i] + " " + show(o.items[i]) + ";";
      return s + ">>";
    }
  }
  return "?";
}

// Operations as "operands op|operands op|..."
std::string show_ops(const std::vector<ContentOperation>& ops) {
  std::string s;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i) s += "|";
    for (const auto& o : ops[i].operands) s += show(o) + " ";
    s += ops[i].op;
  }
  return s;
}

struct CountCase {
  const char* content;
  std::uint64_t count;
};

TEST(ContentDecodeTest, CountsOperatorsByTheWalkRules) {
  const std::string image = std::string("BI /W 2 /H 2 ID ") + "\x01Tj q\xff" + " EI Q";
  const CountCase cases[] = {
      {"BT /F1 12 Tf (a) Tj ET", 4},
      {"true false null", 0},
      {"q 1 0 0 1 0 0 cm Q", 3},
      {"T* ' \"", 3},
      {"d0", 1},
      {"(x (y) Tj z) Tj", 1},
      {"(abc\\) Tj", 0},
      {"<48656C6C6F> Tj", 1},
      {"<< /MCID 0 >> BDC", 1},
      {"/Name#20X Do", 1},
      {image.c_str(), 2},
      {"% q Q q\nq", 1},
      {"BI", 1},
      {"BIq Q", 2},  // "BIq" is one keyword, then "Q"
      {"1.2.3 +.- x", 1},
      {"{ } ) & , ; \x80 Q", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(count_operations(c.content, 100), c.count) << c.content;
}

TEST(ContentDecodeTest, SkipsNumbersAndInlineImages) {
  using content_decode::skip_inline_image;
  using content_decode::skip_number;
  EXPECT_EQ(skip_number("1.2.3", 0), 3u);
  EXPECT_EQ(skip_number("+", 0), 1u);
  EXPECT_EQ(skip_number("-x", 0), 1u);
  EXPECT_EQ(skip_number(".", 0), 1u);
  EXPECT_EQ(skip_number("-.5 ", 0), 3u);
  EXPECT_EQ(skip_number("12", 0), 2u);
  // After "BI": the position just past "EI", or past the white space when the
  // data never ends (also "EI" as the last bytes).
  EXPECT_EQ(skip_inline_image(" /W 1 ID x EI Q", 0), 13u);
  EXPECT_EQ(skip_inline_image("  /W 1 ID x EI", 0), 2u);
}

TEST(ContentDecodeTest, LimitIsExact) {
  EXPECT_EQ(decode_operations("q Q q Q", 3).status, ContentDecodeStatus::TooManyOperations);
  auto ok = decode_operations("q Q q", 3);
  EXPECT_EQ(ok.status, ContentDecodeStatus::Decoded);
  EXPECT_EQ(ok.operations.size(), 3u);
  EXPECT_EQ(decode_operations("1 /N (s) <00> [1]", 0).status, ContentDecodeStatus::Decoded);
  EXPECT_EQ(decode_operations("1 q", 0).status, ContentDecodeStatus::TooManyOperations);
  auto empty = decode_operations("", 0);
  EXPECT_EQ(empty.status, ContentDecodeStatus::Decoded);
  EXPECT_TRUE(empty.operations.empty());
}

struct DecodeCase {
  std::string content;
  std::string ops;
};

TEST(ContentDecodeTest, Tokenizes) {
  const DecodeCase cases[] = {
      {"BT /F1 12 Tf (a) Tj ET", "BT|/F1 12 Tf|(a) Tj|ET"},
      {"1 0 0 1 72.5 -3 cm", "1 0 0 1 72.5r -3 cm"},
      {"[(A) -120 (B) .5] TJ", "[(A) -120 (B) 0.5r] TJ"},
      // The walk counts "d0" as "d" and a number; the tokenizer keeps the Type 3
      // operators whole so that no stray 0 reaches the next operator.
      {"0 0 d0 1 0 0 1 0 0 d1 q", "0 0 d0|1 0 0 1 0 0 d1|q"},
      {"dx0 Q", "dx|0 Q"},
      {"T* (x) ' 1 2 (y) \"", "T*|(x) '|1 2 (y) \""},
      {"true false null Q", "true false null Q"},
      // Comments are white space where they stand, nothing more.
      {"q% comment Q\nQ", "q|Q"},
      {"(100% sure) Tj", "(100% sure) Tj"},
      {"<41 % 42> Tj", "<AB> Tj"},
      {"/P << /MCID 3 /T (50%) >> BDC", "/P <</MCID 3;/T (50%);>> BDC"},
      {"/P <</A<</B 1>>/C[1 2]>> BDC EMC", "/P <</A <</B 1;>>;/C [1 2];>> BDC|EMC"},
      {"/P <<%c >>\n/K 1>> BDC", "/P <</K 1;>> BDC"},
      // Escapes in strings and names.
      {"(a\\(b\\)c\\\\) Tj", "(a(b)c\\) Tj"},
      {"(\\101\\60x\\q) Tj", "(A0xq) Tj"},
      {"(a\\\nb) Tj", "(ab) Tj"},
      {"<4142 43> Tj <414> Tj", "<ABC> Tj|<A@> Tj"},
      {"/A#42#4 Do", "/AB#4 Do"},
      // Broken input is read past.
      {"] >> ) { } Q", "Q"},
      {"[1 2 Q", "[1 2] Q"},
      {"<< /A 1 Q", "<</A 1;>> Q"},
      {"(unterminated Tj", ""},
      {"+ - . 5. -.5 Td", "0 0 0 5r -0.5r Td"},
  };
  for (const auto& c : cases) {
    auto r = decode_operations(c.content, 1000);
    ASSERT_EQ(r.status, ContentDecodeStatus::Decoded) << c.content;
    EXPECT_EQ(show_ops(r.operations), c.ops) << c.content;
  }
}

TEST(ContentDecodeTest, InlineImageIsOneOperation) {
  // Image data may hold anything: operators, "%", parentheses, "<<".
  const std::string data = "q (% << Tj \xff\x00) BT";
  const std::string content = "q BI /W 4 /H 1 /CS /G /D [0 1] ID " + data + " EI Q";
  auto r = decode_operations(std::string_view(content.data(), content.size()), 100);
  ASSERT_EQ(r.status, ContentDecodeStatus::Decoded);
  EXPECT_EQ(show_ops(r.operations), "q|<</W 4;/H 1;/CS /G;/D [0 1];>> BI|Q");

  // Data that never ends takes the rest of the stream; "EI" at the very end ends it.
  EXPECT_EQ(show_ops(decode_operations("BI /W 1 ID xyz Q", 100).operations), "<</W 1;>> BI");
  EXPECT_EQ(show_ops(decode_operations("BI /W 1 ID xyz EI", 100).operations), "<</W 1;>> BI");
  // An operator inside the dictionary breaks it off and still runs.
  EXPECT_EQ(show_ops(decode_operations("BI /W 1 Q", 100).operations), "<</W 1;>> BI|Q");
}

TEST(ContentDecodeTest, BoundsWhatOneOperationHolds) {
  // Deep nesting is read past without keeping the deep levels.
  std::string deep(10000, '[');
  deep += std::string(10000, ']') + " 1 Tj";
  auto r = decode_operations(deep, 10);
  ASSERT_EQ(r.operations.size(), 1u);
  ASSERT_EQ(r.operations[0].operands.size(), 2u);
  const ContentObject* o = &r.operations[0].operands[0];
  std::size_t depth = 0;
  while (o->is_array() && !o->items.empty()) {
    o = &o->items[0];
    ++depth;
  }
  EXPECT_EQ(depth + 1, kMaxOperandNesting);
  EXPECT_EQ(show(r.operations[0].operands[1]), "1");

  // Operand piles keep both ends: the interpreter reads from the front, the page
  // classification from the back.
  std::string pile;
  for (int i = 0; i < 10000; ++i) pile += std::to_string(i) + " ";
  pile += "Td";
  r = decode_operations(pile, 10);
  ASSERT_EQ(r.operations.size(), 1u);
  const auto& kept = r.operations[0].operands;
  ASSERT_EQ(kept.size(), kMaxOperands);
  EXPECT_EQ(show(kept.front()), "0");
  EXPECT_EQ(show(kept[kKeptOperandsAtEachEnd - 1]), std::to_string(kKeptOperandsAtEachEnd - 1));
  EXPECT_EQ(show(kept[kKeptOperandsAtEachEnd]), std::to_string(10000 - kKeptOperandsAtEachEnd));
  EXPECT_EQ(show(kept.back()), "9999");
  EXPECT_FALSE(r.values_dropped);
  // Arrays among dropped operands give their values back to the budget.
  std::string arrays;
  for (int i = 0; i < 2000; ++i) arrays += "[] [0 0] ";
  r = decode_operations(arrays + "1 Td", 10);
  ASSERT_EQ(r.operations.size(), 1u);
  EXPECT_EQ(r.operations[0].operands.size(), kMaxOperands);
  EXPECT_EQ(show(r.operations[0].operands.back()), "1");
}

TEST(ContentDecodeTest, LongArraysAreReadWhole) {
  // A TJ array far past the old element cap keeps every element.
  std::string wide = "[";
  for (std::size_t i = 0; i < 70000; ++i) wide += "(a) -5 ";
  wide += "] TJ";
  auto r = decode_operations(wide, 10);
  ASSERT_EQ(r.operations.size(), 1u);
  EXPECT_EQ(r.operations[0].operands[0].items.size(), 140000u);
  EXPECT_FALSE(r.values_dropped);
}

TEST(ContentDecodeTest, StreamBoundDropsValuesAndSaysSo) {
  // Three arrays of 0.8M values: the third meets the stream's bound; its operator and
  // the ones after it still run, with what was left of their operands.
  const std::size_t per_array = kMaxStreamValues * 2 / 5;
  std::string zeros;
  for (std::size_t i = 0; i < per_array; ++i) zeros += "0 ";
  std::string content;
  for (int i = 0; i < 3; ++i) content += "[" + zeros + "] TJ ";
  auto r = decode_operations(content + "5 Tz", 10);
  ASSERT_EQ(r.operations.size(), 4u);
  EXPECT_TRUE(r.values_dropped);
  EXPECT_EQ(r.operations[1].operands[0].items.size(), per_array);
  EXPECT_LT(r.operations[2].operands[0].items.size(), per_array);
  std::size_t total = 0;
  for (const auto& op : r.operations)
    for (const auto& o : op.operands) total += 1 + o.items.size();
  EXPECT_LE(total, kMaxStreamValues);
  EXPECT_EQ(r.operations[3].op, "Tz");
  EXPECT_TRUE(r.operations[3].operands.empty());
}

TEST(ContentDecodeTest, NoInputReadsOutOfBounds) {
  // Every prefix of a content with each kind of token: the walk and the tokenizer
  // end on their own (the sanitizers see any overrun).
  const std::string content =
      "BT /F#41 12 Tf [(a\\)b) -5 <4F>] TJ % c\n<< /K [1 2.5] >> BDC BI /W 1 ID \x01 EI Q";
  for (std::size_t n = 0; n <= content.size(); ++n) {
    std::string_view prefix(content.data(), n);
    (void)count_operations(prefix, 1000);
    (void)decode_operations(prefix, 1000);
  }
}

}  // namespace
}  // namespace folioscan::extractor
