// Tagged values read alike wherever their tag stands: a value whose tag comes
// first is read straight from the text, one whose tag comes later through
// buffered content, and a failing value is always reported the buffered way.
// Each row is written with its tags first; the same text with every "type"
// member moved to the end of its object must read to the same value, or fail
// with the same full message (record failures are placed after the outermost
// tagged value, so the reordered text has them at the same position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patent-document-model/parse_patent_document.h"

namespace {

using patent_document_model::parse_patent_document;

constexpr const char* kMinimal =
    R"({"publication_number":"EP1","country":"EP","doc_number":"1","kind":"A1","sources":{})";

std::string doc(const std::string& members) { return std::string(kMinimal) + "," + members + "}"; }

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
      doc(R"("abstract":[)" + para +
          R"({"type":"text","text":"a","marks":["italic"]},{"type":"figref","ids":["f1"],"content":[{"type":"text","text":"FIG. 1"}]},{"type":"break"}]}])"),
      doc(R"("citations":[{"type":"patent","category":"X"},{"type":"npl","text":"t"}])"),
      doc(R"("claims":[{"number":1,"content":[{"type":"claimText","content":[{"type":"text","text":"c"}]},{"type":"page","n":2}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":[{"bold":null}]}]}])"),
      // failures in the record of a tagged value
      doc(R"("abstract":[)" + para + R"({"type":"text","text":5}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text"}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text","text":"a","bogus":1}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text","text":"a","text":"b"}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":["shiny"]}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"text","text":"a","marks":[{"bold":{}}]}]}])"),
      doc(R"("abstract":[)" + para + R"({"type":"page","n":-1}]},{"type":"heading","level":"x"}])"),
      doc(R"("citations":[{"type":"patent","category":"X","category":"Y"}])"),
      doc(R"("citations":[{"type":"npl","category":"X"}])"),
      doc(R"("citations":[{"type":"patent","cited_date":"2019"}])"),
      // a bad tag inside a tagged value (an outermost one is placed at its
      // tag, which moves with it)
      doc(R"("abstract":[)" + para + R"({"type":"sparkle","text":"a"}]}])"),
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
  std::string json = doc(R"("abstract":[{"type":"paragraph","content":[{"type":"text","text":5}]}])");
  EXPECT_EQ(outcome(json), "invalid type: integer `5`, expected a string at line 1 column 154 at abstract[0]");
}

}  // namespace
