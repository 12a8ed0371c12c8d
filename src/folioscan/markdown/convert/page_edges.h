// A paragraph cut by a page break, for a caller that converts one page at a
// time: the conversion of a page reports how its last paragraph ends and how
// its first one begins, and marks the last paragraph's end in its text (the
// notes and floats written after it follow the mark). The caller takes the
// mark out and, once the next page is converted, joins the two paragraphs
// when the sentence goes on over the break in the same face and measure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "folioscan/markdown/postprocess/language_words.h"

namespace folioscan::markdown::convert {

// A paragraph's face and measure where it meets the page break.
struct ParagraphFace {
  float size = 0;   // the line's font size
  float width = 0;  // the paragraph's measure, right edge less left edge
  bool bold = false, italic = false;
};

// The page's last paragraph, which may go on at the next page's head.
struct PageTail {
  ParagraphFace face;
  std::size_t lines = 0;
  bool ends_sentence = false;
  // Every line, the last among them, reaches the right edge (justified).
  bool full_measure = false;
  // A list item's last line, its item's wrapped lines starting at
  // item_left (0 when it has none and its marker is no glyph of its own).
  bool list_item = false;
  float item_left = 0;
};

// The paragraph the page opens with.
struct PageHead {
  ParagraphFace face;  // its measure over its lines, its first line's face
  std::size_t lines = 0;
  // Its first line is set in from the margin of the lines below it.
  bool indented = false;
  bool lowercase_start = false;
  // Its last line ends a sentence.
  bool ends_sentence = false;
  // Its lines' left edge.
  float left = 0;
};

struct PageEdges {
  std::optional<PageTail> tail;
  std::optional<PageHead> head;
  // Where the tail paragraph ends in the page's Markdown, once the mark is
  // taken out (`take_tail_mark`).
  std::optional<std::size_t> tail_end;
};

// The line that marks the tail paragraph's end in the converted text: a
// private-use character that no step of the post-processing touches.
inline constexpr std::string_view kTailMark = "\xEE\x80\x80";

// Takes the mark out of `markdown`, leaving the text as it reads without
// it, and notes where the tail paragraph ends; a text without the mark, or
// whose mark follows no paragraph line, leaves the tail out.
void take_tail_mark(std::string& markdown, PageEdges& edges);

// The next page's head goes on with the page's tail paragraph.
bool continues_over_page(const PageTail& tail, const PageHead& head);

// Joins the next page's head paragraph to the page's tail paragraph when it
// goes on over the break: `page` gets the joined paragraph before its notes,
// `next` loses its head. A hyphen or a closed dash at the break joins as on
// a line break inside a paragraph. Returns whether they were joined. When
// the head was the next page's only paragraph and its tail too, the joined
// paragraph may go on over the next break as well: `page_edges` then takes
// that tail (its end in `page`) and `next` keeps none; otherwise `page`
// keeps no tail and `next` keeps its own (its end moved).
bool join_over_page(std::string& page, PageEdges& page_edges, std::string& next, PageEdges& next_edges,
                    postprocess::WordLookup* language_words);

}  // namespace folioscan::markdown::convert
