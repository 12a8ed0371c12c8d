// The page's own characters escaped where Markdown would read markup, and
// left as they are where they mark nothing.
#include "folioscan/markdown/text_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::markdown {
namespace {

TEST(TextEscape, MarkupCharactersByWhereTheyStand) {
  struct Case {
    const char* text;
    char before, after;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"plain words", '\0', '\0', "plain words"},
      // Stars and underscores by the run and its two sides.
      {"*right*", '\0', '\0', "\\*right\\*"},
      {"**bold**", ' ', ' ', "\\*\\*bold\\*\\*"},
      {"2 * 3", '\0', '\0', "2 * 3"},
      {"*", ' ', ' ', "*"},
      {"(000)*", ' ', ' ', "(000)\\*"},
      {"snake_case_word", ' ', ' ', "snake_case_word"},
      {"a__b", ' ', ' ', "a__b"},
      {"_init_", ' ', ' ', "\\_init\\_"},
      {"__init__", '\0', '\0', "\\_\\_init\\_\\_"},
      {"___", ' ', ' ', "___"},
      {"x_", ' ', '\0', "x\\_"},
      {"na\xC3\xAFve_caf\xC3\xA9", ' ', ' ', "na\xC3\xAFve_caf\xC3\xA9"},
      // Code spans open at any backtick.
      {"`code`", ' ', ' ', "\\`code\\`"},
      // Brackets only before a link target, a label or a definition's colon.
      {"[1]", ' ', ' ', "[1]"},
      {"[link](x)", ' ', ' ', "[link\\](x)"},
      {"[a][b]", ' ', ' ', "[a\\][b]"},
      {"[1]: note", '\0', '\0', "[1\\]: note"},
      {"[^2]", ' ', ' ', "\\[^2]"},
      {"[see", ' ', ' ', "[see"},
      {"it]", ' ', '(', "it\\]"},
      // A tag, comment or autolink start; a lone "<" is text.
      {"a<b", ' ', ' ', "a\\<b"},
      {"</u>", ' ', ' ', "\\</u>"},
      {"<!--", ' ', ' ', "\\<!--"},
      {"x < y", ' ', ' ', "x < y"},
      {"<2", ' ', ' ', "<2"},
      // A backslash before punctuation would escape it.
      {"a \\* b", ' ', ' ', "a \\\\\\* b"},
      {"C:\\path", ' ', ' ', "C:\\path"},
      {"end\\", ' ', '\0', "end\\\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_markdown_text(c.text, c.before, c.after), c.expected) << c.text;
}

}  // namespace
}  // namespace folioscan::markdown
