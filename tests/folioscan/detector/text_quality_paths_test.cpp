// ASCII text takes a shorter road through the text-quality verdicts than
// text that needs decoding; both must reach the same verdicts. A no-break
// space at the end is white space that every test skips, yet it sends the
// same text down the decoding road, so each generated text is judged both
// ways and the verdicts compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/detector/text_quality.h"

namespace folioscan::detector::text_quality {
namespace {

using common::TextItem;
using common::TextItemKind;

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::uint32_t kSeed = 20261216;
constexpr int kTexts = 2500;

// Pieces that reach every verdict: words, "$" between letters, leaders,
// fill lines, the converter's tags (and a broken one), Markdown marks,
// punctuation, digits and white space.
const std::vector<std::string_view> kPieces = {
    "the", "River", "mill", "xQz", "a", "Ab", "qwrtzp", "$", "a$b", "a$", "$b", ".", ". ", "....", "_", "___",
    "<sub>", "</sub>", "<sup>", "</sup>", "<u>", "</s>", "<u", "<", "#", "*", "-", "|", "!", "?", ";", "(", ")",
    "%", "&", "@", "~", "7", "2026", " ", " ", " ", "\t", "\n", "\r\n"};

std::string generated_text(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 160);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  // Some texts repeat one piece, so that soup and dollar runs occur often.
  std::bernoulli_distribution uniform(0.2);
  const int n = length(rng);
  std::string out;
  if (uniform(rng)) {
    const std::string_view p = kPieces[piece(rng)], q = kPieces[piece(rng)];
    for (int i = 0; i < n; ++i) out += i % 3 ? p : q;
    return out;
  }
  for (int i = 0; i < n; ++i) out += kPieces[piece(rng)];
  return out;
}

TextItem text_item(std::uint32_t page, std::string text) {
  TextItem it;
  it.page = page;
  it.text = std::move(text);
  it.kind = TextItemKind::Text;
  return it;
}

TEST(TextQualityPaths, AsciiTextsGetTheVerdictsOfDecodedText) {
  std::mt19937 rng(kSeed);
  int symbols = 0, garbled = 0, broken = 0;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = generated_text(rng);
    const std::string decoded = text + std::string(kNoBreakSpace);
    const bool s = mostly_symbols(text), g = looks_garbled(text), b = shows_broken_encoding(text);
    ASSERT_EQ(s, mostly_symbols(decoded)) << text;
    ASSERT_EQ(g, looks_garbled(decoded)) << text;
    ASSERT_EQ(b, shows_broken_encoding(decoded)) << text;
    symbols += s;
    garbled += g;
    broken += b;
  }
  // Both answers occur for every verdict, or the comparison proved little.
  for (const int n : {symbols, garbled, broken}) {
    EXPECT_GT(n, 0);
    EXPECT_LT(n, kTexts);
  }
}

TEST(TextQualityPaths, PagesOfAsciiItemsGetTheVerdictsOfDecodedItems) {
  std::mt19937 rng(kSeed + 1);
  std::uniform_int_distribution<int> items_per_page(1, 12);
  constexpr std::uint32_t kPages = 400;
  std::vector<TextItem> ascii, decoded;
  for (std::uint32_t page = 1; page <= kPages; ++page) {
    for (int k = items_per_page(rng); k > 0; --k) {
      std::string text = generated_text(rng);
      ascii.push_back(text_item(page, text));
      // Leading and trailing no-break spaces both: trimming must leave the
      // same text.
      decoded.push_back(text_item(page, std::string(kNoBreakSpace) + text + std::string(kNoBreakSpace)));
    }
  }
  const GarbledPages a = find_garbled_pages(ascii), d = find_garbled_pages(decoded);
  EXPECT_EQ(a.pages, d.pages);
  EXPECT_GT(a.pages.size(), 0u);
  EXPECT_LT(a.pages.size(), kPages);
}

}  // namespace
}  // namespace folioscan::detector::text_quality
