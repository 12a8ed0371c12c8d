// Plain text of node lists, claims and block text, from a table of cases: each
// case's document text is read with the document reader, so the cases are the
// texts a stored document would hold.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "base/text/utf8.h"
#include "base/text/white_space.h"
#include "patent-document-model/parse_patent_document.h"
#include "patent-document-model/text/plain_text.h"
#include "patent-document-model/text/white_space.h"

namespace {

namespace pdm = patent_document_model;
using Json = nlohmann::ordered_json;

Json load_cases() {
  std::ifstream in(VANTRELO_SOURCE_DIR "/tests/patent-document-model/text/plain_text_cases.json");
  return Json::parse(in);
}

// The smallest document holding the case's text in the member that carries it.
pdm::PatentDocument document_with(const std::string& member, const Json& value) {
  Json doc = {{"publication_number", "EP1"}, {"country", "EP"}, {"doc_number", "1"}, {"kind", "A1"},
              {"sources", Json::object()}};
  doc[member] = value;
  auto parsed = pdm::parse_patent_document(doc.dump());
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().to_string());
  return parsed.ok() ? std::move(parsed).value() : pdm::PatentDocument{};
}

std::string render(const Json& c) {
  if (c.contains("nodes")) return pdm::text::nodes_plain_text(document_with("title_content", c["nodes"]).title_content);
  if (c.contains("claim")) {
    auto doc = document_with("claims", Json::array({{{"number", 1}, {"content", c["claim"]}}}));
    return doc.claims.empty() ? std::string("(no claim)") : pdm::text::claim_plain_text(doc.claims[0].content);
  }
  if (c.contains("blocks")) return pdm::text::blocks_plain_text(document_with("abstract", c["blocks"]).abstract);
  return pdm::text::collapse_whitespace(c["collapse"].get<std::string>());
}

TEST(PlainText, CaseTable) {
  Json cases = load_cases();
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    EXPECT_EQ(render(c), c["expected"].get<std::string>()) << c["name"].get<std::string>();
  }
}

TEST(PlainText, AppendKeepsWhatTheOutputHeld) {
  auto doc = document_with("title_content", Json::parse(R"([{"type":"text","text":"b"},{"type":"list","items":[]}])"));
  std::string out = "a";
  pdm::text::append_plain_text(doc.title_content, out);
  EXPECT_EQ(out, "ab\n\n");
  out = "x";
  pdm::text::append_set_off("", out);
  EXPECT_EQ(out, "x\n\n");
}

TEST(WhiteSpace, TrimAndCollapseLeaveBrokenUtf8Alone) {
  // A lead byte of a white-space character without its continuation is no white space.
  EXPECT_EQ(pdm::text::trim_white_space(" \xC2"), "\xC2");
  EXPECT_EQ(pdm::text::trim_white_space("\xE3\x80 "), "\xE3\x80");
  EXPECT_EQ(pdm::text::collapse_whitespace("\xC2\x20x"), "\xC2 x");
  EXPECT_EQ(pdm::text::white_space_length_at("\xE2\x80\xA8", 0), 3u);
  EXPECT_EQ(pdm::text::white_space_length_at("\xE2\x80\xA8", 1), 0u);
}

TEST(WhiteSpace, EveryScalarValueAsTheProgramsOneTestSaysAtEveryPlace) {
  // The byte-level shortcuts (lead bytes, the look back from the end) against the code
  // point test, for every scalar value alone and between other text.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string one;
    base::text::append_utf8(one, cp);
    const bool space = base::text::is_white_space(cp);
    ASSERT_EQ(pdm::text::white_space_length_at(one, 0), space ? one.size() : 0u) << std::hex << static_cast<std::uint32_t>(cp);
    if (!space) continue;
    ASSERT_EQ(pdm::text::trim_white_space("a" + one + one), "a") << std::hex << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(pdm::text::collapse_whitespace(one + "a" + one + one + "b" + one), "a b") << std::hex << static_cast<std::uint32_t>(cp);
  }
}

}  // namespace
