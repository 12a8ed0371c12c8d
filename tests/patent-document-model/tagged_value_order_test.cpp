// Tagged values read alike wherever their tag stands: a value whose tag comes
// first is read straight from the text, one whose tag comes later through
// buffered content, and a failing value is always reported the buffered way.
// Each row is written with its tags first; the same text with every "type"
// member moved to the end of its object must read to the same value, or fail
// with the same full message (record failures are placed after the outermost
// tagged value, so the reordered text has them at the same position).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "patent-document-model/parse_patent_document.h"

namespace {

using patent_document_model::parse_patent_document;

constexpr const char* kMinimalPrefix =
    R"({"publication_number":"EP1","country":"EP","doc_number":"1","kind":"A1","sources":{})";

std::string document_with(const std::string& members) { return std::string(kMinimalPrefix) + "," + members + "}"; }

// Moves each leading "type":"name" member to the end of its object. The rows
// below keep to that shape: the tag is the object's first member and its
// value a plain name.
std::string tags_last(const std::string& json) {
  std::string out = json;
  const std::string open = "{\"type\":\"";
  for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1)) {
    size_t name_end = out.find('"', at + open.size());
    std::string member = out.substr(at + 1, name_end + 1 - (at + 1));  // "type":"name"
    size_t body = name_end + 1;
    bool empty = out[body] == '}';
    if (!empty) ++body;  // the comma after the tag
    // Find the brace that closes this object.
    int depth = 1;
    bool in_string = false;
    size_t close = body;
    for (; close < out.size() && depth > 0; ++close) {
      char c = out[close];
      if (in_string) {
        if (c == '\\') ++close;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
    }
    --close;  // at the closing brace
    std::string inner = out.substr(body, close - body);
    std::string moved = empty ? "{" + member + "}" : "{" + inner + "," + member + "}";
    out.replace(at, close + 1 - at, moved);
  }
  return out;
}

std::string outcome(const std::string& json) {
  auto result = parse_patent_document(json);
  return result.ok() ? "ok" : result.error().to_string();
}

TEST(TaggedValueOrder, ReorderingHelperMovesTags) {
  EXPECT_EQ(tags_last(R"([{"type":"a","x":{"type":"b"},"y":[1]}])"), R"([{"x":{"type":"b"},"y":[1],"type":"a"}])");
}

TEST(TaggedValueOrder, SameValueAndSameFailureEitherWay) {
  const std::string para = R"({"type":"paragraph","id":"p1","content":[)";
  const std::vector<std::string> rows = {
      // values
      document_with(R"("abstract":[)" + para +
          R"({"type":"text","text":"a","marks":["italic"]},{"type":"figref","ids":["f1"],"content":[{"type":"text","text":"FIG. 1"}]},{"type":"break"}]}])"),
      document_with(R"("citations":[{"type":"patent","category":"X"},{"type":"npl","text":"t"}])"),
      document_with(R"("claims":[{"number":1,"content":[{"type":"claimText","content":[{"type":"text","text":"c"}]},{"type":"page","n":2}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":[{"bold":null}]}]}])"),
      // failures in the record of a tagged value
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":5}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text"}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":"a","bogus":1}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":"a","text":"b"}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":["shiny"]}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":[{"bold":{}}]}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"page","n":-1}]},{"type":"heading","level":"x"}])"),
      document_with(R"("citations":[{"type":"patent","category":"X","category":"Y"}])"),
      document_with(R"("citations":[{"type":"npl","category":"X"}])"),
      document_with(R"("citations":[{"type":"patent","cited_date":"2019"}])"),
      // a bad tag inside a tagged value (an outermost one is placed at its
      // tag, which moves with it)
      document_with(R"("abstract":[)" + para + R"({"type":"sparkle","text":"a"}]}])"),
  };
  for (const std::string& row : rows) {
    std::string moved = tags_last(row);
    ASSERT_NE(moved, row);
    EXPECT_EQ(outcome(row), outcome(moved)) << row;
    auto first = parse_patent_document(row);
    auto last = parse_patent_document(moved);
    if (first.ok() && last.ok()) {
      EXPECT_TRUE(*first == *last) << row;
    }
  }
}

TEST(TaggedValueOrder, RecordFailuresArePlacedAfterTheOutermostTaggedValue) {
  // The paragraph closes at column 154; the failure is that of its text run.
  std::string json = document_with(R"("abstract":[{"type":"paragraph","content":[{"type":"text","text":5}]}])");
  EXPECT_EQ(outcome(json), "invalid type: integer `5`, expected a string at line 1 column 154 at abstract[0]");
}

// Every leading "type":"name" member of `json` rewritten by `rewrite`
// (given the text from the object's brace to the name's closing quote).
std::string rewrite_tags(const std::string& json, std::string (*rewrite)(const std::string& name)) {
  std::string out = json;
  const std::string open = "{\"type\":\"";
  for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1)) {
    size_t name_end = out.find('"', at + open.size());
    std::string name = out.substr(at + open.size(), name_end - (at + open.size()));
    out.replace(at, name_end + 1 - at, rewrite(name));
  }
  return out;
}

std::string without_positions(const std::string& outcome) {
  static const std::regex kPosition(R"( at line \d+ column \d+)");
  return std::regex_replace(outcome, kPosition, "");
}

// Compact tags are matched in the text itself; whitespace, escapes and names
// that are not tags take the token by token reading. Both must give the same
// value, or the same failure and path (positions move with the added bytes).
TEST(TaggedValueOrder, CompactTagsReadLikeSpacedAndEscapedOnes) {
  const std::string para = R"({"type":"paragraph","id":"p1","content":[)";
  const std::vector<std::string> rows = {
      document_with(R"("abstract":[)" + para +
          R"({"type":"text","text":"a"},{"type":"figref","ids":["f1"],"content":[{"type":"text","text":"F"}]},)"
          R"({"type":"definitionList","items":[]},{"type":"break"}]}])"),
      document_with(R"("citations":[{"type":"patent","category":"X"},{"type":"npl","text":"t"}])"),
      document_with(R"("claims":[{"number":1,"content":[{"type":"claimText","content":[{"type":"text","text":"c"}]},{"type":"page","n":2}]}])"),
      // the tagged value within a few bytes of the end of the text
      document_with(R"("title_content":[{"type":"break"}])"),
      document_with(R"("title_content":[{"type":"page","n":1}])"),
      // names that are not tags: a prefix of a tag, a tag and more, a long
      // name, a name with a byte beyond ASCII, an empty name
      document_with(R"("abstract":[)" + para + R"({"type":"tex","text":"a"}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"texts","text":"a"}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"definitionListItems","items":[]}]}])"),
      document_with(R"("abstract":[)" + para + "{\"type\":\"t\xC3\xA9xt\",\"text\":\"a\"}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"","text":"a"}]}])"),
      // failures in the record after a compact tag
      document_with(R"("abstract":[)" + para + R"({"type":"text","text":5}]}])"),
      document_with(R"("abstract":[)" + para + R"({"type":"text","type":"text"}]}])"),
      document_with(R"("citations":[{"type":"patent","category":"X","category":"Y"}])"),
  };
  auto spaced = [](const std::string& name) { return "{ \"type\" :\n\"" + name + "\" "; };
  auto escaped_name = [](const std::string& name) {
    if (name.empty()) return std::string("{\"type\":\"\"");
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(name[0]));
    return "{\"type\":\"" + std::string(hex) + name.substr(1) + "\"";
  };
  auto escaped_key = [](const std::string& name) { return "{\"typ\\u0065\":\"" + name + "\""; };
  for (const std::string& row : rows) {
    auto compact = parse_patent_document(row);
    for (auto rewrite : {+spaced, +escaped_name, +escaped_key}) {
      std::string variant = rewrite_tags(row, rewrite);
      ASSERT_NE(variant, row);
      EXPECT_EQ(without_positions(outcome(row)), without_positions(outcome(variant))) << variant;
      auto other = parse_patent_document(variant);
      if (compact.ok() && other.ok()) {
        EXPECT_TRUE(*compact == *other) << variant;
      }
    }
  }
}

TEST(TaggedValueOrder, CompactTagAtTheNestingLimit) {
  // The document, title_content, then two levels per "pre" and its content:
  // the innermost node opens level 3 + 2 * pres.
  auto nested = [](int pres, const std::string& inner) {
    std::string open, close;
    for (int i = 0; i < pres; ++i) {
      open += R"({"type":"pre","content":[)";
      close += "]}";
    }
    return document_with(R"("title_content":[)" + open + inner + close + "]");
  };
  // Level 127 is the deepest read, 128 is refused at its brace (the table
  // adds one more level to reach an even level).
  const std::string inner_ok = R"({"type":"break"})";
  const std::string inner_table = R"({"type":"table","groups":[{"body":[[{"content":[{"type":"break"}]}]]}]})";
  EXPECT_EQ(outcome(nested(62, inner_ok)), "ok");
  std::string too_deep = nested(59, inner_table);
  std::string failure = outcome(too_deep);
  EXPECT_EQ(failure.rfind("recursion limit exceeded at line 1 column ", 0), 0u) << failure;
  std::string spaced = too_deep;
  size_t inner = spaced.rfind(R"({"type":"break"})");
  spaced.insert(inner + 1, " ");
  EXPECT_EQ(outcome(spaced), failure);
  EXPECT_EQ(outcome(nested(59, R"({"type":"table","groups":[{"body":[[{"content":[]}]]}]})")), "ok");
}

}  // namespace
