// The document driver over small PDFs written in the test: form XObjects
// (nesting, budgets, the per-page cache), image placeholders, links and form
// fields, clipping to the page box and context-only pages; the decoding
// tallies behind the items, the word-gap ratios of the pages, and the font
// styles items carry.
#include "folioscan/extractor/document_extraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "../pdf/pdf_builder.h"
#include "folioscan/extractor/annotations.h"
#include "folioscan/extractor/font_styles.h"
#include "folioscan/extractor/page_box.h"
#include "folioscan/extractor/page_extraction.h"
#include "folioscan/fonts/font_scan.h"

namespace folioscan::extractor {
namespace {

// Builds small PDFs in memory, opens them and checks what the extractor gives for them. A test
// fills a Doc, build() turns it into a parsed document, and extract_document() scans its character
// maps and runs the driver with them; some tests call the page step or a helper directly to see
// what the driver's result leaves out. The font here has no /Widths, so the widths of its text
// come from the standard Helvetica metrics.
const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Pages from their content streams (objects 10 + i), sharing font object 4
// and the XObjects in `xobjects` (resource entries).
struct Doc {
  // Tests add their own objects here before build(). The numbers 1, 2 and 4, and those from 100 up
  // for pages and from 200 up for contents, belong to build(), so the tests take theirs from 5 to
  // 99.
  testing::PdfBuilder b;
  std::vector<std::string> pages;
  std::string xobjects;
  // Put into the dictionary of each page alike, so an annotation named here appears once on every
  // page.
  std::string page_extra;
  std::string catalog_extra;
  // Tests append to this entry instead of replacing it, since their content and the forms go on
  // using F1.
  std::string fonts = "/F1 4 0 R";

  // Page i is object 100 + i and its content 200 + i. With more than 100 pages the two ranges
  // would meet: page 100 would be object 200, the content of page 0.
  pdf::Document build() {
    b.set(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(100 + i) + " 0 R ";
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    b.set(4, kFont);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int n = static_cast<int>(100 + i);
      b.set_stream(200 + static_cast<int>(i), "", pages[i]);
      b.set(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fonts + " >> "
               "/XObject << " + xobjects + " >> >> /Contents " + std::to_string(200 + i) + " 0 R " + page_extra + " >>");
    }
    auto doc = pdf::Document::open_bytes(b.build());
    EXPECT_TRUE(doc.ok());
    return std::move(*doc);
  }
};

// A failed extraction is recorded here and gives an empty result, so a test that expects no items
// cannot pass because the driver failed.
DocumentExtraction extract_document(const pdf::Document& doc, DriverOptions options = {}) {
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  auto r = extract_page_text(doc, maps, options);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? std::move(*r) : DocumentExtraction{};
}

// The entries of a form's stream dictionary, with `extra` for a /Matrix. The form has its own F1,
// and both /Self and /Fm name object 20, so a form stored under that number can paint itself.
std::string form(const std::string& extra) {
  return "/Type /XObject /Subtype /Form /BBox [0 0 600 800] " + extra +
         " /Resources << /Font << /F1 4 0 R >> /XObject << /Self 20 0 R /Fm 20 0 R >> >>";
}

TEST(DocumentExtractionTest, FormTextIsPlacedByTheFormMatrix) {
  Doc d;
  d.b.set_flate_stream(20, form(" /Matrix [2 0 0 2 10 10]"), "BT /F1 10 Tf (inside) Tj ET");
  d.xobjects = "/Fm 20 0 R /Im1 21 0 R";
  // One gray pixel of 8 bits, so the data is a single byte. The size on the page comes from the
  // matrix alone.
  d.b.set_stream(21, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                 std::string(1, '\0'));
  // The form shows its text at its own origin, which the matrix [2 0 0 2 10 10] takes to (10, 10),
  // with size 10 doubled to 20. The image is a unit square, which cm turns into a box 200 by 100
  // at (50, 60). The image is painted second but comes first among the items.
  d.pages = {"q /Fm Do Q q 200 0 0 100 50 60 cm /Im1 Do Q"};
  auto r = extract_document(d.build());
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[1].text, "inside");
  EXPECT_FLOAT_EQ(r.items[1].x, 10);
  EXPECT_FLOAT_EQ(r.items[1].y, 10);
  EXPECT_FLOAT_EQ(r.items[1].font_size, 20);
  EXPECT_EQ(r.items[0].text, "[Image: Im1]");
  EXPECT_EQ(r.items[0].kind, common::TextItemKind::Image);
  EXPECT_FLOAT_EQ(r.items[0].x, 50);
  EXPECT_FLOAT_EQ(r.items[0].width, 200);
  EXPECT_FLOAT_EQ(r.items[0].height, 100);
}

TEST(DocumentExtractionTest, SelfPaintingFormStopsAtTheDepthLimit) {
  Doc d;
  // Each level shows its text one line lower, then paints itself.
  d.b.set_stream(20, form(""), "BT /F1 10 Tf 100 700 Td (level) Tj ET 1 0 0 1 0 -20 cm /Self Do");
  d.xobjects = "/Fm 20 0 R";
  d.pages = {"/Fm Do"};
  auto r = extract_document(d.build());
  // The call from the page and five nested ones show their text, at heights 700, 680, 660, 640,
  // 620 and 600. The next call gives nothing, or the recursion would not end.
  EXPECT_EQ(r.items.size(), 6u);
}

TEST(DocumentExtractionTest, ThousandsOfCallsOfOneLargeFormAreBounded) {
  // A 1 MiB form painted 20000 times: decompressed once per page (the cache),
  // and the invocation budget stops the expansion at 10000 calls.
  Doc d;
  std::string body = "BT /F1 10 Tf (x) Tj ET ";
  // Blanks make the form large to decompress and cost almost nothing in the file. Without the
  // cache 20000 calls would expand about 20 GB.
  body += std::string(std::size_t{1} << 20, ' ');
  d.b.set_flate_stream(20, form(""), body);
  d.xobjects = "/Fm 20 0 R";
  std::string calls;
  for (int i = 0; i < 20000; ++i) calls += "/Fm Do ";
  d.pages = {calls};
  auto r = extract_document(d.build());
  EXPECT_FALSE(r.items.empty());
  // An upper bound only: each call shows one letter, so the invocation budget allows at most 10000
  // items.
  EXPECT_LE(r.items.size(), 10000u);
}

TEST(DocumentExtractionTest, PagesExtractedAgainComeOutAsBefore) {
  // The page step on its own, each page extracted again in reverse order from
  // the form byte count it began with, gives the document record's items.
  Doc d;
  d.b.set_flate_stream(20, form(""), "BT /F1 10 Tf 100 700 Td (in the form) Tj ET");
  d.xobjects = "/Fm 20 0 R";
  d.page_extra = "/Annots [30 0 R]";
  d.b.set(30, "<< /Type /Annot /Subtype /Link /Rect [72 590 120 610] /A << /S /URI /URI (https://example.org) >> >>");
  d.pages = {"/Fm Do BT /F1 12 Tf 72 600 Td (first) Tj ET", "BT /F1 12 Tf 72 600 Td (second) Tj ET /Fm Do",
             "/Fm Do 1 0 0 1 0 -30 cm /Fm Do"};
  const pdf::Document doc = d.build();
  // The reference: the driver's own pass over the document, which the page by page runs below must
  // equal.
  const DocumentExtraction whole = extract_document(doc);
  const auto maps = fonts::tounicode::scan_document_char_maps(doc);
  const DriverOptions options;
  PageExtractor extractor(doc, maps, options);
  const auto pages = doc.pages();
  ASSERT_TRUE(pages.ok());
  std::vector<std::uint64_t> began;
  for (const auto& page : *pages) {
    // The form byte count runs on from page to page, so the value before each page is part of that
    // page's input. It is kept here to be put back when the page is extracted again.
    began.push_back(extractor.form_bytes());
    ASSERT_TRUE(extractor.extract(page).ok());
  }
  // The last page paints the form too, and its bytes are counted again although earlier pages had
  // already expanded it.
  EXPECT_GT(extractor.form_bytes(), began.back());
  std::vector<std::vector<common::TextItem>> by_page(pages->size());
  // The test comes before the decrement, so the body sees the last index down to 0 and the
  // unsigned counter never wraps inside it. Results go to by_page[i], which puts them back in page
  // order for the comparison.
  for (std::size_t i = pages->size(); i-- > 0;) {
    extractor.set_form_bytes(began[i]);
    auto r = extractor.extract((*pages)[i]);
    ASSERT_TRUE(r.ok());
    by_page[i] = std::move(r->content.items);
  }
  std::vector<std::tuple<std::string, float, float, std::uint32_t, common::TextItemKind>> again, expected;
  for (const auto& items : by_page)
    for (const auto& it : items) again.emplace_back(it.text, it.x, it.y, it.page, it.kind);
  for (const auto& it : whole.items) expected.emplace_back(it.text, it.x, it.y, it.page, it.kind);
  // The floats are compared exactly, since the same page from the same starting count must give
  // the same values to the last bit.
  EXPECT_EQ(again, expected);
  // Three items a page: form text, page text and link on the first two, and the form text twice
  // and the link on the third.
  EXPECT_EQ(again.size(), 9u);
}

TEST(DocumentExtractionTest, FormInheritsInvisibleModeAndWhiteFill) {
  Doc d;
  d.b.set_stream(20, form(""), "BT /F1 10 Tf (hidden) Tj ET");
  d.xobjects = "/Fm 20 0 R";
  // The mode and the fill colour are set on the page only, and the form sets neither. Its text
  // must stay hidden even though the form opens its own text object with BT.
  d.pages = {"3 Tr /Fm Do", "1 g /Fm Do"};
  auto r = extract_document(d.build());
  EXPECT_TRUE(r.items.empty());
}

TEST(DocumentExtractionTest, LinksKeepOnlyWebAndMailAddresses) {
  Doc d;
  d.pages = {"BT /F1 10 Tf 100 700 Td (text) Tj ET"};
  // The corners are given top first, from 700 down to 680, to show that the box is put in order: y
  // becomes 680 and the height 20.
  d.b.set(30, "<< /Type /Annot /Subtype /Link /Rect [100 700 200 680] /A << /S /URI /URI (https://example.org/a) >> >>");
  d.b.set(31, "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (javascript:alert(1)) >> >>");
  d.b.set(32, "<< /Subtype /Link /Rect [0 0 10 10] /A << /S /Launch /URI (http://example.org) >> >>");
  d.b.set(33, "<< /Rect [0 0 10 10] /A << /S /URI /URI (mailto:a@example.org) >> >>");
  d.b.set(34, "<< /Subtype /Text /Rect [0 0 10 10] /A << /S /URI /URI (http://example.org) >> >>");
  d.b.set(35, "<< /Subtype /Link /Rect [0 0 10] /A << /S /URI /URI (http://example.org) >> >>");
  // Of the six, only 30 and 33 survive. The others fall out by script scheme, by an action other
  // than /URI, by a subtype other than /Link, and by a /Rect of three numbers. 33 has no /Subtype
  // at all and still counts as a link.
  d.page_extra = "/Annots [30 0 R 31 0 R 32 0 R 33 0 R 34 0 R 35 0 R]";
  auto r = extract_document(d.build());
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[1].kind, common::TextItemKind::Link);
  EXPECT_EQ(r.items[1].uri, "https://example.org/a");
  EXPECT_FLOAT_EQ(r.items[1].y, 680);  // the driver normalises the box
  EXPECT_FLOAT_EQ(r.items[1].height, 20);
  EXPECT_EQ(r.items[2].text, "mailto:a@example.org");
  EXPECT_FALSE(is_allowed_link_uri("file:///etc/passwd"));
  // A web address needs the two slashes after its scheme, and the case of the scheme does not
  // matter.
  EXPECT_FALSE(is_allowed_link_uri("http:x"));
  EXPECT_TRUE(is_allowed_link_uri("HTTP://example.org"));
}

TEST(DocumentExtractionTest, FormFieldsAfterTheLastPage) {
  Doc d;
  d.pages = {"BT /F1 10 Tf 100 700 Td (one) Tj ET", "BT /F1 10 Tf 100 700 Td (two) Tj ET"};
  d.catalog_extra = "/AcroForm << /Fields [40 0 R 43 0 R 44 0 R 45 0 R 46 0 R] >>";
  // The parent has the type /Tx and the first part of the name. Its child 41 has only /T and /V,
  // so both type and full name "a.b" depend on what is handed down the tree.
  d.b.set(40, "<< /T (a) /FT /Tx /Kids [41 0 R 42 0 R] >>");
  // The corners are reversed: x runs from 300 to 100, which gives x 100 and width 200. /P names
  // object 100, the first page, yet the item comes after the text of both pages.
  d.b.set(41, "<< /T (b) /V (v) /Rect [300 50 100 20] /P 100 0 R /Parent 40 0 R >>");
  d.b.set(42, "<< /T (c) /Kids [40 0 R] >>");  // loops back to its ancestor
  d.b.set(43, "<< /T (box) /FT /Btn /V /1 >>");
  d.b.set(44, "<< /T (off) /FT /Btn /V /Off >>");
  d.b.set(45, "<< /T (list) /FT /Ch /V [(x) 3 (y)] >>");
  d.b.set(46, "<< /T (sig) /FT /Sig /V (s) >>");
  auto r = extract_document(d.build());
  // Two page texts and three fields. The box that is off and the signature give nothing, the
  // number in the list's value is skipped, and "a.b" appears once although 42 leads back to 40.
  ASSERT_EQ(r.items.size(), 5u);
  EXPECT_EQ(r.items[2].text, "a.b: v");
  EXPECT_EQ(r.items[2].kind, common::TextItemKind::FormField);
  EXPECT_FLOAT_EQ(r.items[2].x, 100);
  EXPECT_FLOAT_EQ(r.items[2].width, 200);
  EXPECT_EQ(r.items[3].text, "box: Yes");
  EXPECT_EQ(r.items[4].text, "list: x, y");
}

TEST(DocumentExtractionTest, ItemsFarOutsideThePageBoxAreClipped) {
  std::string inside = "BT /F1 10 Tf 100 700 Td (inside words) Tj ET ";
  std::string outside;
  // All ten lie at x 2000, far right of a page 612 wide, on rows 30 apart so that each stays an
  // item of its own.
  for (int i = 0; i < 10; ++i) outside += "BT /F1 10 Tf 2000 " + std::to_string(100 + 30 * i) + " Td (faraway) Tj ET ";
  Doc d;
  d.pages = {inside + outside};
  auto r = extract_document(d.build());
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].text, "inside words");
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "BT /F1 10 Tf 2000 " + std::to_string(100 + 30 * i) + " Td (faraway) Tj ET ";
  Doc e;
  e.pages = {inside + nine};
  // One item fewer outside and nothing is clipped: the nine stay with the one inside, 10 in all.
  // Clipping needs ten items outside the box.
  EXPECT_EQ(extract_document(e.build()).items.size(), 10u);
}

TEST(DocumentExtractionTest, ClippingTakesHeightsBeyondAnyRow) {
  // A hostile matrix puts items at heights no whole-number row holds.
  std::vector<common::TextItem> items(1);
  items[0].text = "inside words";
  items[0].x = 100;
  items[0].y = 700;
  items[0].width = 50;
  // Exactly ten heights, as fewer would not set off the clipping. 3e9 is beyond a 32-bit integer
  // and 9.3e18 just beyond a 64-bit one, whose limit is about 9.22e18; in C++ converting a float
  // that does not fit the integer type is undefined behaviour, so a row must not come from a plain
  // cast.
  for (const float y : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e19f, -1e19f,
                        9.3e18f, 3e9f, -3e9f, 1e30f, -1e30f, 5e20f}) {
    common::TextItem far;
    far.text = "faraway";
    far.x = 100;
    far.y = y;
    far.width = 50;
    items.push_back(far);
  }
  ASSERT_TRUE(clip_items_to_page_box(items, 0, 0, 612, 792));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "inside words");
}

// A composite font (object 5) whose map gives A, B and C for the codes 1 to
// 3 and nothing for other codes.
void add_composite_font(Doc& d) {
  d.fonts += " /F2 5 0 R";
  // Identity-H reads two bytes for a code, so four hex digits in the content strings are one
  // character: <00010002> is the codes 1 and 2.
  d.b.set(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Tally /Encoding /Identity-H /DescendantFonts [6 0 R] "
             "/ToUnicode 7 0 R >>");
  // /DW gives every code 500 units, as no /W overrides it: 5 wide at size 10.
  d.b.set(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Tally "
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>");
  // The code space covers all two-byte codes, so 0009 is a valid code that simply has no
  // character.
  d.b.set_stream(7, "",
                 "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                 "3 beginbfchar <0001> <0041> <0002> <0042> <0003> <0043> endbfchar\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end\n");
}

DriverOptions with_glyph_records() {
  DriverOptions o;
  o.extraction.collect_glyph_records = true;
  return o;
}

// The first page alone, as the interpreter returns it.
std::optional<ContentExtraction> first_page_with_glyph_records(const pdf::Document& doc) {
  auto maps = fonts::tounicode::scan_document_char_maps(doc);
  auto pages = doc.pages();
  if (!pages.ok() || pages->empty()) return std::nullopt;
  // The page step is called without the driver because it keeps one record for each tally with its
  // position, where the driver's result has only the totals by font name.
  auto page = extract_page(doc, pages->at(0), maps, with_glyph_records().extraction);
  if (!page.ok()) return std::nullopt;
  return std::move(*page);
}

TEST(DocumentExtractionTest, DecodingTalliesFollowTheirItems) {
  Doc d;
  add_composite_font(d);
  d.pages = {"BT /F2 10 Tf 100 700 Td <00010002> Tj ET "
             "BT /F2 10 Tf 100 600 Td <000100090003> Tj ET "
             "BT /F1 10 Tf 100 500 Td (simple) Tj ET "
             // Painted outside its clip: the item and its tally are left out.
             "q 0 0 50 50 re W n BT /F2 10 Tf 300 300 Td <0003> Tj ET Q",
             "BT /F2 10 Tf 100 700 Td <0002> Tj ET"};
  auto doc = d.build();
  auto r = extract_document(doc, with_glyph_records());
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_EQ(r.items[0].text, "AB");
  EXPECT_EQ(r.items[1].text, "A\uFFFDC");
  // Only the composite font is tallied; the string in F1 is shown as an item but adds no entry.
  ASSERT_EQ(r.glyph_record_totals.size(), 1u);
  // Five codes shown on the first page, one unmapped (the clipped one does
  // not count); one on the second.
  const std::array<std::uint32_t, 3> want{6, 0, 1};
  EXPECT_EQ(r.glyph_record_totals.at("Tally"), want);

  auto page = first_page_with_glyph_records(doc);
  ASSERT_TRUE(page);
  // One record for each of the two composite strings that became items, in the order they were
  // shown.
  ASSERT_EQ(page->glyph_records.size(), 2u);
  const GlyphRecord& first = page->glyph_records[0];
  EXPECT_EQ(first.name, "Tally");
  EXPECT_EQ(first.counts, (std::array<std::uint32_t, 3>{2, 0, 0}));
  EXPECT_TRUE(first.placed());
  EXPECT_FLOAT_EQ(first.x, 100);
  EXPECT_FLOAT_EQ(first.y, 700);
  // Two codes of 500 units at size 10 make 2 * 5 = 10.
  EXPECT_FLOAT_EQ(first.width, 10);
  EXPECT_EQ(page->glyph_records[1].counts, (std::array<std::uint32_t, 3>{3, 0, 1}));
  EXPECT_FLOAT_EQ(page->glyph_records[1].y, 600);

  // Without the option nothing is gathered.
  EXPECT_TRUE(extract_document(doc).glyph_record_totals.empty());
}

TEST(DocumentExtractionTest, TalliesOfStringsWithoutItemsGoToTheNextItem) {
  Doc d;
  add_composite_font(d);
  d.b.set_stream(20, form(""), "BT /F1 10 Tf 100 400 Td (inside) Tj ET");
  d.xobjects = "/Fm 20 0 R";
  // The unmapped string makes no item: its tally waits for the form's first
  // item. The last one is never taken and stays without a position.
  d.pages = {"BT /F2 10 Tf 100 700 Td <0009> Tj ET /Fm Do BT /F2 10 Tf 100 300 Td <00090009> Tj ET"};
  auto doc = d.build();
  auto page = first_page_with_glyph_records(doc);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->items.size(), 1u);
  ASSERT_EQ(page->glyph_records.size(), 2u);
  EXPECT_TRUE(page->glyph_records[0].placed());
  // The position is that of the form's item at 400, not the 700 where the unmapped string was
  // shown.
  EXPECT_FLOAT_EQ(page->glyph_records[0].y, 400);
  EXPECT_EQ(page->glyph_records[0].counts, (std::array<std::uint32_t, 3>{1, 0, 1}));
  EXPECT_FALSE(page->glyph_records[1].placed());
  EXPECT_EQ(page->glyph_records[1].counts, (std::array<std::uint32_t, 3>{2, 0, 2}));
}

TEST(DocumentExtractionTest, TallyTotalsSaturate) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  auto rec = [](std::string name, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    GlyphRecord g;
    g.name = std::move(name);
    g.counts = {a, b, c};
    return g;
  };
  GlyphRecordTotals totals;
  // F's first counter reaches the maximum exactly, (kMax - 1) + 1, and the 7 of the second call
  // must leave it there; wrapping would give 6. The second counter saturates in one step, from 10
  // with kMax added. Two records of one name in a single call are summed as well.
  add_glyph_record_totals(totals, {rec("F", kMax - 1, 5, 0), rec("E", 1, 2, 3), rec("F", 1, 5, 0)});
  add_glyph_record_totals(totals, {rec("F", 7, kMax, 1)});
  EXPECT_EQ(totals.at("F"), (std::array<std::uint32_t, 3>{kMax, kMax, 1}));
  EXPECT_EQ(totals.at("E"), (std::array<std::uint32_t, 3>{1, 2, 3}));
  // The totals are ordered by name, not by arrival: F was added first.
  EXPECT_EQ(totals.begin()->first, "E");
}

TEST(DocumentExtractionTest, WordGapRatiosOfPagesDrawnLetterByLetter) {
  std::string letters, words;
  for (int i = 0; i < 12; ++i) {
    // Helvetica's "x" is 5 wide at size 10, 5 short of the next letter; one
    // letter a line, so that the runs stay apart.
    letters += "BT /F1 10 Tf " + std::to_string(100 + 10 * i) + " " + std::to_string(700 - 20 * i) + " Td (x) Tj ET ";
    words += "BT /F1 10 Tf " + std::to_string(20 + 50 * i) + " 700 Td (w o r d s) Tj ET ";
  }
  Doc d;
  d.pages = {letters, "BT /F1 10 Tf 100 700 Td (plain words) Tj ET", words};
  auto r = extract_document(d.build());
  ASSERT_EQ(r.word_gap_ratios.size(), 2u);
  // The gap of 5 at size 10 is 0.5 of the size, and the ratio is 1.55 times that, 0.775. The map
  // is keyed by page number from 1, and the page of plain words has no entry.
  EXPECT_NEAR(r.word_gap_ratios.at(1), 1.55f * 0.5f, 1e-4);
  EXPECT_EQ(r.word_gap_ratios.count(2), 0u);
  // Letter-spaced words lose their spaces; the ratio comes from their gaps.
  const common::TextItem& last = r.items.back();
  EXPECT_EQ(last.text, "words");
  // The runs start 50 apart, so the gap between two of them is 50 less the width of one, here
  // divided by the size 10. The width is read from the item because the letters of the word differ
  // in width.
  EXPECT_NEAR(r.word_gap_ratios.at(3), 1.55f * (50 - last.width) / 10, 1e-4);
}

TEST(DocumentExtractionTest, FontStylesOfItems) {
  Doc d;
  d.fonts += " /B 5 0 R /Big 6 0 R /Unit 7 0 R";
  d.b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
  // Type3 glyph boxes 10 text units high make the size ten times larger; a
  // box one unit high needs no factor.
  const std::string type3 = "/Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << >> "
                            "/Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 /Widths [50] ";
  // The font matrix scales by 0.01, so a box 1000 high is 10 text units and size 2 becomes 2 * 10
  // = 20. In the next font 100 becomes 1 and the size stays 2.
  d.b.set(6, "<< " + type3 + "/FontBBox [0 0 100 1000] >>");
  d.b.set(7, "<< " + type3 + "/FontBBox [0 0 100 100] >>");
  d.pages = {"BT /B 10 Tf 100 700 Td (Bold) Tj ET BT /Big 2 Tf 100 600 Td (A) Tj ET "
             "BT /Unit 2 Tf 100 500 Td (A) Tj ET"};
  auto r = extract_document(d.build());
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_TRUE(r.items[0].bold);
  EXPECT_EQ(r.items[0].bold_evidence, fonts::kBoldFromName);
  EXPECT_FLOAT_EQ(r.items[1].font_size, 20);
  EXPECT_FLOAT_EQ(r.items[2].font_size, 2);
  EXPECT_FALSE(r.items[2].bold);
  EXPECT_EQ(r.items[2].bold_evidence, common::kNoBoldEvidence);
}

TEST(DocumentExtractionTest, TheWiderOfTwoUnnamedType3FacesIsTheBold) {
  // Two Type3 fonts without names set the codes of "a" to "j"; the second's
  // widths are the first's times the case's factors, code by code. A bold
  // face runs wider nearly throughout; a face wider at some codes and
  // narrower at others (an italic), or far wider (another family), is none.
  const std::vector<int> plain = {50, 56, 44, 56, 44, 31, 50, 56, 28, 31};
  const struct {
    const char* name;
    // One factor for each entry of `plain`, in the same order. The loop below runs over `plain`
    // and indexes this list, so a shorter one would be read past its end.
    std::vector<float> factors;
    bool bold;
  } cases[] = {
      {"a bold face", {1.12f, 1.15f, 1.15f, 1.14f, 1.18f, 1.15f, 1.12f, 1.14f, 1.14f, 1.13f}, true},
      {"the same face again", std::vector<float>(10, 1.0f), false},
      {"wider here, narrower there", {1.15f, 0.9f, 1.15f, 1.15f, 0.9f, 1.15f, 1.15f, 0.95f, 1.15f, 0.9f}, false},
      {"another family", std::vector<float>(10, 1.6f), false},
  };
  for (const auto& c : cases) {
    Doc d;
    d.fonts += " /T1 5 0 R /T2 6 0 R";
    std::string plain_widths, wide_widths;
    for (std::size_t k = 0; k < plain.size(); ++k) {
      plain_widths += std::to_string(plain[k]) + " ";
      // Rounded to whole units, so the real ratio differs slightly from the factor: 56 * 1.15 =
      // 64.4 is written as 64.
      wide_widths += std::to_string(static_cast<int>(std::lround(plain[k] * c.factors[k]))) + " ";
    }
    const std::string type3 = "/Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100] "
                              "/CharProcs << >> /Encoding << /Differences [97 /a /b /c /d /e /f /g /h /i /j] >> "
                              "/FirstChar 97 /LastChar 106 /Widths [";
    d.b.set(5, "<< " + type3 + plain_widths + "] >>");
    d.b.set(6, "<< " + type3 + wide_widths + "] >>");
    // The two words share no letter, so the faces can only be compared through their /Widths, not
    // through the codes shown. T2, the font with the factors, is on the upper line and gives
    // items[0].
    d.pages = {"BT /T2 10 Tf 100 700 Td (bad) Tj ET BT /T1 10 Tf 100 600 Td (fig) Tj ET"};
    auto r = extract_document(d.build());
    ASSERT_EQ(r.items.size(), 2u) << c.name;
    EXPECT_EQ(r.items[0].bold, c.bold) << c.name;
    EXPECT_EQ(r.items[0].bold_evidence, c.bold ? kBoldFromWidths : common::kNoBoldEvidence) << c.name;
    // T1 has the plain widths in every case and must not become bold, whatever the other font
    // looks like.
    EXPECT_FALSE(r.items[1].bold) << c.name;
  }
}

TEST(DocumentExtractionTest, PageBoxes) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 /MediaBox [0 0 595 842] >>");
  // An empty box counts as none, so the page takes the one of its parent, 595 wide.
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>");
  // The media box has its corners reversed, and the crop box inside it is the one that decides: x
  // from 100 to 200.
  b.set(5, "<< /Type /Page /Parent 2 0 R /MediaBox [612 792 0 0] /CropBox [100 100 200 200] >>");
  b.set(6, "<< /Type /Page /Parent 7 0 R >>");
  // This node is its own parent, a loop that must not hang the reader. Only two pages are required
  // below, so the list may come out without the page that hangs from it.
  b.set(7, "<< /Type /Pages /Parent 7 0 R /CropBox [-10 -10 1000 1000] >>");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  auto pages = doc->pages();
  ASSERT_TRUE(pages.ok());
  ASSERT_GE(pages->size(), 2u);
  auto a = page_box(pages->at(0).dict);
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->x1, 595);
  auto c = page_box(pages->at(1).dict);
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(c->x0, 100);
  EXPECT_FLOAT_EQ(c->x1, 200);
  // The negative width means the box spans x 5 to 10 and y 20 to 24. The turn takes (x, y) to (y,
  // -x), so x now spans 20 to 24 and y -10 to -5, and both sizes come out positive.
  float x = 10, y = 20, w = -5, h = 4;
  turn_box_quarter(common::PageRotation::Ccw, x, y, w, h);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, -10);
  EXPECT_FLOAT_EQ(w, 4);
  EXPECT_FLOAT_EQ(h, 5);
}

}  // namespace
}  // namespace folioscan::extractor
