// Page extraction over small PDFs written in the test: content streams joined,
// fonts with widths, inline images and content over the caps.
#include "folioscan/extractor/page_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../pdf/pdf_builder.h"
#include "folioscan/fonts/font_scan.h"

namespace folioscan::extractor {
namespace {

std::string widths_500() {
  std::string w = "[";
  for (int c = 32; c <= 126; ++c) w += "500 ";
  return w + "]";
}

// A one-page document whose page has the content streams `streams` (objects 10...).
pdf::Document one_page(const std::vector<std::string>& streams, bool flate_first = false) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string refs;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const int n = 10 + static_cast<int>(i);
    if (i == 0 && flate_first) b.set_flate_stream(n, "", streams[i]);
    else b.set_stream(n, "", streams[i]);
    refs += std::to_string(n) + " 0 R ";
  }
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents [" + refs + "] >>");
  b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths " +
               widths_500() + " >>");
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

ContentExtraction extract(const pdf::Document& doc) {
  auto pages = doc.pages();
  EXPECT_TRUE(pages.ok());
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  auto r = extract_page(doc, pages->at(0), maps, ExtractionOptions{});
  EXPECT_TRUE(r.ok());
  return r.ok() ? std::move(*r) : ContentExtraction{};
}

TEST(PageExtractionTest, ItemsFromJoinedStreamsWithFontWidths) {
  auto doc = one_page({"BT /F1 12 Tf 72 700 Td (Hello) Tj", "( World) Tj ET"}, true);
  auto r = extract(doc);
  // The two shows are one run once the line is assembled.
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].text, "Hello World");
  EXPECT_EQ(r.items[0].font, "Helvetica");
  EXPECT_TRUE(r.items[0].measured_width);
  EXPECT_FLOAT_EQ(r.items[0].x, 72);
  EXPECT_FLOAT_EQ(r.items[0].y, 700);
  EXPECT_FLOAT_EQ(r.items[0].width, 66);
  EXPECT_EQ(r.items[0].page, 1u);
}

TEST(PageExtractionTest, InlineImageDataDoesNotDisturbText) {
  const std::string image = std::string("q BI /W 8 /H 1 /BPC 8 /CS /G ID ") +
                            std::string("%(<<\xff\x00Tj)", 10) + " EI Q ";
  auto doc = one_page({image + "BT /F1 10 Tf (after) Tj ET"});
  auto r = extract(doc);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].text, "after");
}

TEST(PageExtractionTest, HugeCoordinatesStillGiveTheirItems) {
  // y = 1e20 and y = -3.4e38 are finite floats whose line keys overflowed an integer.
  auto doc = one_page({"BT /F1 12 Tf 72 100000000000000000000 Td (Far) Tj ET "
                       "BT /F1 12 Tf 72 -340000000000000000000000000000000000000 Td (Low) Tj ET "
                       "BT /F1 12 Tf 72 700 Td (Near) Tj ET"});
  auto r = extract(doc);
  std::vector<std::string> texts;
  for (const auto& item : r.items) texts.push_back(item.text);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Far", "Low", "Near"}));
}

TEST(PageExtractionTest, TooManyOperationsGivesAnEmptyPage) {
  std::string many;
  many.reserve(2 * (kMaxContentOperations + 1));
  for (std::uint64_t i = 0; i <= kMaxContentOperations; ++i) many += "n ";
  auto doc = one_page({many + "BT /F1 10 Tf (x) Tj ET"}, true);
  auto r = extract(doc);
  EXPECT_TRUE(r.items.empty());
}

// Word spacing far wider than a justified line's sets the words apart as
// columns: each stretch is its own item at the x its glyphs are painted at.
// Every glyph here is half an em wide and the text matrix scales by 10.
// A page whose font F1 (one-byte codes, each glyph 500 wide) gives for the
// codes 1 to 3 the Arabic letters lam, jeem and alef, for 4 and 5 the Latin x
// and y; code 31 is a glyph its map gives no text for.
pdf::Document joining_font_page(const std::string& content) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
           "/Contents 10 0 R >>");
  std::string widths = "[";
  for (int c = 1; c <= 31; ++c) widths += "500 ";
  b.set(4, "<< /Type /Font /Subtype /TrueType /BaseFont /Joined /FirstChar 1 /LastChar 31 /Widths " + widths +
               "] /ToUnicode 6 0 R >>");
  b.set_stream(6, "",
               "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
               "1 begincodespacerange <00> <FF> endcodespacerange\n"
               "5 beginbfchar <01> <0644> <02> <062C> <03> <0627> <04> <0078> <05> <0079> endbfchar\n"
               "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  b.set_stream(10, "", content);
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(*doc);
}

TEST(PageExtractionTest, TextlessStretchBetweenJoiningLettersIsNoWordSpace) {
  // Two parts of a word at size 10 (each 10 wide) painted from the left as
  // justified lines are, 5 apart; a stretch glyph fills the gap or not.
  struct Case {
    const char* name;
    const char* left;
    const char* stretch;  // shown at x 82 when set
    float right_x;
    const char* right;
    std::size_t words;
  } cases[] = {
      {"kashida between Arabic letters", "<0102>", "<1F>", 87, "<0301>", 1},
      {"several stretch glyphs in one show", "<0102>", "[<1F> 500 <1F>]", 87, "<0301>", 1},
      {"no stretch: a word space", "<0102>", nullptr, 87, "<0301>", 2},
      {"the next part starts past the stretch", "<0102>", "<1F>", 92, "<0301>", 2},
      {"Latin letters keep their space", "<0405>", "<1F>", 87, "<0504>", 2},
  };
  for (const auto& c : cases) {
    std::string content = "BT /F1 10 Tf 1 0 0 1 72 700 Tm " + std::string(c.left) + " Tj ";
    if (c.stretch) {
      const std::string show = c.stretch;
      content += "1 0 0 1 82 700 Tm " + show + (show.front() == '[' ? " TJ " : " Tj ");
    }
    content += "1 0 0 1 " + std::to_string(c.right_x) + " 700 Tm " + c.right + " Tj ET";
    auto r = extract(joining_font_page(content));
    std::string text;
    for (const auto& it : r.items) text += (text.empty() ? "" : " ") + it.text;
    std::size_t words = 0;
    bool in_word = false;
    for (char ch : text) {
      if (ch != ' ' && !in_word) ++words;
      in_word = ch != ' ';
    }
    EXPECT_EQ(words, c.words) << c.name << ": " << text;
  }
}

TEST(PageExtractionTest, WideWordSpacingSplitsItemsAtTrueX) {
  struct Item {
    std::string text;
    float x, width;
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<Item> want;
  };
  const std::vector<Case> cases = {
      {"shown string", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 7.5 Tw (100 - - ) Tj ET",
       {{"100", 72, 15}, {"-", 167, 5}, {"-", 252, 5}}},
      {"leading space", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 7.5 Tw ( 12) Tj ET", {{"12", 152, 10}}},
      {"strings of an array", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 7 Tw [(1996 3.7 )-4250(1.6 )] TJ ET",
       {{"1996", 72, 20}, {"3.7", 167, 15}, {"1.6", 299.5f, 15}}},
      {"space string in an array", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 7 Tw [( )(12)( )(34)] TJ ET",
       {{"12", 147, 10}, {"34", 232, 10}}},
      {"displacement takes the width back", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 7 Tw [(ab )7000(cd)] TJ ET",
       {{"ab cd", 72, 25}}},
      {"justified spacing", "BT /F1 1 Tf 10 0 0 10 72 700 Tm 0.9 Tw (ab cd) Tj ET", {{"ab cd", 72, 34}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = one_page({c.content});
    auto r = extract(doc);
    std::vector<const common::TextItem*> items;
    for (const auto& item : r.items)
      if (item.kind == common::TextItemKind::Text) items.push_back(&item);
    ASSERT_EQ(items.size(), c.want.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // A trailing space stays in the text, outside the width.
      std::string text = items[i]->text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      EXPECT_EQ(text, c.want[i].text) << i;
      EXPECT_NEAR(items[i]->x, c.want[i].x, 0.01) << i;
      EXPECT_NEAR(items[i]->width, c.want[i].width, 0.01) << i;
    }
  }
}

}  // namespace
}  // namespace folioscan::extractor
