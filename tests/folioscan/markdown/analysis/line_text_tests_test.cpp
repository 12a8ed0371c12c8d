// Text-only line tests: heading disqualifiers, contents leaders and titles,
// dot runs, roman numerals.
#include "folioscan/markdown/analysis/line_text_tests.h"

#include <gtest/gtest.h>

#include "folioscan/markdown/heading/heading.h"

namespace folioscan::markdown::analysis {
namespace {

// Tables of short strings pin down the text-only line tests, each row pairing a text with the
// answer expected of one function. Near-identical rows with opposite answers mark where a rule
// begins or ends. Roman numerals use a pair type instead, since their answer is an optional
// number. The tests share no state.
struct TextCase {
  const char* text;
  bool expected;
};

TEST(LineTextTests, DisqualifiesHeading) {
  // The short-line rule stops between "and so", which is disqualified, and "and so on", which is
  // not. 4294967296 is 2^32, one more than a 32-bit unsigned integer holds, so that row covers a
  // section number too large for the type.
  const TextCase cases[] = {
      // Short line starting in lowercase.
      {"where", true},
      {"and so", true},
      {"3 results", true},
      {"and so on", false},
      {"Results", false},
      {"Über Methoden", false},
      {"", false},
      {"   ", false},
      // Equation numbers.
      {"x = a + b (3)", true},
      {"Page 2 (5)", true},
      {"Section 7 (3)", false},
      {"Scope and field of use (12)", false},
      {"Let values be given, (4)", true},
      {"Section 4294967296 (3)", false},
      // A colon line citing numbered references.
      {"Reference (12) follows:", true},
      {"Summary:", false},
      // Definitions.
      {"Methods of Analysis", false},
      {"where the constant denotes", true},
      {"Where the Constant denotes", true},
      {"1.2 the value denotes", false},
      {"IV. the value denotes", false},
      {"3. the value denotes", false},
      {"3 the value denotes", true},
      {"the value denotes.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(disqualifies_heading(c.text), c.expected) << c.text;
}

TEST(LineTextTests, EndsSentence) {
  // The stop may stand before closing marks and a note's raised marker; a
  // marker after a word leaves its sentence open.
  const TextCase cases[] = {
      {"the tests ran.", true},         {"the tests ran.)\u201D", true}, {"the tests ran.\u00B2", true},
      {"the tests ran.\u00B9\u2070", true}, {"the tests ran\u00B2", false},  {"the tests ran", false},
      // CJK stops, full-width marks and the brackets that close after them.
      {"\u8BD5\u9A8C\u7ED3\u675F\u3002", true}, {"\u672C\u5F53\uFF1F", true}, {"\u3067\u3059\uFF01", true},
      {"\u300C\u7D42\u308F\u308A\u3002\u300D", true}, {"\u7ED3\u679C\uFF0C", false}, {"\u7ED3\u679C\u3001", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ends_sentence(c.text), c.expected) << c.text;
}

TEST(LineTextTests, ContentsLeaders) {
  // Three dots make a leader and two do not. Only spaces may stand between the dots and the
  // number, so "p." breaks the match.
  const TextCase page_numbers[] = {
      {"Introduction........12", true}, {"Introduction ........ 12", true}, {"Introduction .... p. 12", false},
      {"Total 12345", false},           {"Intro ... 7  ", true},            {"Intro .. 7", false},
      {"12", false},                    {"", false},
  };
  for (const auto& c : page_numbers) EXPECT_EQ(ends_with_leader_page_number(c.text), c.expected) << c.text;

  // No page number is needed here. A single run of three dots is too few, while one run of four or
  // two runs of three will do.
  const TextCase leaders[] = {
      {"Chapter 1 . . . . 7", true}, {"a . b . c", false}, {"Wait... what... now", true}, {"Wait... what", false},
      {"Intro....4", true},          {". . .", false},     {"", false},
  };
  for (const auto& c : leaders) EXPECT_EQ(has_dot_leader(c.text), c.expected) << c.text;
}

TEST(LineTextTests, ContentsTitlesAndDotRuns) {
  const TextCase titles[] = {{"TABLE OF CONTENTS:", true}, {" Contents ", true},    {"Contents ::", true},
                             {"Contents of the box", false}, {"Table of Content", false}, {"", false}};
  for (const auto& c : titles) EXPECT_EQ(is_contents_title(c.text), c.expected) << c.text;

  // Two dots are the fewest that count, with nothing but spaces around them.
  const TextCase runs[] = {{". . .", true}, {".", false}, {"..", true}, {"", false}, {". a .", false}, {" .  . ", true}};
  for (const auto& c : runs) EXPECT_EQ(is_dot_run(c.text), c.expected) << c.text;
}

TEST(LineTextTests, RomanNumerals) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"XIV", 14u},     {"IIII", 4u},       {"IC", 99u},         {"MCM", std::nullopt}, {"xiv", std::nullopt},
      {"XXXVIIII", 39u}, {"XXXVIIIII", std::nullopt}, {"", std::nullopt}, {"IV.", std::nullopt}, {"L", 50u},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(heading::roman_numeral_value(text), value) << text;
  // Lowercase letters and M have no value, in keeping with the empty results for "xiv" and "MCM"
  // above.
  EXPECT_EQ(heading::roman_letter_value('i'), std::nullopt);
  EXPECT_EQ(heading::roman_letter_value('M'), std::nullopt);
  EXPECT_EQ(heading::roman_letter_value('C'), 100u);
}

}  // namespace
}  // namespace folioscan::markdown::analysis
