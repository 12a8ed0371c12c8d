// The byte scan on content strings: what counts, what is invisible, when clip
// text is revealed, where images are painted, the graphics state stack, and
// the backward numeric operand reader.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "folioscan/detector/content_scan.h"
#include "folioscan/detector/read_numbers.h"
#include "folioscan/detector/scan_coverage.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector::content_scan {
namespace {

// Resources (object 4) with image /Im0, and a tiling pattern /P0 whose cell
// draws the image.
pdf::Document resources_document() {
  // Object 4 must stay the resource dictionary, because scan() fetches it by that number instead
  // of going through the page. Renumbered, /Im0 and /P0 would no longer resolve and the image
  // tests would fail.
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /Resources 4 0 R >>");
  b.set(4, "<< /XObject << /Im0 5 0 R >> /Pattern << /P0 6 0 R >> >>");
  b.set_stream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
               "\xFF");
  // The cell carries its own /Resources, so /Im0 inside it resolves without the page's dictionary.
  // Its cm scales the unit-square image to 10 by 10, which fills the /BBox.
  b.set_stream(6, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << /XObject << /Im0 5 0 R >> >>",
               "10 0 0 10 0 0 cm /Im0 Do");
  auto doc = pdf::Document::open_bytes(b.build());
  // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
  // void.
  EXPECT_TRUE(doc.ok());
  return std::move(doc).value();
}

// Holds what one scan leaves behind. scan() initialises it by position, so the state has to stay
// the first member.
struct Scanned {
  ContentScanState state;
  OperatorCounts counts;
  ShownBytes shown;
  FontNames fonts;
};

// Runs one content string through a fresh state, so the rows of a table cannot influence each
// other. The counts are the return value of the scan; the shown bytes and font names are filled in
// through its arguments.
Scanned scan(const pdf::Document& doc, const std::string& content, bool expand = true) {
  ResourceList resources;
  if (auto r = doc.object({4, 0}); r.ok()) resources.push_back(*r);
  // The starting clip is the whole 612 by 792 page, which is why rows that set no clip expect
  // exactly this rectangle back.
  Scanned out{ContentScanState(doc, Rectangle{0, 0, 612, 792}, expand), {}, {}, {}};
  out.counts = scan_content_stream(content, out.state, resources, out.shown, out.fonts);
  return out;
}

// Each set bit in a coverage row is one covered cell. An image over the full page sets 4096 of
// them, so one over a quarter of it sets 1024.
int covered_cells(const ContentScanState& st) {
  int n = 0;
  for (auto row : st.coverage) n += std::popcount(row);
  return n;
}

TEST(ContentScanOperators, CountsAndShows) {
  const auto doc = resources_document();
  struct Case {
    const char* name;
    std::string content;
    OperatorCounts counts;
    std::uint32_t shows, invisible;
  };
  // The counts are given in the order text, inline images, paths, fonts. A TJ array counts as one
  // show however many strings it holds, so Tj, TJ, ' and " give 4. The operands 2.5 and 9 are no
  // render modes and leave mode 3 in force, so both shows of that row stay invisible. The counted
  // path row has m l c h S, then re f f* F B s, which makes 11.
  const std::vector<Case> cases{
      {"a show without a position", "BT /F1 12 Tf (Hello) Tj ET", {1, 0, 0, 1}, 1, 0},
      {"empty strings show nothing", "BT () Tj <> Tj [] TJ [()] TJ ET", {0, 0, 0, 0}, 0, 0},
      {"every show operator", "BT (a) Tj [(b) 5 <63>] TJ (d) ' 1 2 (e) \" ET", {4, 0, 0, 0}, 4, 0},
      {"a show with no string before it", "BT 12 Tj /F1 Tj ET", {0, 0, 0, 0}, 0, 0},
      {"operators inside strings", "BT (1 0 0 1 5 5 cm 0 0 m S BI q) Tj <54 6a> Tj ET", {2, 0, 0, 0}, 2, 0},
      {"operators inside a comment", "% (x) Tj 0 0 m S /F1 1 Tf\n0 0 m", {0, 0, 1, 0}, 0, 0},
      {"render mode 3", "BT 3 Tr (a) Tj 0 Tr (b) Tj ET", {2, 0, 0, 0}, 2, 1},
      {"render modes that are no mode", "BT 3 Tr 2.5 Tr (a) Tj 9 Tr (b) Tj ET", {2, 0, 0, 0}, 2, 2},
      {"render mode 7 stays invisible without painting", "BT 7 Tr (a) Tj ET", {1, 0, 0, 0}, 1, 1},
      {"counted path operators", "10 20 m 30 40 l 1 2 3 4 5 6 c h S 0 0 5 5 re f f* F B s", {0, 0, 11, 0}, 0, 0},
      {"uncounted path operators", "1 2 3 4 v 1 2 3 4 y b b* B* n W W* n", {0, 0, 0, 0}, 0, 0},
      {"path operators need a space before", "0 0 m(x)S [1]f 0 0 5 5 re]f 1 1 l", {0, 0, 2, 0}, 0, 0},
      {"Tf needs a name", "BT 12 Tf (F2) 3 Tf /F3 10 Tf ET", {0, 0, 0, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto s = scan(doc, c.content);
    EXPECT_EQ(s.counts.text_ops, c.counts.text_ops) << c.name;
    EXPECT_EQ(s.counts.inline_images, c.counts.inline_images) << c.name;
    EXPECT_EQ(s.counts.path_ops, c.counts.path_ops) << c.name;
    EXPECT_EQ(s.counts.font_selections, c.counts.font_selections) << c.name;
    // Shows are tallied twice, in the returned counts and in the state, and the two agree in each
    // row of this table.
    EXPECT_EQ(s.state.text_shows, c.shows) << c.name;
    EXPECT_EQ(s.state.invisible_shows, c.invisible) << c.name;
  }
}

TEST(ContentScanOperators, ShownBytesAndFontNames) {
  const auto doc = resources_document();
  // The C++ literal "\\)" is the escaped parenthesis \) in the content, so the string ends only at
  // the last one. /Q is a font name here and must not be taken for the restore operator.
  const auto s = scan(doc, "BT /F#31 9 Tf [(Hel) -20 <6C 6f>] TJ /Bold 10 Tf (a\\)b) Tj /Q -12.5 Tf ET");
  // Hex strings are decoded (6C 6f gives l and o), but an escape in a literal string is not: its
  // backslash is recorded as a byte of its own. The l is listed once though it is shown three
  // times.
  EXPECT_EQ(s.shown, (ShownBytes{'H', 'e', 'l', 'o', 'a', '\\', ')', 'b'}));
  // The #31 in a name is decoded to the character 1, so /F#31 is recorded as F1.
  EXPECT_EQ(s.fonts, (FontNames{"F1", "Bold", "Q"}));
  EXPECT_EQ(s.state.font_size, -12.5);
}

TEST(ContentScanOperators, TextMatrices) {
  const auto doc = resources_document();
  struct Case {
    const char* name;
    std::string content;
    bool set;
    double e, f;
  };
  // A show moves the matrix by bytes times font size times a half: 5 * 10 * 0.5 = 25 takes 100 to
  // 125. The next Td starts from the line start again, so x returns to 100. For T*, the second TD
  // sets a leading of 20 and moves to 680, and T* goes on to 660. After a new BT the old numbers
  // are still there, and only the flag tells that they no longer count.
  const std::vector<Case> cases{
      {"BT forgets the matrix", "BT /F1 12 Tf 100 700 Td BT (Hello) Tj", false, 100, 700},
      {"a show advances half an em a byte", "BT /F1 10 Tf 100 700 Td (Hello) Tj", true, 125, 700},
      {"without a font size nothing moves", "BT 100 700 Td (Hello) Tj", true, 100, 700},
      {"Td moves from the line start", "BT /F1 10 Tf 100 700 Td (Hello) Tj 0 -14 Td", true, 100, 686},
      {"TD sets the leading for T*", "BT 10 700 TD 0 -20 TD T*", true, 10, 660},
      {"the quote operator starts a line", "BT 15 TL 50 500 Td (x) '", true, 50, 485},
      {"Tm sets both matrices", "BT 2 0 0 2 10 10 Tm 1 1 Td", true, 12, 12},
      {"a scaled show", "BT /F1 10 Tf 2 0 0 2 0 0 Tm (ab) Tj", true, 20, 0},
  };
  for (const Case& c : cases) {
    const auto s = scan(doc, c.content);
    EXPECT_EQ(s.state.text_matrix_set, c.set) << c.name;
    EXPECT_DOUBLE_EQ(s.state.text_matrix.e, c.e) << c.name;
    EXPECT_DOUBLE_EQ(s.state.text_matrix.f, c.f) << c.name;
  }
}

TEST(ContentScanOperators, ClipTextIsRevealedByWhatIsPaintedThroughIt) {
  const auto doc = resources_document();
  const std::string clip_text = "BT /F1 12 Tf 100 700 Td 7 Tr (Hello) Tj ET ";
  // The unit square lands on x 80 to 180 and y 650 to 750, around the point (100, 700) where
  // clip_text starts.
  const std::string image_there = "q 100 0 0 100 80 650 cm /Im0 Do Q ";
  struct Case {
    const char* name;
    std::string content;
    std::uint32_t invisible;
  };
  // Clip text counts as invisible until something is painted over its place after ET and before
  // its graphics level is closed by Q. A deeper level still paints through the blocks of the
  // levels around it. Where either place is unknown, the text counts as revealed, so a missing
  // position cannot by itself make text invisible.
  const std::vector<Case> cases{
      {"an image over it", clip_text + image_there, 0},
      {"an image elsewhere", clip_text + "q 10 0 0 10 0 0 cm /Im0 Do Q", 1},
      {"the block ended with its level", "q " + clip_text + "Q " + image_there, 1},
      {"an image before the text object ends", "BT /F1 12 Tf 100 700 Td 7 Tr (Hello) Tj " + image_there + "ET", 1},
      {"a path filled over it", clip_text + "0 0 612 792 re f", 0},
      {"a path filled elsewhere", clip_text + "0 0 10 10 re f", 1},
      {"a shading", clip_text + "/Sh0 sh", 0},
      {"visible text over it", clip_text + "BT /F1 12 Tf 0 Tr 100 700 Td (Seen) Tj ET", 0},
      {"visible text elsewhere", clip_text + "BT /F1 12 Tf 0 Tr 100 100 Td (Seen) Tj ET", 1},
      {"visible text of unknown place", clip_text + "BT 0 Tr (Seen) Tj ET", 0},
      {"clip text of unknown place", "BT 7 Tr (Hello) Tj ET 0 0 10 10 re f", 0},
      {"an image inside the clip level", "q " + clip_text + image_there + "Q", 0},
      {"the image revealed an outer level's block", clip_text + "q " + image_there + "Q", 0},
      {"render mode 3 is never revealed", "BT /F1 12 Tf 100 700 Td 3 Tr (Hello) Tj ET " + image_there, 1},
  };
  for (const Case& c : cases) {
    const auto s = scan(doc, c.content);
    EXPECT_EQ(s.state.invisible_shows, c.invisible) << c.name;
  }
  // Past the block limit, later text objects merge into the last block.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "BT 7 Tr (x) Tj ET ";
  const auto s = scan(doc, many);
  // With a limit of 256 blocks, the first 255 text objects get one block each and the last block
  // takes the other 300 - 255 = 45 shows. No show is lost by merging, so 300 are still pending.
  EXPECT_EQ(s.state.clip_blocks.size(), kMaxClipBlocks);
  EXPECT_EQ(s.state.clip_blocks.back().shows, 45u);
  EXPECT_EQ(s.state.pending_clip_shows, 300u);
  // These blocks have no known position, so even a one-unit fill in the corner reveals all 300.
  EXPECT_EQ(scan(doc, many + "0 0 1 1 re f").state.invisible_shows, 0u);
}

TEST(ContentScanOperators, RevealWorkIsCapped) {
  // Full block lists on every saved level, never reached by what is painted:
  // every fill would test them all. The scan gives up revealing and says so.
  const auto doc = resources_document();
  // The blocks need a font size and a position: text of unknown place would be revealed by the
  // first fill, and the lists would not stay full.
  std::string level = "q ";
  for (std::size_t i = 0; i < kMaxClipBlocks; ++i) level += "BT /F1 1 Tf 5000 5000 Td 7 Tr (x) Tj ET ";
  std::string content;
  // One level fewer than the stack can hold, so that truncated cannot be set by too many saves and
  // must come from the reveal work.
  for (std::size_t i = 0; i + 1 < kMaxSavedStates; ++i) content += level;
  // A single fill stays within the budget, which shows that the block lists alone do not trip the
  // cap.
  const auto fine = scan(doc, content + "0 0 1 1 re f");
  EXPECT_FALSE(fine.state.truncated);
  // With 255 levels of 256 blocks, a fill may need 65,280 tests, and 300 fills about 19.6 million.
  for (int i = 0; i < 300; ++i) content += "0 0 1 1 re f ";
  const auto s = scan(doc, content);
  EXPECT_TRUE(s.state.truncated);
  EXPECT_LE(s.state.clip_block_tests, kMaxClipBlockTests);
  // Giving up leaves the clip text counted as invisible; it is not revealed on a guess.
  EXPECT_EQ(s.state.invisible_shows, s.state.text_shows);
}

TEST(ContentScanOperators, ImagePainting) {
  const auto doc = resources_document();
  struct Case {
    const char* name;
    std::string content;
    bool painted, visible;
    int cells;
    double area;
  };
  // The area is exact while the cells are coarser. The rotated image has the determinant 100 * 100
  // + 100 * 100 = 20000, but its 336 cells match its 200 by 200 bounding box. A pattern is
  // credited with the whole painted path, 306 * 396 = 121176, not with one cell. W takes effect
  // after the painting operator that ends the path, so W f still clips the image that follows.
  const std::vector<Case> cases{
      {"a full-page image", "612 0 0 792 0 0 cm /Im0 Do", true, true, 4096, 484704},
      {"a quarter-page image", "306 0 0 396 0 0 cm /Im0 Do", true, true, 1024, 121176},
      {"an inline image", "306 0 0 396 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \xFF EI", true, true, 1024, 121176},
      {"an image outside the clip", "0 0 10 10 re W n 1 0 0 1 100 100 cm /Im0 Do", true, false, 0, 0},
      {"an image rotated by 45 degrees", "100 100 -100 100 300 300 cm /Im0 Do", true, true, 336, 20000},
      {"a clip path ended by painting", "0 0 306 396 re W f 612 0 0 792 0 0 cm /Im0 Do", true, true, 1024, 121176},
      {"a pattern fill that paints an image", "/Pattern cs /P0 scn 0 0 306 396 re f", true, true, 1024, 121176},
      {"a pattern stroke is no fill", "/Pattern cs /P0 scn 0 0 306 396 re S", false, false, 0, 0},
      {"a plain colour after the pattern", "/P0 scn 0.5 g 0 0 306 396 re f", false, false, 0, 0},
      {"a pattern saved and restored", "q /P0 scn Q 0 0 306 396 re f", false, false, 0, 0},
      {"scn with components", "/P0 scn 1 0 0 scn 0 0 306 396 re f", false, false, 0, 0},
      {"a stroke pattern", "/P0 SCN 0 0 306 396 re S", true, true, 1024, 121176},
      {"an unknown XObject", "612 0 0 792 0 0 cm /Nothing Do", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto s = scan(doc, c.content);
    EXPECT_EQ(s.state.image_painted, c.painted) << c.name;
    // Painted and visible are separate answers: an image wholly outside the clip was painted but
    // is not visible, and it adds no area.
    EXPECT_EQ(s.state.image_visible, c.visible) << c.name;
    EXPECT_EQ(covered_cells(s.state), c.cells) << c.name;
    EXPECT_NEAR(s.state.image_area, c.area, 1e-6) << c.name;
  }
  // A stream counted on its own follows no XObject and counts no inline image.
  ResourceList resources{*doc.object({4, 0})};
  ShownBytes shown;
  FontNames fonts;
  const auto counts = count_stream_operators(
      doc, "612 0 0 792 0 0 cm /Im0 Do BI /W 1 /H 1 ID \xFF EI /P0 scn 0 0 9 9 re f", resources, shown, fonts);
  EXPECT_EQ(counts.inline_images, 0u);
  // The two are the re and the f at the end.
  EXPECT_EQ(counts.path_ops, 2u);
}

TEST(ContentScanOperators, MatrixClipAndStateStack) {
  const auto doc = resources_document();
  struct Case {
    const char* name;
    std::string content;
    Matrix64 ctm;
    Rectangle clip;
  };
  // An empty matrix stands for the identity. A new cm is applied before the current matrix, so a
  // move by (10, 20) under a scale of 2 ends at (20, 40). re takes a width and a height while the
  // clip holds corners, so 10 10 20 30 becomes {10, 10, 30, 40}. A curve adds its control points
  // to the box, not just its end. A clip off the page becomes all zeros, not an inverted
  // rectangle.
  const std::vector<Case> cases{
      {"cm at the start of the stream", "1 0 0 1 5 6 cm", {1, 0, 0, 1, 5, 6}, {0, 0, 612, 792}},
      {"cm glued to a number is no operator", "1 0 0 1 5 6cm", {}, {0, 0, 612, 792}},
      {"cm after a name is no read", "/X 1 0 0 1 5 6 cm", {1, 0, 0, 1, 5, 6}, {0, 0, 612, 792}},
      {"cm with too few numbers", "/X 0 1 5 6 cm", {}, {0, 0, 612, 792}},
      {"cm operands read once", "1 0 0 1 5 6 cm cm", {1, 0, 0, 1, 5, 6}, {0, 0, 612, 792}},
      {"Q restores the matrix", "1 0 0 1 50 50 cm q 2 0 0 2 0 0 cm Q", {1, 0, 0, 1, 50, 50}, {0, 0, 612, 792}},
      {"a Q without a q", "Q Q 1 0 0 1 3 3 cm", {1, 0, 0, 1, 3, 3}, {0, 0, 612, 792}},
      {"cm composes", "2 0 0 2 0 0 cm 1 0 0 1 10 20 cm", {2, 0, 0, 2, 20, 40}, {0, 0, 612, 792}},
      {"a clip inside", "10 10 20 30 re W n", {}, {10, 10, 30, 40}},
      {"a clip outside", "1000 1000 10 10 re W n", {}, {0, 0, 0, 0}},
      {"a clip under the matrix", "2 0 0 2 0 0 cm 10 10 20 30 re W n", {2, 0, 0, 2, 0, 0}, {20, 20, 60, 80}},
      {"a clip restored by Q", "q 10 10 20 30 re W n Q", {}, {0, 0, 612, 792}},
      {"a clip of curve points", "0 0 m 50 60 l 10 70 20 80 30 90 c W* n", {}, {0, 0, 50, 90}},
  };
  for (const Case& c : cases) {
    const auto s = scan(doc, c.content);
    EXPECT_EQ(s.state.ctm, c.ctm) << c.name;
    EXPECT_EQ(s.state.clip_box, c.clip) << c.name;
    // None of these rows reaches a limit, and a Q without a q is ignored without marking the scan
    // as truncated.
    EXPECT_FALSE(s.state.truncated) << c.name;
  }
  std::string saves;
  // 300 saves against a stack of 256 leave 44 that are only counted, so that each later Q can
  // still be paired with its own q.
  for (int i = 0; i < 300; ++i) saves += "q ";
  auto s = scan(doc, saves + "1 0 0 1 7 7 cm");
  EXPECT_EQ(s.state.saved_states.size(), kMaxSavedStates);
  EXPECT_EQ(s.state.unpushed_saves, 44u);
  EXPECT_TRUE(s.state.truncated);
  // The first 44 Q only consume the unpushed saves.
  std::string restores;
  for (int i = 0; i < 44; ++i) restores += "Q ";
  s = scan(doc, saves + "1 0 0 1 7 7 cm " + restores);
  EXPECT_EQ(s.state.saved_states.size(), kMaxSavedStates);
  EXPECT_EQ(s.state.ctm, (Matrix64{1, 0, 0, 1, 7, 7}));
  // The 45th Q is the first to pop a real entry. That entry was saved before the cm, so the
  // identity returns.
  s = scan(doc, saves + "1 0 0 1 7 7 cm " + restores + "Q");
  EXPECT_EQ(s.state.ctm, Matrix64{});
}

TEST(ReadNumbers, Backwards) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t k, p, floor;
    std::optional<std::vector<double>> want;
  };
  // The read starts at offset p and goes back to floor, and the values come out in stream order.
  // It is all or nothing: fewer than k numbers give no result. In "1 2 Td 3 Td" the floor 4 is
  // where the first Td begins, so the second Td finds only its own 3 and cannot take the 2 that
  // was already used.
  const std::vector<Case> cases{
      {"two numbers at the stream start", "10 20 m", 2, 6, 0, std::vector<double>{10, 20}},
      {"one digit at the stream start", "5 Tr", 1, 2, 0, std::vector<double>{5}},
      {"signs and points", "-3.5 .5 4. +2 x", 4, 14, 0, std::vector<double>{-3.5, 0.5, 4, 2}},
      {"a name between", "/Fx 12 Tf", 2, 7, 0, std::nullopt},
      {"the last number only", "/F1 12 Tf", 1, 7, 0, std::vector<double>{12}},
      {"no number reaches below the floor", "1 2 Td 3 Td", 2, 9, 4, std::nullopt},
      {"one number above the floor", "1 2 Td 3 Td", 1, 9, 4, std::vector<double>{3}},
      {"a run that is no number", "1-2 Tr", 1, 4, 0, std::nullopt},
      {"a lone point", ". Tr", 1, 2, 0, std::nullopt},
      {"two points", "1.2.3 Tr", 1, 6, 0, std::nullopt},
      {"a string between", "1 (2) Tr", 1, 6, 0, std::nullopt},
      {"nothing at all", "   Tr", 1, 3, 0, std::nullopt},
      {"a number just above the floor", "x 5 Tr", 1, 4, 1, std::vector<double>{5}},
  };
  for (const Case& c : cases) {
    const auto got = read_numbers(c.content, c.k, c.p, c.floor);
    // Fatal, because the loop below reads both values and must not run when just one of them
    // exists.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    for (std::size_t i = 0; i < c.k; ++i) EXPECT_DOUBLE_EQ((*got)[i], (*c.want)[i]) << c.name << " #" << i;
  }
}

// Every decimal of up to 15 digits (signs, leading and trailing points, zeros)
// reads as the correctly rounded double, bit for bit: the value from_chars
// gives for the same digits.
TEST(ReadNumbers, DecimalsReadAsFromCharsReadsThem) {
  // A fixed start value makes every run test the same numbers. It must not be zero, since the
  // shifts and xors below would then give zero for ever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state](std::uint64_t bound) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state % bound;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::size_t digits = 1 + next(15);
    std::string number;
    for (std::size_t i = 0; i < digits; ++i) number += static_cast<char>('0' + next(10));
    // Three numbers in four get a point, at any place from before the first digit to after the
    // last.
    if (next(4) != 0) number.insert(next(digits + 1), ".");
    const bool negative = next(3) == 0;
    // The added 0 and the dropped final point change the spelling given to from_chars, not the
    // value; read_numbers still gets the bare form.
    std::string plain = number.front() == '.' ? "0" + number : number;
    if (plain.back() == '.') plain.pop_back();
    double want = 0;
    ASSERT_EQ(std::from_chars(plain.data(), plain.data() + plain.size(), want).ec, std::errc{}) << plain;
    // Negating after the parse turns a zero into -0.0, so a text such as "-0" must be read with
    // its sign kept.
    if (negative) want = -want;
    const std::string content = (negative ? "-" : "") + number + " w";
    // Here the read starts at the space right after the number, not at the operator as in the
    // table above.
    const auto got = read_numbers(content, 1, content.size() - 2, 0);
    ASSERT_TRUE(got) << content;
    // Comparing bits catches a result one step off, which EXPECT_DOUBLE_EQ would accept, and tells
    // -0.0 from 0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>((*got)[0]), std::bit_cast<std::uint64_t>(want)) << content;
  }
}

}  // namespace
}  // namespace folioscan::detector::content_scan
