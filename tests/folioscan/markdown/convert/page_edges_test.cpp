/*
 * Checks how a paragraph cut by a page's foot is joined with the head of the next page. A
 * conversion given a PageEdges puts a tail mark into the Markdown where the page has such a tail,
 * and notes facts about its last and first paragraphs. take_tail_mark then removes the mark and
 * keeps its place as the offset tail_end. continues_over_page decides from the facts alone, while
 * join_over_page moves the head paragraph from one string to the other and updates both edges. The
 * order is to convert, take the mark, then join from the first page on.
 */
#include "folioscan/markdown/convert/page_edges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folioscan/markdown/convert/convert.h"
#include "lines.h"

namespace folioscan::testing {
namespace {

namespace cv = markdown::convert;

// The base size equals the default size of Style, so lines made without a Style are body text, and
// those of 8 or 16 stand out as a note or a heading.
markdown::MarkdownOptions edge_options() {
  markdown::MarkdownOptions o;
  o.base_font_size = 10;
  return o;
}

// Takes the lines by value, so a test can convert the same page twice and compare. With null
// `edges` the result is the reference text, which the other result must equal once its mark is
// taken.
std::string convert_page(std::vector<TextLine> lines, cv::PageEdges* edges) {
  return cv::lines_to_markdown(std::move(lines), edge_options(), {}, {}, {}, {}, nullptr, {}, edges);
}

// Lines of 40 characters (200 units at 10 pt), 12 apart from `y` down.
constexpr const char* kFull[] = {"Paragraph words set out to a full line,a", "and more of the same words set out again",
                                 "still more of the same words on the line", "a fourth line of the same words set out."};

// Sets the first text at `y` and each further one 12 lower: three texts from 700 stand at 700, 688
// and 676. A line that a test adds below has to start under the last of these.
std::vector<TextLine> body(std::uint32_t page, float y, std::vector<std::string> texts, float x = 72) {
  std::vector<TextLine> lines;
  for (auto& t : texts) {
    lines.push_back(text_line(page, y, std::move(t), Style{}, x));
    y -= 12;
  }
  return lines;
}

TEST(PageEdges, TailMarkLeavesTheTextAsWithoutEdges) {
  // A paragraph cut mid-sentence at the page's foot, a footnote under it.
  std::vector<TextLine> page = body(1, 700, {kFull[0], kFull[1], "and the sentence goes on over the break to"});
  // The note is smaller than the body and 16 below the paragraph's last line at 676, so it is no
  // part of the tail, which still counts 3 lines of size 10.
  page.push_back(text_line(1, 660, "1 A note set small at the foot of the page.", Style{8}));
  const std::string plain = convert_page(page, nullptr);
  cv::PageEdges edges;
  std::string marked = convert_page(page, &edges);
  ASSERT_NE(marked.find(cv::kTailMark), std::string::npos) << marked;
  ASSERT_TRUE(edges.tail);
  EXPECT_FALSE(edges.tail->ends_sentence);
  EXPECT_EQ(edges.tail->lines, 3u);
  EXPECT_FLOAT_EQ(edges.tail->face.size, 10);
  // Changes both arguments: the mark leaves the text together with the blank lines around it, and
  // its place goes into `edges`. Equality with `plain` shows that asking for edges does not alter
  // the page's text.
  cv::take_tail_mark(marked, edges);
  EXPECT_EQ(marked, plain);
  ASSERT_TRUE(edges.tail_end);
  // The offset is one past the paragraph's last character, so the two characters before it end the
  // text "break to" and no newline is counted in.
  EXPECT_EQ(marked.substr(0, *edges.tail_end).substr(*edges.tail_end - 2), "to");
  EXPECT_NE(marked.find("A note", *edges.tail_end), std::string::npos) << marked;

  // A page ending in a heading, a finished list item or a leader has no tail.
  for (const char* last : {"- an item of a list at the page's foot.", "Contents ........ 12"}) {
    // The added line is 48 below the one at 688, a block of its own, so it and not the paragraph
    // above decides whether the page has a tail.
    std::vector<TextLine> other = body(1, 700, {kFull[0], kFull[1]});
    other.push_back(text_line(1, 640, last));
    cv::PageEdges e;
    std::string md = convert_page(other, &e);
    cv::take_tail_mark(md, e);
    EXPECT_FALSE(e.tail_end) << last << "\n" << md;
    EXPECT_EQ(md, convert_page(other, nullptr)) << last;
  }
}

TEST(PageEdges, HeadIsThePagesFirstParagraphWithItsIndent) {
  cv::PageEdges edges;
  convert_page(body(2, 700, {"goes on in lower case at the page's head", kFull[1], kFull[2]}), &edges);
  ASSERT_TRUE(edges.head);
  EXPECT_TRUE(edges.head->lowercase_start);
  EXPECT_FALSE(edges.head->indented);
  EXPECT_EQ(edges.head->lines, 3u);
  // The three lines have 40 characters each, and 40 * 0.5 * 10 gives 200.
  EXPECT_FLOAT_EQ(edges.head->face.width, 200);

  // A first-line indent over lines at the margin.
  std::vector<TextLine> indented = body(2, 700, {"A new paragraph opens the page here.", kFull[1], kFull[2], kFull[3]});
  // A line's left edge comes from its items, so moving the first line's only item from 72 to 87
  // makes the indent while the lines below stay at 72.
  for (auto& it : indented.front().items) it.x += 15;
  convert_page(indented, &edges);
  ASSERT_TRUE(edges.head);
  EXPECT_TRUE(edges.head->indented);

  // A heading first: the page opens with no paragraph.
  std::vector<TextLine> headed{text_line(2, 720, "A Heading", Style{16, true})};
  for (auto& l : body(2, 690, {kFull[0], kFull[1]})) headed.push_back(l);
  // `edges` still holds the head of the indented page, so the check below also needs the
  // conversion to clear what an earlier page left there.
  convert_page(headed, &edges);
  EXPECT_FALSE(edges.head);
}

TEST(PageEdges, ContinuationNeedsTheSameFaceAndMeasure) {
  // The values are size, width, bold and italic. A row that writes out a face of its own changes
  // the value its name tells, such as size 12 for 10 or width 300 for 200.
  const cv::ParagraphFace body_face{10, 200, false, false};
  struct Case {
    const char* name;
    cv::PageTail tail;
    cv::PageHead head;
    bool joins;
  };
  // Neighbouring rows differ in few values, so each shows one condition. A head of one line may be
  // narrower than the tail, 120 against 200, because a paragraph's last line is often short, but
  // then it has to end its sentence. A finished tail joins only if its last line is full and
  // justified, since a paragraph's end looks the same there as a sentence's end inside it.
  const Case cases[] = {
      {"unfinished, same measure", {body_face, 3, false, false}, {body_face, 3, false, false}, true},
      {"unfinished, head of one short line", {body_face, 3, false, false}, {{10, 120, false, false}, 1, false, false, true}, true},
      {"unfinished, head of one line that ends no sentence", {body_face, 3, false, false},
       {{10, 120, false, false}, 1, false, false, false}, false},
      {"unfinished, head indented", {body_face, 3, false, false}, {body_face, 3, true, false}, false},
      {"unfinished, lower case under an indent", {body_face, 3, false, false}, {body_face, 3, true, true}, true},
      {"unfinished, other size", {body_face, 3, false, false}, {{12, 200, false, false}, 3, false, false}, false},
      {"unfinished, bold head", {body_face, 3, false, false}, {{10, 200, true, false}, 3, false, false}, false},
      {"unfinished, italic head", {body_face, 3, false, false}, {{10, 200, false, true}, 3, false, false}, false},
      {"unfinished, wider head", {body_face, 3, false, false}, {{10, 300, false, false}, 3, false, false}, false},
      {"one-line tail of a full line", {body_face, 1, false, false}, {body_face, 3, false, false}, true},
      {"one-line tail over one-line head", {body_face, 1, false, false}, {{10, 120, false, false}, 1, false, false}, false},
      {"finished on a justified full line", {body_face, 4, true, true}, {body_face, 3, false, false}, true},
      {"finished, ragged", {body_face, 4, true, false}, {body_face, 3, false, false}, false},
      {"finished, head indented", {body_face, 4, true, true}, {body_face, 3, true, false}, false},
      // A list item's tail, its wrapped lines at 82: the head goes on in lower
      // case, or at the item's text.
      {"item, lower case", {body_face, 2, false, false, true, 82}, {body_face, 3, false, true, false, 72}, true},
      {"item, at its text", {body_face, 2, false, false, true, 82}, {body_face, 3, false, false, false, 82}, true},
      {"item, at the margin", {body_face, 2, false, false, true, 82}, {body_face, 3, false, false, false, 72}, false},
      {"item, its text unknown", {body_face, 1, false, false, true, 0}, {body_face, 3, false, false, false, 82}, false},
      {"item finished, ragged", {body_face, 2, true, false, true, 82}, {body_face, 3, false, false, false, 82}, false},
      {"item finished, justified", {body_face, 2, true, true, true, 82}, {body_face, 3, false, false, false, 82}, true},
      {"item, head indented", {body_face, 2, false, false, true, 82}, {body_face, 3, true, true, false, 82}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(cv::continues_over_page(c.tail, c.head), c.joins) << c.name;
}

// Builds edges by hand for texts that were never converted, and takes the mark out of `md` in
// place. The facts are fixed, not read from the text: the tail is unfinished and the head in lower
// case of the same face, so they always allow a join, even where a case's text begins with a
// capital.
cv::PageEdges edges_of(std::string& md, bool tail, bool head) {
  cv::PageEdges e;
  if (tail) e.tail = cv::PageTail{{10, 200, false, false}, 3, false, false};
  if (head) e.head = cv::PageHead{{10, 200, false, false}, 3, false, true};
  cv::take_tail_mark(md, e);
  return e;
}

TEST(PageEdges, JoinKeepsTheNotesAfterTheParagraph) {
  const std::string mark(cv::kTailMark);
  struct Case {
    const char* name;
    std::string page, next;
    std::string page_after, next_after;
  };
  // A hyphen goes only if the page shows the whole word elsewhere: "coop-" and "eration" make
  // "cooperation", which stands earlier in the line, while "sig-nal" has no such witness and keeps
  // it. A dash joins without a space. In the last row the facts allow a join, so it is the
  // heading's own text that stops it, and the page just loses its mark.
  const std::vector<Case> cases = {
      {"space", "Before.\n\nThe sentence runs on to\n\n" + mark + "\n\n1 A note.\n", "the next page.\n\nMore text.\n",
       "Before.\n\nThe sentence runs on to the next page.\n\n1 A note.\n", "More text.\n"},
      {"hyphen of a word used elsewhere", "All cooperation ends, the coop-\n\n" + mark + "\n", "eration goes on.\n",
       "All cooperation ends, the cooperation goes on.\n", ""},
      {"hyphen kept when nothing tells", "The word is broken at sig-\n\n" + mark + "\n", "nal here.\n",
       "The word is broken at sig-nal here.\n", ""},
      {"closed dash", "From Paris\u2013\n\n" + mark + "\n", "London by night.\n",
       "From Paris\u2013London by night.\n", ""},
      {"heading at the head", "It goes on to\n\n" + mark + "\n", "# A Heading\n\nText.\n",
       "It goes on to\n", "# A Heading\n\nText.\n"},
  };
  for (const auto& c : cases) {
    // The join rewrites both strings, so each case works on copies.
    std::string page = c.page, next = c.next;
    cv::PageEdges pe = edges_of(page, true, false);
    cv::PageEdges ne = edges_of(next, false, true);
    cv::join_over_page(page, pe, next, ne, nullptr);
    EXPECT_EQ(page, c.page_after) << c.name;
    EXPECT_EQ(next, c.next_after) << c.name;
  }
}

TEST(PageEdges, NextPagesTailMovesWithItsHead) {
  const std::string mark(cv::kTailMark);
  std::string page = "It goes on to\n\n" + mark + "\n";
  std::string next = "the next page.\n\nAnd another paragraph runs on to\n\n" + mark + "\n\nA note.\n";
  cv::PageEdges pe = edges_of(page, true, false);
  cv::PageEdges ne;
  ne.tail = cv::PageTail{{10, 200, false, false}, 3, false, false};
  ne.head = cv::PageHead{{10, 200, false, false}, 3, false, true};
  // Here tail_end is 48, counted from the start of `next`. The join removes "the next page." and
  // the blank line after it, 16 characters, so the offset has to drop to 32 to point at the same
  // place.
  cv::take_tail_mark(next, ne);
  ASSERT_TRUE(cv::join_over_page(page, pe, next, ne, nullptr));
  EXPECT_EQ(page, "It goes on to the next page.\n");
  ASSERT_TRUE(ne.tail_end);
  EXPECT_EQ(next.substr(0, *ne.tail_end), "And another paragraph runs on to");

  // A head that was its page's only paragraph takes the tail with it.
  std::string one = "It goes on to\n\n" + mark + "\n";
  std::string only = "the next page and on\n\n" + mark + "\n";
  cv::PageEdges oe = edges_of(one, true, false);
  cv::PageEdges le;
  le.tail = ne.tail;
  // Head and tail describe the same paragraph here but give different line counts, 1 and 3. The 6
  // lines expected after the join are the 3 of the first tail and the 3 of this tail, so the
  // head's count is not the one added.
  le.head = cv::PageHead{{10, 200, false, false}, 1, false, true};
  cv::take_tail_mark(only, le);
  ASSERT_TRUE(cv::join_over_page(one, oe, only, le, nullptr));
  EXPECT_EQ(one, "It goes on to the next page and on\n");
  EXPECT_EQ(only, "");
  EXPECT_FALSE(le.tail_end);
  // The joined paragraph goes on at the head of the page after that.
  ASSERT_TRUE(oe.tail_end);
  EXPECT_EQ(oe.tail->lines, 6u);
  std::string third = "over a third page.\n\nA new paragraph.\n";
  cv::PageEdges te = edges_of(third, false, true);
  ASSERT_TRUE(cv::join_over_page(one, oe, third, te, nullptr));
  EXPECT_EQ(one, "It goes on to the next page and on over a third page.\n");
  EXPECT_EQ(third, "A new paragraph.\n");
  // The third page had no tail to hand on, so the paragraph is complete and nothing further may be
  // joined to it.
  EXPECT_FALSE(oe.tail_end);
}

// Three pages converted one at a time: a paragraph begun on the first fills
// the second and ends on the third.
TEST(PageEdges, AParagraphFillingAPageJoinsThreePages) {
  std::vector<std::vector<TextLine>> pages = {
      body(1, 700, {"A paragraph opens here and it sets out to", kFull[1], kFull[2]}),
      body(2, 700, {"take the whole of the next page with words", kFull[1], kFull[2], "that go on over yet another break to"}),
      body(3, 700, {"end at the third page's head, as it does.", "", "A new paragraph starts after a gap here."}),
  };
  // The empty text only held a place. With it gone and the last line moved from 676 to 670, the
  // gap is 30 instead of the usual 12, so the page opens with a paragraph of one line.
  pages[2].erase(pages[2].begin() + 1);
  pages[2].back().y = 670;
  std::vector<std::string> texts;
  std::vector<cv::PageEdges> edges(3);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    texts.push_back(convert_page(pages[k], &edges[k]));
    cv::take_tail_mark(texts[k], edges[k]);
  }
  ASSERT_TRUE(cv::join_over_page(texts[0], edges[0], texts[1], edges[1], nullptr));
  // Joins to the first page again, not the second: the first join emptied the second page's text
  // and moved its tail to edges[0].
  ASSERT_TRUE(cv::join_over_page(texts[0], edges[0], texts[2], edges[2], nullptr));
  EXPECT_EQ(texts[1], "");
  EXPECT_NE(texts[0].find("sets out to and more"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("another break to end at the third page's head"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[2], "A new paragraph starts after a gap here.\n");
}

// A list item whose sentence the page's foot cuts goes on at the next
// page's head: in lower case, or set where the item's lines wrap.
TEST(PageEdges, AListItemGoesOnOverThePageBreak) {
  // The bullet stands at 72 and the wrapped line at 82. That second line is where item_left comes
  // from; an item of one line would not show where its text wraps.
  const std::vector<TextLine> item = {text_line(1, 700, "\u2022 An item of the list whose words run on"),
                                      text_line(1, 688, "over the page break where the foot cuts it", Style{}, 82)};
  cv::PageEdges pe;
  std::string page = convert_page(item, &pe);
  cv::take_tail_mark(page, pe);
  ASSERT_TRUE(pe.tail_end) << page;
  ASSERT_TRUE(pe.tail);
  EXPECT_TRUE(pe.tail->list_item);
  EXPECT_FLOAT_EQ(pe.tail->item_left, 82);
  struct Case {
    const char* name;
    std::vector<TextLine> head;
    bool joins;
  };
  // The item's sentence is unfinished in all three cases, so only the head decides. A capital at
  // 82 lines up with the item's text and joins, while a capital at 72 opens a new paragraph.
  const std::vector<Case> cases = {
      {"lower case at the margin", body(2, 700, {"and it ends on the next page's first line.", kFull[1]}), true},
      {"capital at the item's text",
       body(2, 700, {"Paris and Lyon end the sentence of the item", "on the second line of the page at last."}, 82), true},
      {"capital at the margin", body(2, 700, {"Paris and Lyon open a paragraph of their own", kFull[1]}), false},
  };
  for (const auto& c : cases) {
    // The item's page is converted once, and each case joins a copy of its text and edges, as the
    // join changes both.
    std::string p = page;
    cv::PageEdges e = pe;
    cv::PageEdges ne;
    std::string next = convert_page(c.head, &ne);
    cv::take_tail_mark(next, ne);
    EXPECT_EQ(cv::join_over_page(p, e, next, ne, nullptr), c.joins) << c.name;
    const std::string first = c.head.front().items.front().text;
    EXPECT_EQ(p.find("foot cuts it " + first) != std::string::npos, c.joins) << c.name << "\n" << p;
    // Finding the text at position 0 is a test for a prefix: joined or not, the item keeps its
    // list marker at the front.
    EXPECT_EQ(p.rfind("- An item", 0), 0u) << c.name << "\n" << p;
  }
}

}  // namespace
}  // namespace folioscan::testing
