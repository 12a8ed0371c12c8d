#include "folioscan/markdown/convert/heading_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/line_markdown.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

using markdown::convert::DocumentMeasures;
using markdown::convert::prepare_headings;
using markdown::convert::reads_as_quotation;

TEST(HeadingSets, QuotationTail) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"\u201CWe hold these truths to be self-evident\u201D,[12, 14\u201316]", true},
      {"\u201CWe hold these truths\u201D said the court", false},
      {"\"Plain quotes\" (3).", true},
      {"\u201CNested \u201Cinner\u201D quote\u201D", false},
      {"\u201CQuote\u201D\u00B9\u00B2 \u2020", true},
      {"\u201CQuote\u201D [12", false},
      {"\u201CQuote\u201D (1, 2)", false},
      {"\u201CQuote\u201D [1-3, 5]", true},
      {"\u201CQuote\u201D [ ]", false},
      {"\u201CQuote\u201D \u2026", true},
      {"No quotation at all", false},
      {"\u201CNever closed", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(reads_as_quotation(text), want) << text;
}

std::vector<std::string> trimmed_texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.emplace_back(extractor::chars::trim(types::line_plain_text(l)));
  return out;
}

DocumentMeasures measures() {
  DocumentMeasures doc;
  doc.base = 10;
  doc.thr = 18;
  return doc;
}

// A page of 12 lines 30 apart (every line stands alone), `short_lines` of
// them short enough to be isolated.
std::vector<TextLine> spaced_page(std::size_t short_lines) {
  std::vector<TextLine> lines;
  for (std::size_t i = 0; i < 12; ++i) {
    const bool is_short = i % 3 == 0 && i / 3 < short_lines;
    lines.push_back(text_line(1, 700 - 30.0f * static_cast<float>(i),
                              is_short ? "Short Title Line" : "a long line of eight words of text."));
  }
  return lines;
}

TEST(HeadingSets, IsolatedLinesOfAListLikePageAreDropped) {
  EXPECT_EQ(prepare_headings(spaced_page(3), trimmed_texts(spaced_page(3)), measures(), {}).isolated.size(), 3u);
  EXPECT_TRUE(prepare_headings(spaced_page(4), trimmed_texts(spaced_page(4)), measures(), {}).isolated.empty());
}

TEST(HeadingSets, IsolatedLineTests) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Results of the", false},  // stop word last
      {"Results,", false},
      {"Fig. 2 Results", false},  // caption
      {"1. Results", false},      // list item
      {"Abc", false},             // 3 bytes
      {"Results", true},
  };
  for (const auto& [text, want] : cases) {
    const std::vector<TextLine> lines = {text_line(1, 700, "Body text above."), text_line(1, 650, text),
                                         text_line(1, 600, "Body text below.")};
    const auto sets = prepare_headings(lines, trimmed_texts(lines), measures(), {});
    EXPECT_EQ(sets.isolated.count(1) == 1, want) << text;
  }
}

TEST(HeadingSets, BoldRunsAndQuotations) {
  const Style bold{10, true};
  const auto run = [&](std::vector<std::string> texts) {
    std::vector<TextLine> lines;
    float y = 700;
    for (auto& t : texts) lines.push_back(text_line(1, y, t, bold)), y -= 12;
    return lines;
  };
  const std::string a = "\u201CWe hold these truths to be self-evident, that all men";
  const std::string b = "are created equal, that they are endowed by their Creator\u201D,[12, 14\u201316]";
  auto two = run({a, b});
  auto sets = prepare_headings(two, trimmed_texts(two), measures(), {});
  EXPECT_EQ(sets.quotation.size(), 2u);
  EXPECT_EQ(sets.bold_run.size(), 2u);
  EXPECT_EQ(sets.excluded.size(), 2u);

  auto unquoted = run({a, "are created equal, that they are endowed by him\u201D said the court"});
  sets = prepare_headings(unquoted, trimmed_texts(unquoted), measures(), {});
  EXPECT_TRUE(sets.quotation.empty());
  EXPECT_TRUE(sets.bold_run.empty());

  auto three = run({"Bold prose that runs on over", "three lines and has more than twenty", "words in all of it put together now"});
  sets = prepare_headings(three, trimmed_texts(three), measures(), {});
  EXPECT_TRUE(sets.quotation.empty());
  EXPECT_EQ(sets.bold_run.size(), 3u);
}

TEST(HeadingSets, OverusedStructLevelsAreSuppressed) {
  // 40 tagged lines, 8 of them H2 (20%): H2 is not trusted.
  markdown::StructRoles roles;
  std::vector<TextLine> lines;
  for (int i = 0; i < 40; ++i) {
    TextLine l = text_line(1, 700 - 12.0f * static_cast<float>(i), "Tagged line text.");
    l.items[0].mcid = i;
    roles[1][i] = markdown::struct_type_from_name(i % 5 == 0 ? "H2" : "P");
    lines.push_back(std::move(l));
  }
  DocumentMeasures doc = measures();
  doc.struct_roles = &roles;
  auto sets = prepare_headings(lines, trimmed_texts(lines), doc, {});
  EXPECT_EQ(sets.suppressed_struct_levels, (std::set<std::uint32_t>{2}));
  // With 19 tagged lines nothing is suppressed.
  lines.resize(19);
  sets = prepare_headings(lines, trimmed_texts(lines), doc, {});
  EXPECT_TRUE(sets.suppressed_struct_levels.empty());
}

}  // namespace
}  // namespace folioscan::testing
