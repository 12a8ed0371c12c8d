// The edge-block rule of one- and two-page documents, which have too few
// pages for repeats: a one- or two-line block at the top or bottom edge, set
// off by a wide gap, is furniture when it is small print or a bare label.
#include <algorithm>
#include <cmath>
#include <map>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/furniture/furniture_internal.h"
#include "folioscan/markdown/line_markdown.h"
#include "folioscan/markdown/page_orderings.h"

namespace folioscan::markdown::furniture {
namespace {

constexpr std::size_t kMinPageLines = 9;
constexpr float kDefaultBodySize = 12.0f;
// Steps of one point or less between neighbouring lines count as one row, so they don't pull the
// median gap down.
constexpr float kMinCountedGap = 1.0f;
constexpr float kGapFactor = 1.8f;
constexpr std::size_t kMaxBlockChars = 90;
constexpr float kMinPieceGapSize = 6.0f;
constexpr float kNoItemsPieceGap = 12.0f;
constexpr std::size_t kMaxLetterPieces = 2, kMaxLetterlessPieces = 1;
constexpr float kSmallPrintRatio = 0.98f;
constexpr std::size_t kMaxLetterlessChars = 20;
// Footnote markers: * section pilcrow dagger double-dagger.
constexpr char32_t kFootnoteMarks[] = {0x2A, 0xA7, 0xB6, 0x2020, 0x2021};

// The largest font size of a line's items, NaN sizes ignored; 0 for none.
float largest_size(const TextLine& line) {
  // `any` lets the first size that is a number in whatever its value, so the 0 returned at the end
  // can stand for "no usable size".
  float m = 0;
  bool any = false;
  for (const auto& item : line.items) {
    if (std::isnan(item.font_size)) continue;
    if (!any || item.font_size > m) m = item.font_size;
    any = true;
  }
  return any ? m : 0.0f;
}

// Counts the runs of a line parted by wide white. The white must exceed twice the larger of 6 and
// the line's largest size: at size 10 a white of 25 parts two pieces, one of 15 doesn't. A line
// without items is one piece.
std::size_t piece_count(const TextLine& line) {
  if (line.items.empty()) return 1;
  std::vector<std::pair<float, float>> spans;
  for (const auto& item : line.items) spans.emplace_back(item.x, item.x + item.width);
  common::stable_sort(spans, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
  const float limit = 2.0f * std::max(kMinPieceGapSize, largest_size(line));
  std::size_t pieces = 1;
  float r = spans.front().second;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - r > limit) ++pieces;
    // The furthest right edge so far is kept, not the last item's, so a short item lying within a
    // long one opens no false white after it.
    r = std::max(r, spans[i].second);
  }
  return pieces;
}

// The median size weighted by characters: with 30 characters at 8 and 70 at 10, the running count
// reaches half the total only at 10. A few large heads thus hardly move it. A page without items
// gets the default.
float page_body_size(const std::vector<TextLine>& lines, const std::vector<std::size_t>& order) {
  std::vector<std::pair<float, std::size_t>> sizes;
  std::size_t total = 0;
  for (std::size_t i : order) {
    for (const auto& item : lines[i].items) {
      const std::size_t n = fonts::text::char_count(item.text);
      sizes.emplace_back(item.font_size, n);
      total += n;
    }
  }
  if (sizes.empty()) return kDefaultBodySize;
  common::stable_sort(sizes, [](const auto& a, const auto& b) { return common::total_less(a.first, b.first); });
  std::size_t running = 0;
  for (const auto& [size, n] : sizes) {
    running += n;
    if (running * 2 >= total) return size;
  }
  return sizes.back().first;
}

// `order` must run down the page, since only positive drops count. Gaps of 12, 12, 14 and 30 give
// the upper median 14 and a threshold of 25.2; without any counted gap it is 21.6.
float gap_threshold(const std::vector<TextLine>& lines, const std::vector<std::size_t>& order) {
  std::vector<float> gaps;
  for (std::size_t k = 1; k < order.size(); ++k) {
    const float gap = lines[order[k - 1]].y - lines[order[k]].y;
    if (gap > kMinCountedGap) gaps.push_back(gap);
  }
  if (gaps.empty()) return kGapFactor * kDefaultBodySize;
  common::stable_sort(gaps, [](float a, float b) { return common::total_less(a, b); });
  return kGapFactor * gaps[gaps.size() >= 2 ? gaps.size() / 2 : 0];
}

}  // namespace

// `order` runs from the page's edge inward, so one routine serves top and bottom; the absolute
// differences make the direction of y irrelevant. Returns indices into `lines`, or nothing when
// the block must stay.
std::optional<std::vector<std::size_t>> match_edge_block(const std::vector<TextLine>& lines,
                                                         const std::vector<std::size_t>& order,
                                                         float gap_threshold, float body_size) {
  auto y = [&](std::size_t k) { return lines[order[k]].y; };
  std::vector<std::size_t> block;
  // The single outermost line is tried first; two lines form a block only if no wide gap follows
  // the first.
  if (order.size() >= 2 && std::fabs(y(0) - y(1)) >= gap_threshold) {
    block = {order[0]};
  } else if (order.size() >= 3 && std::fabs(y(1) - y(2)) >= gap_threshold) {
    block = {order[0], order[1]};
  } else {
    return std::nullopt;
  }

  std::string joined;
  for (std::size_t k = 0; k < block.size(); ++k) {
    if (k > 0) joined += ' ';
    joined += markdown::line_plain_text(lines[block[k]]);
  }
  const std::string_view text = fonts::text_utils::trim_ws(joined);
  const std::size_t chars = fonts::text::char_count(text);
  // The empty case must leave here: the first character and first word are read below without a
  // check.
  if (text.empty() || chars > kMaxBlockChars) return std::nullopt;

  std::size_t pieces = 0;
  for (std::size_t i : block) {
    const std::size_t p = piece_count(lines[i]);
    if (p > kMaxLetterPieces) return std::nullopt;
    pieces = std::max(pieces, p);
  }

  if (fonts::text_utils::contains_letter(text)) {
    for (std::size_t i : block) {
      // Every line of the block must be small: against a body of 10, a 9.5 line passes and a 10
      // line keeps the whole block in the text.
      if (!(largest_size(lines[i]) < kSmallPrintRatio * body_size)) return std::nullopt;
    }
    if (looks_like_list_or_heading(text) || is_enumerator_in_parentheses(text)) return std::nullopt;
    // Four bytes hold any one UTF-8 character, and only the first is looked at.
    const char32_t first = fonts::text::decode_utf8(text.substr(0, 4)).front();
    if (is_numeric_char(first)) return std::nullopt;
    if (std::find(std::begin(kFootnoteMarks), std::end(kFootnoteMarks), first) != std::end(kFootnoteMarks)) {
      return std::nullopt;
    }
    const auto words = fonts::text_utils::words(text);
    const auto word = fonts::text::decode_utf8(words.front());
    // A lone lower-case letter in front, as in "a Estimated", is read as a footnote's marker, so
    // the block stays.
    if (word.size() == 1 && fonts::text::is_lowercase(word[0])) return std::nullopt;
    return block;
  }
  // Text without letters, such as a bare "12", needn't be small print, but must be a single short
  // piece.
  if (pieces > kMaxLetterlessPieces || chars > kMaxLetterlessChars) return std::nullopt;
  if (lines_exceed_font_size(block, lines, body_size)) return std::nullopt;
  return block;
}

void mark_edge_blocks(const std::vector<TextLine>& lines, std::unordered_set<std::size_t>& removal) {
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < lines.size(); ++i) pages[lines[i].page].push_back(i);
  for (auto& [page, order] : pages) {
    // Top to bottom, as the gap threshold needs; lines at equal height keep their order in
    // `lines`.
    common::stable_sort(order, [&](std::size_t a, std::size_t b) { return common::total_greater(lines[a].y, lines[b].y); });
    // Shorter pages are left whole, before any median is taken from their few lines.
    if (order.size() < kMinPageLines) continue;
    const float body = page_body_size(lines, order);
    const float threshold = gap_threshold(lines, order);
    if (auto top = match_edge_block(lines, order, threshold, body)) removal.insert(top->begin(), top->end());
    // Both edges are judged by the same body size and threshold, taken from the whole page with
    // its edge lines included. Only indices are collected; `lines` stays unchanged.
    std::vector<std::size_t> reversed(order.rbegin(), order.rend());
    if (auto bottom = match_edge_block(lines, reversed, threshold, body)) removal.insert(bottom->begin(), bottom->end());
  }
}

}  // namespace folioscan::markdown::furniture
