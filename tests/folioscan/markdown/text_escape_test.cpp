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
      {"**", ' ', ' ', "**"},
      {"***", ' ', ' ', "\\*\\*\\*"},
      // A line that is one run is a rule set in characters, and reads as one.
      {"____________", '\0', '\0', "____________"},
      {"<u>", ' ', ' ', "\\<u>"},
      {"(000)*", ' ', ' ', "(000)\\*"},
      {"snake_case_word", ' ', ' ', "snake_case_word"},
      {"a__b", ' ', ' ', "a__b"},
      {"_init_", ' ', ' ', "\\_init\\_"},
      {"__init__", '\0', '\0', "\\_\\_init\\_\\_"},
      {"___", ' ', ' ', "\\_\\_\\_"},
      {"http://example.org/a__b_c*d", ' ', ' ', "http://example.org/a__b_c*d"},
      {"www.example.org/_x_", ' ', ' ', "www.example.org/_x_"},
      {"x_", ' ', '\0', "x\\_"},
      {"na\xC3\xAFve_caf\xC3\xA9", ' ', ' ', "na\xC3\xAFve_caf\xC3\xA9"},
      // Code spans open at any backtick.
      {"`code`", ' ', ' ', "\\`code\\`"},
      // Brackets only before a link target, a label or a definition's colon.
      {"[1]", ' ', ' ', "[1]"},
      {"[link](x)", ' ', ' ', "[link\\](x)"},
      {"[a][b]", ' ', ' ', "[a\\][b]"},
      {"[1]: note", '\0', '\0', "[1\\]: note"},
      {"see [1]: note", '\0', '\0', "see [1]: note"},
      {"[1]:", ' ', ' ', "[1]:"},
      {"[^2]", ' ', ' ', "\\[^2]"},
      {"[see", ' ', ' ', "[see"},
      {"it]", ' ', '(', "it\\]"},
      // A tag, comment or autolink start; a lone "<" is text.
      {"a<b", ' ', ' ', "a\\<b"},
      {"</u>", ' ', ' ', "\\</u>"},
      {"<!--", ' ', ' ', "\\<!--"},
      {"x < y", ' ', ' ', "x < y"},
      {"#include <stdio.h>", '\0', '\0', "#include <stdio.h>"},
      {"<linux/kexec.h>", ' ', ' ', "<linux/kexec.h>"},
      {"<br/>", ' ', ' ', "\\<br/>"},
      {"<https://example.org>", ' ', ' ', "\\<https://example.org>"},
      {"<b", ' ', '\0', "\\<b"},
      {"<2", ' ', ' ', "<2"},
      // A backslash before punctuation would escape it.
      {"a \\* b", ' ', ' ', "a \\\\\\* b"},
      {"C:\\path", ' ', ' ', "C:\\path"},
      {"end\\", ' ', '\0', "end\\\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_markdown_text(c.text, c.before, c.after), c.expected) << c.text;
}

// Undoing the escapes gives the text back, whatever was escaped.
TEST(TextEscape, UnescapingGivesTheTextBack) {
  for (const char* text : {"*right* and _init_ and `code`", "[link](x) a<b", "a \\* b", "C:\\path\\", "<u>", "plain"})
    EXPECT_EQ(unescape_markdown_text(escape_markdown_text(text, '\0', '\0')), text) << text;
  EXPECT_EQ(unescape_markdown_text("\\_\\_\\_ fill"), "___ fill");
  EXPECT_EQ(unescape_markdown_text("C:\\path"), "C:\\path");
}

}  // namespace
}  // namespace folioscan::markdown
