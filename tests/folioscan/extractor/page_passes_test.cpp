// The interpreter with its end-of-page passes, on content written in the test
// and fonts whose glyphs are all 500 units wide: clips, paths and rectangles,
// marked content, sideways pages, underlines, run assembly and scripts.
#include "folioscan/extractor/page_finish.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "folioscan/extractor/content_stream.h"
#include "folioscan/extractor/scripts.h"

namespace folioscan::extractor {
namespace {

struct Page {
  RawContent raw;
  ContentExtraction done;
};

RawContent raw_of(const std::string& content) {
  SingleByteDecoder fonts;
  fonts.add_font("F1", 500, "Helvetica");
  auto decoded = content_decode::decode_operations(content, kMaxContentOperations);
  EXPECT_EQ(decoded.status, ContentDecodeStatus::Decoded);
  const XObjectTable images{{"Im1", XObjectEntry{}}};
  ContentResources res{fonts};
  res.xobjects = &images;
  return interpret_content(decoded.operations, res, 1, ExtractionOptions{});
}

ContentExtraction page_of(const std::string& content) { return finish_page(raw_of(content), 1, ExtractionOptions{}); }

std::vector<std::string> texts(const ContentExtraction& e) {
  std::vector<std::string> out;
  for (const auto& it : e.items) out.push_back(it.text);
  return out;
}

TEST(PagePassesTest, RunsMergeWithWordSpaces) {
  // Three shows on one baseline: a word gap of 0.25 em and a gap of 0.02 em.
  auto p = page_of("BT /F1 10 Tf 100 700 Td (Hello) Tj 27.5 0 Td (wor) Tj 15.2 0 Td (ld) Tj ET "
                   "BT /F1 10 Tf 100 650 Td (Next) Tj ET");
  EXPECT_EQ(texts(p), (std::vector<std::string>{"Hello world", "Next"}));
  EXPECT_NEAR(p.items[0].x, 100, 1e-3);
  EXPECT_NEAR(p.items[0].width, 25 + 2.5f + 15 + 0.2f + 10, 1e-3);
}

TEST(PagePassesTest, LinesComeTopDownAndLeftToRight) {
  auto p = page_of("BT /F1 10 Tf 300 600 Td (right) Tj ET BT /F1 10 Tf 100 700 Td (top) Tj ET "
                   "BT /F1 10 Tf 100 600 Td (left) Tj ET");
  EXPECT_EQ(texts(p), (std::vector<std::string>{"top", "left", "right"}));
}

TEST(PagePassesTest, TextOutsideItsRectangularClipIsLeftOut) {
  const std::string text = "BT /F1 10 Tf 0 100 Td (out) Tj 40 0 Td (in) Tj ET";
  EXPECT_EQ(texts(page_of("q 30 50 100 100 re W n " + text + " Q")), (std::vector<std::string>{"in"}));
  // A rotated CTM makes the clip irregular: nothing is removed.
  EXPECT_EQ(page_of("q 1 0.1 0 1 0 0 cm 30 50 100 100 re W n Q " + text).items.size(), 2u);
  // Disjoint nested clips are irregular too.
  EXPECT_EQ(page_of("q 30 50 10 10 re W n 300 300 10 10 re W n " + text + " Q").items.size(), 2u);
}

TEST(PagePassesTest, RectanglesAndRulings) {
  auto p = page_of("10 10 50 20 re f 0 0 m 100 0 l S 0 0 m 10 0 l 10 10 l 0 10 l h S");
  ASSERT_EQ(p.rects.size(), 1u);
  EXPECT_FLOAT_EQ(p.rects[0].width, 50);
  ASSERT_EQ(p.lines.size(), 1u);  // the closed subpath was moved away by "h"
  EXPECT_FLOAT_EQ(p.lines[0].x2, 100);
  auto filled = page_of("0 0 m 50 0 l 50 20 l 0 20 l h f 0 0 m 0.8 0 l 0.8 20 l 0 20 l h f");
  ASSERT_EQ(filled.rects.size(), 1u);
  EXPECT_FLOAT_EQ(filled.rects[0].height, 20);
  auto mirrored = page_of("-1 0 0 1 100 0 cm 10 10 20 20 re f");
  EXPECT_FLOAT_EQ(mirrored.rects[0].width, -20);
  auto raw = raw_of("2 w 1 0 0 3 0 0 cm 0 0 m 10 0 l S 0 0 m 0 10 l S");
  ASSERT_EQ(raw.segments.size(), 2u);
  EXPECT_FLOAT_EQ(raw.segments[0].stroke_width, 6);
  EXPECT_FLOAT_EQ(raw.segments[1].stroke_width, 2);
}

// A disc of radius r about (x, y) in four curves, as Chromium draws a
// list's marker.
std::string disc(float x, float y, float r) {
  const float k = 0.5523f * r;
  auto p = [](float a, float b) { return std::to_string(a) + " " + std::to_string(b) + " "; };
  return p(x + r, y) + "m " + p(x + r, y + k) + p(x + k, y + r) + p(x, y + r) + "c " + p(x - k, y + r) +
         p(x - r, y + k) + p(x - r, y) + "c " + p(x - r, y - k) + p(x - k, y - r) + p(x, y - r) + "c " +
         p(x + k, y - r) + p(x + r, y - k) + p(x + r, y) + "c h ";
}

TEST(PagePassesTest, SmallFilledDiscsAreKeptAsTheirBoxes) {
  // Beside a ruled box, two discs: kept as the squares that bound them,
  // as a list's drawn markers.
  auto p = page_of("10 10 50 20 re f " + disc(100, 700, 2) + "f " + disc(100, 680, 2) + "f");
  ASSERT_EQ(p.rects.size(), 3u);
  EXPECT_NEAR(p.rects[1].x, 98, 1e-3);
  EXPECT_NEAR(p.rects[1].width, 4, 1e-3);
  EXPECT_NEAR(p.rects[2].y, 678, 1e-3);
  // A disc scaled by the CTM keeps its box in page space.
  auto scaled = page_of("q 2 0 0 2 0 0 cm " + disc(50, 350, 1.5f) + "f Q");
  ASSERT_EQ(scaled.rects.size(), 1u);
  EXPECT_NEAR(scaled.rects[0].height, 6, 1e-3);
  // Stroked discs, large or flat curved shapes, and a page of a chart's
  // many dots keep no box.
  const std::string none[] = {disc(100, 700, 2) + "S", disc(100, 700, 20) + "f",
                              "0 0 m 10 0 l 10 2 5 3 0 2 c h f"};
  for (const auto& c : none) EXPECT_TRUE(page_of(c).rects.empty()) << c;
  std::string dots;
  for (int i = 0; i < 300; ++i) dots += disc(static_cast<float>(10 + i % 30 * 15), static_cast<float>(100 + i / 30 * 15), 2) + "f ";
  EXPECT_TRUE(page_of(dots).rects.empty());
}

TEST(PagePassesTest, ActualTextAndMcid) {
  auto p = page_of("BT /F1 10 Tf 100 700 Td /Span << /ActualText (fi) >> BDC (X) Tj EMC (ne) Tj ET");
  EXPECT_EQ(texts(p), (std::vector<std::string>{"fine"}));
  auto utf16 = page_of("BT /F1 10 Tf /Span << /ActualText <FEFFD800> >> BDC (g) Tj EMC ET");
  EXPECT_EQ(texts(utf16), (std::vector<std::string>{"g"}));
  auto blank = page_of("BT /F1 10 Tf /Span << /ActualText ( ) >> BDC (hidden) Tj EMC ET");
  EXPECT_TRUE(blank.items.empty());
  // Chromium's ligature spans show no glyph: the glyphs drawn elsewhere
  // carry the text, and the span adds nothing at the text object's origin.
  auto empty = page_of("BT /Span << /ActualText (ffi) >> BDC EMC ET "
                       "BT /F1 10 Tf 100 700 Td /Span << /ActualText (fi) >> BDC EMC (office) Tj ET");
  EXPECT_EQ(texts(empty), (std::vector<std::string>{"office"}));
  auto nested = page_of("BT /F1 10 Tf 100 700 Td /Span << /ActualText (ffi) >> BDC "
                        "/Span << /ActualText (x) >> BDC EMC (o) Tj EMC ET");
  EXPECT_EQ(texts(nested), (std::vector<std::string>{"ffi"}));
  // An image is shown: its span's text stays beside the placeholder.
  auto image = raw_of("/Figure << /ActualText (E = mc2) >> BDC q 50 0 0 20 100 600 cm /Im1 Do Q EMC");
  ASSERT_EQ(image.items.size(), 2u);
  EXPECT_EQ(image.items[0].kind, common::TextItemKind::Image);
  EXPECT_EQ(image.items[1].text, "E = mc2");
  auto raw = raw_of("BT /F1 10 Tf /P << /MCID 3 >> BDC /X BMC (a) Tj EMC EMC (b) Tj /P /Name BDC (c) Tj EMC ET");
  ASSERT_EQ(raw.items.size(), 3u);
  EXPECT_EQ(raw.items[0].mcid, std::optional<std::int64_t>(3));
  EXPECT_FALSE(raw.items[1].mcid);
  EXPECT_FALSE(raw.items[2].mcid);
}

TEST(PagePassesTest, SidewaysPageIsTurned) {
  std::string content;
  for (int i = 0; i < 10; ++i)
    content += "BT /F1 10 Tf 0 1 -1 0 " + std::to_string(100 + 20 * i) + " 100 Tm (up" + std::to_string(i) + ") Tj ET ";
  for (int i = 0; i < 4; ++i) content += "BT /F1 10 Tf 100 " + std::to_string(500 + 20 * i) + " Td (flat) Tj ET ";
  auto p = page_of(content);
  EXPECT_EQ(p.rotation, common::PageRotation::Ccw);
  std::size_t horizontal = 0;
  for (const auto& it : p.items) horizontal += it.rotation == 0;
  EXPECT_EQ(horizontal, 10u);
  std::string fewer;
  for (int i = 0; i < 9; ++i) fewer += "BT /F1 10 Tf 0 1 -1 0 " + std::to_string(100 + 20 * i) + " 100 Tm (up) Tj ET ";
  for (int i = 0; i < 5; ++i) fewer += "BT /F1 10 Tf 100 " + std::to_string(500 + 20 * i) + " Td (flat) Tj ET ";
  EXPECT_EQ(page_of(fewer).rotation, common::PageRotation::Upright);
}

TEST(PagePassesTest, UnderlineAndStrikethrough) {
  auto p = page_of("BT /F1 10 Tf 100 700 Td (under) Tj ET 0.5 w 100 698 m 125 698 l S "
                   "BT /F1 10 Tf 100 600 Td (struck) Tj ET 100 603 m 130 603 l S");
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_TRUE(p.items[0].underline);
  EXPECT_FALSE(p.items[0].strikethrough);
  EXPECT_TRUE(p.items[1].strikethrough);
  EXPECT_FALSE(p.items[1].underline);
  auto thick = page_of("BT /F1 10 Tf 100 700 Td (under) Tj ET 2.5 w 100 698 m 125 698 l S");
  EXPECT_FALSE(thick.items[0].underline);
}

TEST(PagePassesTest, AHeadRuleAcrossTheTextBlockIsNoUnderline) {
  // A running head left and right over a rule the width of the text block,
  // and a head alone over such a rule: neither is underlined.
  auto both = page_of("BT /F1 10 Tf 100 750 Td (Laboratory report) Tj ET BT /F1 10 Tf 420 750 Td (Spring) Tj ET "
                      "0.4 w 100 747 m 500 747 l S");
  ASSERT_EQ(both.items.size(), 2u);
  EXPECT_FALSE(both.items[0].underline);
  EXPECT_FALSE(both.items[1].underline);
  auto alone = page_of("BT /F1 10 Tf 100 750 Td (Laboratory report) Tj ET 0.4 w 100 747 m 500 747 l S");
  EXPECT_FALSE(alone.items[0].underline);
  // A rule under a run and about its width still underlines it.
  auto run = page_of("BT /F1 10 Tf 100 750 Td (Laboratory report) Tj ET 0.4 w 99 747 m 182 747 l S");
  EXPECT_TRUE(run.items[0].underline);
}

TEST(PagePassesTest, RulesDrawnInPiecesAreJudgedWhole) {
  // A browser draws a table's rule one piece a cell: a caption over the rule
  // is not underlined by the piece under it, while an underline drawn in
  // pieces under just its text still is.
  struct Case {
    const char* content;
    bool underlined;
  };
  const Case cases[] = {
      {"BT /F1 10 Tf 200 700 Td (Prices Males Gamma) Tj ET 0.5 w 150 697 m 200 697 l S 200 697 m 260 697 l S "
       "260 697 m 320 697 l S 320 697 m 400 697 l S",
       false},
      {"BT /F1 10 Tf 200 700 Td (Prices Males Gamma) Tj ET 150 696.5 50 0.75 re f 200 696.5 60 0.75 re f "
       "260 696.5 60 0.75 re f 320 696.5 80 0.75 re f",
       false},
      {"BT /F1 10 Tf 100 700 Td (under) Tj ET 0.5 w 99 698 m 112 698 l S 112 698 m 126 698 l S", true},
  };
  for (const auto& c : cases) {
    auto p = page_of(c.content);
    ASSERT_EQ(p.items.size(), 1u) << c.content;
    EXPECT_EQ(p.items[0].underline, c.underlined) << c.content;
  }
}

TEST(PagePassesTest, ACaptionAsWideAsItsTableIsNotUnderlinedByTheTopRule) {
  // A booktabs table of three columns (top, header and bottom rules) under a
  // caption about as wide as the table; then three underlined lines of one
  // width at their pitch, over a line of prose: those stay underlined.
  std::string table = "BT /F1 10 Tf 190 700 Td (Deaths Delta Males thousands) Tj ET 0.5 w 188 697 m 335 697 l S "
                      "188 672 m 335 672 l S 188 620 m 335 620 l S";
  for (int row = 0; row < 4; ++row) {
    const int y = 686 - 15 * (row == 0 ? 0 : row + 1);
    for (int x : {190, 250, 300})
      table += " BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + (x == 190 ? "Ratio" : "12.5") +
               ") Tj ET";
  }
  auto p = page_of(table);
  for (const auto& it : p.items) EXPECT_FALSE(it.underline) << it.text;
  std::string prose;
  for (int line = 0; line < 3; ++line) {
    const int y = 500 - 14 * line;
    prose += " BT /F1 10 Tf 100 " + std::to_string(y) + " Td (underlined words here) Tj ET 0.5 w 100 " +
             std::to_string(y - 2) + " m 205 " + std::to_string(y - 2) + " l S";
  }
  prose += " BT /F1 10 Tf 100 458 Td (and the plain words after them) Tj ET";
  auto q = page_of(prose);
  ASSERT_EQ(q.items.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.items[i].underline) << i;
  EXPECT_FALSE(q.items[3].underline);
}

TEST(PagePassesTest, FootnoteDigitsFoldIntoTheirWord) {
  auto p = page_of("BT /F1 10 Tf 100 700 Td (word) Tj ET BT /F1 6 Tf 120 704 Td (1) Tj ET "
                   "BT /F1 10 Tf 100 650 Td (H) Tj ET BT /F1 6 Tf 105 648 Td (2) Tj ET "
                   "BT /F1 10 Tf 100 600 Td (10) Tj ET BT /F1 6 Tf 110 604 Td (5) Tj ET");
  EXPECT_EQ(texts(p), (std::vector<std::string>{"word\u00B9", "H\u2082", "10", "5"}));
  EXPECT_GT(p.items[3].rise, 0);
}

TEST(PagePassesTest, UnitPowersFoldIntoTheWordTheyFollow) {
  // "(m", a raised "2", ")": a browser sets the script five sixths of its
  // base's size (7.5 on 9), a word processor 58% (5.2); the script follows
  // "(m" and touches ")", a tenth of a point nearer. At the browser's size
  // only a clear shift after the base makes a script: a piece nudged by a
  // point, or one before its word, stays as it is.
  struct Case {
    float size, x, dy, right;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {7.5f, 131.5f, 3.75f, 135.25f, {"Area (m\u00B2", ")"}},
      {7.5f, 131.5f, -1.8f, 135.25f, {"Area (m\u2082", ")"}},
      {7.5f, 131.5f, 1.0f, 135.25f, {"Area (m", "2", ")"}},
      {7.5f, 96.25f, 3.75f, 135.25f, {"2", "Area (m", ")"}},
      {5.2f, 131.6f, 3.5f, 134.2f, {"Area (m\u00B2", ")"}},
  };
  for (const auto& c : cases) {
    auto item = [](std::string text, float x, float y, float size) {
      common::TextItem it;
      it.text = std::move(text);
      it.x = x, it.y = y, it.font_size = size, it.height = size;
      it.width = 0.5f * size * static_cast<float>(it.text.size());
      it.page = 1;
      it.measured_width = true;
      return it;
    };
    std::vector<common::TextItem> items = {item("Area (m", 100, 700, 9), item("2", c.x, 700 + c.dy, c.size),
                                           item(")", c.right, 700, 9)};
    std::vector<std::string> got;
    for (const auto& it : scripts::detect_scripts(std::move(items))) got.push_back(it.text);
    EXPECT_EQ(got, c.want) << c.size << " " << c.x << " " << c.dy;
  }
}

TEST(PagePassesTest, AccentDrawnApartIsComposed) {
  auto p = page_of("BT /F1 10 Tf 100 700 Td (e) Tj ET BT /F1 10 Tf 100 700 Td <B4> Tj ET");
  EXPECT_EQ(texts(p), (std::vector<std::string>{"\u00E9"}));
}

TEST(PagePassesTest, ManyItemsOnOneBaselineEndInBoundedTime) {
  // 20 000 one-letter shows on one line and 20 000 digit shows: the line
  // grouping, underline and script passes must not compare all pairs.
  const int kShows = std::getenv("SHOWS") ? std::atoi(std::getenv("SHOWS")) : 20000;
  std::string content = "BT /F1 1 Tf 0.5 w ";
  for (int i = 0; i < kShows; ++i) content += "(a) Tj (1) Tj ";
  content += "ET 0 -1 m 100000 -1 l S";
  auto p = page_of(content);
  EXPECT_FALSE(p.items.empty());
}

}  // namespace
}  // namespace folioscan::extractor
