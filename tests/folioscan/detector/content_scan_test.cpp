// The page content scan and its summary on small PDFs written in the test:
// invisible text layers over painted pages, what makes a page not one, the
// coverage grid, form expansion, clipping, limits and the per-stream totals.
#include "folioscan/detector/page_content_summary.h"
#include "folioscan/detector/scan_coverage.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector::content_scan {
namespace {

// Object 3 is the 612 x 792 page with font /F1, image /Im0 (object 5) and
// form /Fm0 (object 6, drawing the image over its unit square, when set);
// its content streams are objects 10 on.
struct PagePdf {
  std::vector<std::string> contents;
  std::string form_content;
  // The box of the unit square, which is where an image is painted; tests that draw something
  // larger in the form replace it.
  std::string form_entries = "/BBox [0 0 1 1]";
  std::string page_extra;
  std::size_t big_stream_bytes = 0;  // an extra content stream of that many spaces
  std::string content_entries;       // dictionary entries of every content stream

  // Writes the whole PDF anew on each call and opens it from memory, so one PagePdf can be opened
  // several times.
  pdf::Document open() const {
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string refs;
    // The large stream, when asked for, takes the number after the last of contents and is listed
    // last in /Contents, so the scan meets it after all the others.
    for (std::size_t i = 0; i < contents.size() + (big_stream_bytes ? 1 : 0); ++i)
      refs += std::to_string(10 + i) + " 0 R ";
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra +
                 " /Resources << /Font << /F1 4 0 R >> /XObject << /Im0 5 0 R /Fm0 6 0 R >> >> /Contents [" + refs +
                 "] >>");
    b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // A single grey pixel. Its size does not matter: an image fills the unit square, and the
    // matrix in force decides how much of the page that covers.
    b.set_stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                 "\xFF");
    b.set_stream(6, "/Type /XObject /Subtype /Form " + form_entries, form_content);
    for (std::size_t i = 0; i < contents.size(); ++i)
      b.set_stream(static_cast<int>(10 + i), content_entries, contents[i]);
    // Stored compressed, so the file stays small while the decoded stream has the full size.
    if (big_stream_bytes)
      b.set_flate_stream(static_cast<int>(10 + contents.size()), "", std::string(big_stream_bytes, ' '));
    auto doc = pdf::Document::open_bytes(b.build());
    EXPECT_TRUE(doc.ok());
    return std::move(doc).value();
  }
};

// The sets the scan fills from the page's own streams.
struct Tables {
  ShownBytes shown_bytes;
  FontNames font_names;
};

// Summarises page object 3. A caller that wants to look at the collected bytes and font names
// passes its own tables; otherwise they go into local ones and are dropped.
detector::PageContentSummary summary_of(const PagePdf& p, Tables* tables = nullptr) {
  Tables own;
  Tables& t = tables ? *tables : own;
  auto doc = p.open();
  return detector::page_content_summary(doc, {3, 0}, t.shown_bytes, t.font_names);
}

// Gives the raw state of the scan, for tests that check flags and counters before the summary
// draws its conclusions.
ContentScanState scan_of(const PagePdf& p) {
  Tables t;
  auto doc = p.open();
  return scan_page_content(doc, {3, 0}, t.shown_bytes, t.font_names).state;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The matrix stretches the unit square to 612 x 792, the whole page, and q and Q keep it from what
// follows.
const std::string kFullPageImage = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
// Two shows in render mode 3: the Tj, and the TJ whose array counts once although it holds two
// strings.
const std::string kInvisibleText = "BT /F1 12 Tf 3 Tr 72 700 Td (Hello) Tj 0 -14 Td [(Wor) -20 (ld)] TJ ET\n";

// A layer needs covered to be true, at least one text show, and every show invisible. The quarter
// page fails the first, the page without text or with empty strings the second, one visible string
// the third. Mode 7 text is invisible when the image came before it, but when the image is painted
// through its clip the letters appear.
TEST(PageScanSummary, InvisibleTextLayers) {
  struct Case {
    const char* name;
    std::string content;
    bool covered, layer;
  };
  const std::vector<Case> cases{
      {"invisible text over a full-page image", kFullPageImage + kInvisibleText, true, true},
      {"render mode 7 counts as invisible", kFullPageImage + "BT /F1 12 Tf 7 Tr 72 700 Td (Hi) Tj ET", true, true},
      {"clip text revealed by the image painted through it", "BT /F1 12 Tf 7 Tr 72 700 Td (Hi) Tj ET " + kFullPageImage,
       true, false},
      {"text drawn before the image", kInvisibleText + kFullPageImage, true, true},
      {"one visible string", kFullPageImage + kInvisibleText + "BT /F1 12 Tf 0 Tr 72 600 Td (Seen) Tj ET", true,
       false},
      {"invisible text over a quarter-page image", "q 306 0 0 396 0 0 cm /Im0 Do Q " + kInvisibleText, false, false},
      {"no text, fully painted", kFullPageImage, true, false},
      {"invisible text, nothing painted", kInvisibleText, false, false},
      {"empty strings show nothing", kFullPageImage + "BT /F1 12 Tf 3 Tr () Tj <> Tj ET", true, false},
      {"the image through a form", "q 612 0 0 792 0 0 cm /Fm0 Do Q " + kInvisibleText, true, true},
      {"an image clipped to a quarter", "0 0 306 396 re W n " + kFullPageImage + kInvisibleText, false, false},
  };
  for (const Case& c : cases) {
    PagePdf p;
    p.contents = {c.content};
    // Given to every case, but only the one that draws /Fm0 uses it.
    p.form_content = "q 1 0 0 1 0 0 cm /Im0 Do Q";
    const auto s = summary_of(p);
    EXPECT_EQ(s.covered, c.covered) << c.name;
    EXPECT_EQ(s.invisible_text_layer, c.layer) << c.name;
    // No limit was met, so the verdicts above come from the content alone.
    EXPECT_FALSE(s.budget_exhausted) << c.name;
    EXPECT_FALSE(s.truncated) << c.name;
  }
}

TEST(PageScanSummary, StreamsOfAPage) {
  struct Case {
    const char* name;
    std::vector<std::string> contents;
    std::string entries;
    std::uint32_t shows, invisible;
    bool layer;
  };
  // The streams of a page run as one. In the first row ET turns the mode 7 text into a clip and
  // the image is painted through it, so the text shows and invisible is 0. In the second row Q
  // drops that clip before the image is drawn, so the text stays invisible and the layer stands.
  const std::vector<Case> cases{
      // The text object and its clip text run on into the next stream.
      {"ET in the next stream", {"BT /F1 12 Tf 72 700 Td 7 Tr (Hi) Tj", "ET " + kFullPageImage}, "", 1, 0, false},
      {"q in one stream, Q in the next", {"q BT 7 Tr (Hi) Tj ET", "Q " + kFullPageImage}, "", 1, 1, true},
      // A stream that does not decode is scanned as its raw bytes.
      {"a stream that fails to decode", {kFullPageImage + kInvisibleText}, "/Filter /FlateDecode", 2, 2, true},
  };
  for (const Case& c : cases) {
    PagePdf p;
    p.contents = c.contents;
    p.content_entries = c.entries;
    const auto s = summary_of(p);
    EXPECT_EQ(s.text_shows, c.shows) << c.name;
    EXPECT_EQ(s.invisible_shows, c.invisible) << c.name;
    EXPECT_EQ(s.invisible_text_layer, c.layer) << c.name;
  }
}

TEST(PageScanSummary, BudgetExhaustedScanIsNoLayer) {
  // Everything the scan saw matches, but the second stream is larger than
  // one fetch may decode.
  PagePdf p;
  p.contents = {kFullPageImage + kInvisibleText};
  // One byte over the limit, the smallest size that is refused.
  p.big_stream_bytes = kMaxFetchBytes + 1;
  const auto s = summary_of(p);
  EXPECT_TRUE(s.budget_exhausted);
  EXPECT_TRUE(s.covered);
  EXPECT_EQ(s.text_shows, 2u);
  EXPECT_EQ(s.invisible_shows, 2u);
  // The unread stream could hold visible text, so an incomplete scan never claims a layer even
  // though all it counted fits.
  EXPECT_FALSE(s.invisible_text_layer);
}

TEST(PageScanSummary, CountsAndTotals) {
  PagePdf p;
  p.contents = {"10 20 m 30 40 l h S 0 0 5 5 re f 1 1 m 2 2 3 3 4 4 v n\n"
                "BT /F1 12 Tf 3 Tr (Hi) Tj /F2 9 Tf 0 Tr (a) ' ET\n",
                "BI /W 1 /H 1 /CS /G /BPC 8 ID \xFF EI\nBT /F1 10 Tf [(x) 5 (yz)] TJ () Tj ET"};
  Tables tables;
  const auto s = summary_of(p, &tables);
  // The shows are (Hi), (a) with the quote operator, and the TJ array; the empty string at the end
  // adds none.
  EXPECT_EQ(s.text_shows, 3u);
  // Only (Hi) is in mode 3. The 0 Tr after it still holds in the second stream, so the array there
  // is visible.
  EXPECT_EQ(s.invisible_shows, 1u);
  EXPECT_EQ(s.counts.text_ops, 3u);
  EXPECT_EQ(s.counts.path_ops, 7u);  // m l h S re f m; not v, n
  // Selections are counted each time, F1, F2 and F1 again, while the set of names below holds two.
  EXPECT_EQ(s.counts.font_selections, 3u);
  EXPECT_EQ(s.counts.inline_images, 1u);
  // The inline image is drawn as the unit square of the identity CTM.
  EXPECT_TRUE(s.image_visible);
  // One point square covers next to nothing of the page.
  EXPECT_FALSE(s.covered);
  EXPECT_EQ(s.bytes_used, p.contents[0].size() + p.contents[1].size());
  // The bytes of invisible strings are collected too, H and i among them.
  EXPECT_EQ(tables.shown_bytes, (ShownBytes{'H', 'i', 'a', 'x', 'y', 'z'}));
  EXPECT_EQ(tables.font_names, (std::set<std::string>{"F1", "F2"}));
}

// The form is drawn twice. Its text and image decide whether the page has a layer, so text_shows
// is 2, but the operator counts and the font names describe the page's own streams only and stay
// at zero and empty.
TEST(PageScanSummary, FormsCountForThePageButNotForItsStreams) {
  PagePdf p;
  p.contents = {"/Fm0 Do /Fm0 Do"};
  p.form_entries = "/BBox [0 0 612 792] /Resources << /Font << /F9 4 0 R >> >>";
  p.form_content = "q 612 0 0 792 0 0 cm /Im0 Do Q BT /F9 10 Tf 3 Tr (f) Tj ET 0 0 m 1 1 l S";
  Tables tables;
  const auto s = summary_of(p, &tables);
  EXPECT_EQ(s.text_shows, 2u);
  EXPECT_TRUE(s.invisible_text_layer);
  EXPECT_EQ(s.counts.text_ops, 0u);
  EXPECT_EQ(s.counts.path_ops, 0u);
  EXPECT_TRUE(tables.font_names.empty());
  // Each drawing of the form is charged to the budget.
  EXPECT_EQ(s.bytes_used, p.contents[0].size() + 2 * p.form_content.size());
}

TEST(ContentScan, GraphicsStateAndClip) {
  struct Case {
    const char* name;
    std::string content;
    bool painted;
  };
  // In the first row Q brings back the shift by -1000, so the image lands left of the page; had
  // the inner cm survived, it would be seen. With W f the clip takes effect after the fill and the
  // larger image still shows within it. The form moved to 500, 500 has its box wholly outside the
  // 10 by 10 clip.
  const std::vector<Case> cases{
      {"q and Q restore the matrix", "1 0 0 1 -1000 0 cm q 1 0 0 1 1000 0 cm Q 10 0 0 10 0 0 cm /Im0 Do", false},
      {"a Q without a q does nothing", "Q Q 10 0 0 10 0 0 cm /Im0 Do", true},
      {"a clip outside the image", "0 500 10 10 re W n 10 0 0 10 0 0 cm /Im0 Do", false},
      {"a clip path ended by painting", "0 0 10 10 re W f 100 0 0 100 0 0 cm /Im0 Do", true},
      {"a form whose box lies outside the clip", "0 0 10 10 re W n q 1 0 0 1 500 500 cm /Fm0 Do Q", false},
      {"an unknown XObject", "/Nothing Do", false},
  };
  for (const Case& c : cases) {
    PagePdf p;
    p.contents = {c.content};
    // The form's image fills its box exactly, so the box and the image are clipped alike.
    p.form_entries = "/BBox [0 0 10 10]";
    p.form_content = "10 0 0 10 0 0 cm /Im0 Do";
    const auto st = scan_of(p);
    EXPECT_EQ(st.image_visible, c.painted) << c.name;
    EXPECT_FALSE(st.truncated) << c.name;
  }
}

TEST(ContentScan, LimitsMakeTheScanIncomplete) {
  struct Case {
    const char* name;
    std::string content;
    std::string form_content;
  };
  // One row runs out of saved states, the other out of form expansions. The image and the text
  // come after the excess, so the scan has to carry on past the limit to see them.
  const std::vector<Case> cases{
      {"300 nested saves", repeat("q ", 300), ""},
      {"more than 999 forms", repeat("/Fm0 Do ", 1001), "0 0 m"},
  };
  for (const Case& c : cases) {
    PagePdf p;
    p.contents = {c.content + kFullPageImage + kInvisibleText};
    p.form_content = c.form_content;
    const auto st = scan_of(p);
    EXPECT_TRUE(st.truncated) << c.name;
    EXPECT_FALSE(st.budget_exhausted) << c.name;
    // The page still counts as covered, which leaves the truncated flag as what denies the layer
    // below.
    EXPECT_TRUE(coverage_verdict(st)) << c.name;
    Tables tables;
    auto doc = p.open();
    // The same page through the summary, which has to take the incomplete scan into account.
    const auto s = detector::page_content_summary(doc, {3, 0}, tables.shown_bytes, tables.font_names);
    EXPECT_FALSE(s.invisible_text_layer) << c.name;
  }
}

TEST(ContentScan, AFormThatDrawsItselfEndsAtOnce) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Fm0 4 0 R >> >> /Contents 5 0 R >>");
  // The form calls itself first and shows its text after, so the text is counted only if the scan
  // skips the inner call and goes on.
  b.set_stream(4, "/Subtype /Form /BBox [0 0 10 10]", "/Fm0 Do BT 3 Tr (x) Tj ET");
  b.set_stream(5, "", "/Fm0 Do");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  Tables tables;
  const auto st = scan_page_content(*doc, {3, 0}, tables.shown_bytes, tables.font_names).state;
  // The inner call is neither expanded nor taken as a limit, so the scan remains complete.
  EXPECT_EQ(st.expansions, 1u);
  EXPECT_EQ(st.text_shows, 1u);
  EXPECT_FALSE(st.truncated);
  // No MediaBox: the default box.
  EXPECT_EQ(st.page_box.x1, 612);
  EXPECT_EQ(st.page_box.y1, 792);
}

TEST(ContentScan, DeeplyNestedFormsStopAtTheStateStack) {
  // Forms each drawing the next: expansion stops where the saved states run
  // out, and the scan says it is incomplete. 100,000 of them must not exhaust
  // the call stack either.
  for (const int forms : {300, 100000}) {
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F 10 0 R >> >> /Contents 4 0 R >>");
    b.set_stream(4, "", "/F Do");
    // Form i draws object 11 + i, the next form. The last one names an object that was never
    // written, but the scan stops long before it.
    for (int i = 0; i < forms; ++i)
      b.set_stream(10 + i, "/Subtype /Form /Resources << /XObject << /F " + std::to_string(11 + i) + " 0 R >> >>",
                   "BT 3 Tr (x) Tj ET /F Do");
    auto doc = pdf::Document::open_bytes(b.build());
    ASSERT_TRUE(doc.ok());
    Tables tables;
    const auto st = scan_page_content(*doc, {3, 0}, tables.shown_bytes, tables.font_names).state;
    EXPECT_TRUE(st.truncated) << forms;
    // Each open form holds one saved state, so the expansions come to exactly the limit whatever
    // the length of the chain.
    EXPECT_EQ(st.expansions, kMaxSavedStates) << forms;
    // The text stands before the call to the next form, so each form that was entered shows it
    // once.
    EXPECT_EQ(st.text_shows, kMaxSavedStates) << forms;
    // Every state saved on entering a form was taken off again on the way out, the stop at the
    // limit included.
    EXPECT_TRUE(st.saved_states.empty()) << forms;
  }
}

// Object 4000 does not exist; the scan returns a state in which nothing was read instead of
// failing.
TEST(ContentScan, NotAPage) {
  PagePdf p;
  auto doc = p.open();
  Tables tables;
  const auto st = scan_page_content(doc, {4000, 0}, tables.shown_bytes, tables.font_names).state;
  EXPECT_EQ(st.text_shows, 0u);
  EXPECT_EQ(st.bytes_used, 0u);
  EXPECT_FALSE(coverage_verdict(st));
}

// Each row is a 64-bit word with one bit per cell, so a fully painted page has 64 x 64 = 4,096
// marked cells.
int marked_cells(const ContentScanState& st) {
  int n = 0;
  for (auto row : st.coverage) n += std::popcount(row);
  return n;
}

TEST(CoverageMask, MarkedCellsAndArea) {
  const auto doc = PagePdf{}.open();
  const Rectangle page{0, 0, 612, 792};
  struct Case {
    const char* name;
    std::vector<Rectangle> images;
    int cells;
    bool covered;
  };
  // Cells are marked by their centres. A cell is 612 / 64, about 9.56 points wide, with its first
  // centre near 4.78, so a strip 4 points wide marks none. A quarter page is 32 x 32 = 1,024
  // cells, and painting it twice adds area but no new cells.
  const std::vector<Case> cases{
      {"full page", {{0, 0, 612, 792}}, 4096, true},
      {"a quarter", {{0, 0, 306, 396}}, 1024, false},
      {"one quarter twice", {{0, 0, 306, 396}, {0, 0, 306, 396}}, 1024, false},
      {"two halves", {{0, 0, 306, 792}, {306, 0, 612, 792}}, 4096, true},
      {"beyond the page", {{-100, -100, 10000, 10000}}, 4096, true},
      {"a sliver between cell centres", {{0, 0, 4, 792}}, 0, false},
  };
  for (const Case& c : cases) {
    ContentScanState st(doc, page, true);
    for (const Rectangle& r : c.images) {
      mark_coverage(st, r);
      // mark_coverage is given only the grid to update here, so the test adds the area itself, cut
      // to the page as an image on it would be.
      st.image_area += (std::min(r.x1, page.x1) - std::max(r.x0, page.x0)) *
                       (std::min(r.y1, page.y1) - std::max(r.y0, page.y0));
    }
    EXPECT_EQ(marked_cells(st), c.cells) << c.name;
    EXPECT_EQ(coverage_verdict(st), c.covered) << c.name;
  }
  // A page box without area is never covered.
  for (const Rectangle& box : {Rectangle{0, 0, 0, 792}, Rectangle{612, 792, 0, 0}}) {
    ContentScanState st(doc, box, true);
    // All cells marked and a huge painted area: only the box itself can still make the verdict
    // false. One box has no width, the other has its corners reversed.
    st.coverage.fill(~std::uint64_t{0});
    st.image_area = 1e9;
    EXPECT_FALSE(coverage_verdict(st));
  }
}

}  // namespace
}  // namespace folioscan::detector::content_scan
