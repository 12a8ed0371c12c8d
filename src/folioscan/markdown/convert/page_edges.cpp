#include "folioscan/markdown/convert/page_edges.h"

#include <algorithm>
#include <cmath>

#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/paragraph_gaps.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/postprocess/postprocess_internal.h"

namespace folioscan::markdown::convert {
namespace {

// Paragraphs of one measure differ in width by at most this many of their
// font sizes.
constexpr float kSameWidthRatio = 0.5f;

// A Markdown line of a block other than a paragraph: a heading, a table row,
// a quote, a fence or a list item.
bool opens_block(std::string_view line) {
  if (line.empty()) return true;
  const char c = line.front();
  if (c == '#' || c == '|' || c == '>' || c == '`' || c == '<') return true;
  if ((c == '-' || c == '+') && line.size() > 1 && line[1] == ' ') return true;
  if (c == '*' && line.size() > 1 && line[1] == ' ') return true;
  return false;
}

// A list item's line as the conversion writes it ("- ", "* ", "+ ").
bool is_bullet_item_line(std::string_view line) {
  return line.size() > 1 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ';
}

std::size_t line_start_before(std::string_view text, std::size_t end) {
  const auto nl = text.substr(0, end).rfind('\n');
  return nl == std::string_view::npos ? 0 : nl + 1;
}

// How the tail's last word meets the head's first over the break.
enum class Junction { Space, Close, DropHyphen };

// A space, or nothing where a hyphen or a closed dash at the break joins the
// two words; a word broken at a hyphen is decided on the words of both
// pages, as a line's end inside a paragraph is.
Junction junction(std::string_view tail_line, std::string_view head_line, std::string_view both_pages,
                  postprocess::WordLookup* language) {
  if (joins_over_closed_dash(tail_line, head_line)) return Junction::Close;
  const auto words = split_words(tail_line);
  const auto next = split_words(head_line);
  if (words.empty() || next.empty()) return Junction::Space;
  std::string_view a = words.back();
  if (a.size() < 2 || a.back() != '-') return Junction::Space;
  a.remove_suffix(1);
  // The pieces are their letters next to the break: "(coop-" "eration,".
  std::size_t from = a.size();
  while (from > 0) {
    std::size_t k = from - 1;
    while (k > 0 && (static_cast<unsigned char>(a[k]) & 0xC0) == 0x80) --k;
    if (!fonts::text::is_letter(char_at(a, k).first)) break;
    from = k;
  }
  const std::string_view first = next.front();
  std::size_t letters = 0;
  while (letters < first.size() && fonts::text::is_letter(char_at(first, letters).first)) letters += char_at(first, letters).second;
  if (from == a.size() || letters == 0) return Junction::Space;
  const auto tables = postprocess::hyphenation_word_tables(both_pages);
  switch (postprocess::dehyphenation_decision(tables.words, tables.hyphenated, a.substr(from),
                                              first.substr(0, letters), language)) {
    case postprocess::Dehyphenation::Join: return Junction::DropHyphen;
    case postprocess::Dehyphenation::KeepHyphen: return Junction::Close;
    case postprocess::Dehyphenation::Unchanged: break;
  }
  return Junction::Space;
}

}  // namespace

void take_tail_mark(std::string& markdown, PageEdges& edges) {
  edges.tail_end.reset();
  const auto at = markdown.find(kTailMark);
  if (at == std::string::npos) {
    edges.tail.reset();
    return;
  }
  std::size_t end = at;
  while (end > 0 && markdown[end - 1] == '\n') --end;
  std::size_t after = at + kTailMark.size();
  while (after < markdown.size() && markdown[after] == '\n') ++after;
  const std::string rest = markdown.substr(after);
  markdown.resize(end);
  if (!markdown.empty() || !rest.empty()) markdown += rest.empty() ? "\n" : "\n\n";
  markdown += rest;
  // Post-processing may have taken the paragraph's line (a lone page label).
  const std::string_view line = std::string_view(markdown).substr(line_start_before(markdown, end), end - line_start_before(markdown, end));
  const bool item = edges.tail && edges.tail->list_item && is_bullet_item_line(line);
  if (end == 0 || (opens_block(line) && !item)) {
    edges.tail.reset();
    return;
  }
  edges.tail_end = end;
}

bool continues_over_page(const PageTail& tail, const PageHead& head) {
  const ParagraphFace& t = tail.face;
  const ParagraphFace& h = head.face;
  if (t.bold || h.bold || t.italic != h.italic || !(t.size > 0) || !(h.size > 0)) return false;
  if (std::fmin(t.size, h.size) / std::fmax(t.size, h.size) < analysis::kSameBlockSizeRatio) return false;
  const float slack = kSameWidthRatio * t.size;
  if (tail.list_item) {
    // An item's unfinished sentence goes on at the head in lower case, or
    // in a paragraph set where the item's lines wrap; a finished one only
    // from a justified line set out to the full measure.
    if (head.indented || (tail.ends_sentence && (!tail.full_measure || head.lowercase_start))) return false;
    if (head.lowercase_start) return true;
    if (head.lines < 2 && !head.ends_sentence) return false;
    return tail.item_left > 0 && std::fabs(head.left - tail.item_left) <= slack;
  }
  // A head of one line is its paragraph's last and may end short.
  const bool same_measure = std::fabs(h.width - t.width) <= slack;
  const bool measure_fits = head.lines >= 2 ? same_measure : h.width <= t.width + slack;
  if (!tail.ends_sentence) {
    if (head.lowercase_start) return true;
    // A tail of one line goes on only when it is set out to the head's
    // full measure: a lone short line is a label or a formula as often.
    if (tail.lines < 2 && !(head.lines >= 2 && same_measure)) return false;
    // A head of one line finishes the sentence; one that does not is a
    // running head or a label the page kept as its text.
    if (head.lines < 2 && !head.ends_sentence) return false;
    return !head.indented && measure_fits;
  }
  // A finished sentence on a justified line set out to the full measure: a
  // paragraph's own last line would end short.
  return tail.full_measure && !head.indented && !head.lowercase_start && measure_fits;
}

bool join_over_page(std::string& page, PageEdges& page_edges, std::string& next, PageEdges& next_edges,
                    postprocess::WordLookup* language_words) {
  if (!page_edges.tail || !page_edges.tail_end || !next_edges.head || *page_edges.tail_end > page.size()) return false;
  if (!continues_over_page(*page_edges.tail, *next_edges.head)) return false;
  std::size_t head_end = std::min(next.find('\n'), next.size());
  const std::string_view head_line = std::string_view(next).substr(0, head_end);
  if (opens_block(head_line)) return false;
  const std::size_t tail_end = *page_edges.tail_end;
  const std::size_t tail_start = line_start_before(page, tail_end);
  std::string_view tail_line = std::string_view(page).substr(tail_start, tail_end - tail_start);

  std::string both = page;
  both += '\n';
  both += next;
  const Junction meet = junction(tail_line, head_line, both, language_words);
  std::string joined(tail_line);
  // A word broken by the typesetter's hyphen loses it with the break.
  if (meet == Junction::DropHyphen) joined.pop_back();
  if (meet == Junction::Space) joined += ' ';
  joined += head_line;
  page.replace(tail_start, tail_end - tail_start, joined);

  std::size_t rest = head_end;
  while (rest < next.size() && next[rest] == '\n') ++rest;
  next.erase(0, rest);
  if (next_edges.tail_end && *next_edges.tail_end > head_end) {
    *next_edges.tail_end -= rest;
    page_edges.tail.reset();
    page_edges.tail_end.reset();
  } else if (next_edges.tail && next_edges.tail_end) {
    // The head was the next page's only paragraph and its tail: the joined
    // paragraph may go on at the head of the page after.
    PageTail carried = *next_edges.tail;
    carried.lines += page_edges.tail->lines;
    carried.list_item = page_edges.tail->list_item;
    carried.item_left = page_edges.tail->item_left;
    page_edges.tail = carried;
    page_edges.tail_end = tail_start + joined.size();
    next_edges.tail.reset();
    next_edges.tail_end.reset();
  } else {
    page_edges.tail.reset();
    page_edges.tail_end.reset();
  }
  next_edges.head.reset();
  return true;
}

}  // namespace folioscan::markdown::convert
