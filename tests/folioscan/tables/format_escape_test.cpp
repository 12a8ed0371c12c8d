// The renderer hands each piece of cell, note and contents text between the
// converter's script tags to the escape, and escapes pipes after it.
#include "folioscan/tables/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan::tables::format {
namespace {

// Marks the pieces it is given, and the characters around each.
std::string mark_pieces(std::string_view text, char before, char after) {
  std::string out = "{";
  out += before == '\0' ? '^' : before;
  out += ':';
  out += text;
  out += ':';
  out += after == '\0' ? '$' : after;
  out += '}';
  return out;
}

common::DetectedTable escaped_table(CellGrid cells, bool contents = false) {
  common::DetectedTable t;
  t.cells = std::move(cells);
  t.is_contents_table = contents;
  return t;
}

TEST(TableEscapeTest, PiecesBetweenScriptTagsAreEscaped) {
  struct Case {
    const char* name;
    CellGrid cells;
    bool contents;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain cell", {{"a*b"}}, false, "|{^:a*b:$}|\n|---|\n"},
      {"script markup stays markup", {{"m<sup>2</sup> x"}}, false, "|{^:m:<}<sup>{>:2:<}</sup>{>: x:$}|\n|---|\n"},
      {"subscript", {{"H<sub>2</sub>O"}}, false, "|{^:H:<}<sub>{>:2:<}</sub>{>:O:$}|\n|---|\n"},
      {"a tag without its closing tag is text", {{"<sup>2 and more"}}, false, "|{^:<sup>2 and more:$}|\n|---|\n"},
      {"other tags are text", {{"<b>x</b>"}}, false, "|{^:<b>x</b>:$}|\n|---|\n"},
      {"a script within a script", {{"<sup>a<sub>b</sub></sup>"}}, false,
       "|<sup>{>:a:<}<sub>{>:b:<}</sub></sup>|\n|---|\n"},
      {"pipes escaped after the escape", {{"a|b"}}, false, "|{^:a\\|b:$}|\n|---|\n"},
      {"line breaks are spaces before the escape", {{"one\ntwo"}}, false, "|{^:one two:$}|\n|---|\n"},
      {"notes", {{"a"}, {"Note: *x*"}}, false, "|{^:a:$}|\n|---|\n\n{^:Note: *x*:$}\n"},
      {"contents lines", {{"Intro *x*", "....", "12"}}, true, "{^:Intro *x*:$}\t{^:12:$}\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(table_to_markdown(escaped_table(c.cells, c.contents), &mark_pieces), c.expected) << c.name;
}

// Thousands of nested tags are text past the second level, not a deep recursion.
TEST(TableEscapeTest, DeeplyNestedTagsStayBounded) {
  std::string cell;
  for (int i = 0; i < 5000; ++i) cell += "<sup>";
  cell += "x";
  for (int i = 0; i < 5000; ++i) cell += "</sup>";
  const auto md = table_to_markdown(escaped_table({{cell}}), &mark_pieces);
  EXPECT_EQ(md.rfind("|\n|---|\n"), md.size() - 8);
  EXPECT_NE(md.find("x"), std::string::npos);
}

}  // namespace
}  // namespace folioscan::tables::format
