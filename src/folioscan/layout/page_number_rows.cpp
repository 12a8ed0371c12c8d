// Page-number detection within one page: the page's items cut into rows and
// each row into segments, and the rules that decide from one segment whether
// a margin number is part of the text (`in_text`) or page furniture.
//
// A row with three or more number-like segments (or items: a table's cells
// may run together into one segment) is a row of table data, not a footer:
// its candidates are part of the text whatever their segments say, so a table
// at the foot of a page keeps its numbers.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/page_number_passes.h"

namespace folioscan::layout::page_numbers {
namespace {

// An item joins a row when its height is less than this from the row's first item. With a first
// item at 50, one at 48 joins (2 < 3) and one at 46 opens a new row.
constexpr float kRowGap = 3.0f;
// The widest gap inside a segment, in multiples of the largest font size met in it so far: at size
// 10 a gap of 15 still joins, a wider one splits.
constexpr float kSegmentGapSizes = 1.5f;
// Number-like items that make one segment dense, provided one of them is a plain number that is no
// candidate.
constexpr std::size_t kMinDenseNumbers = 3;
// Letters and digits a line needs beside its numbers to count as a running line: "Journal of" has
// nine and passes, "Page" has four and does not.
constexpr std::size_t kMinRunningContext = 8;
// Number-like segments that make a row table data.
constexpr std::size_t kMinDataSegments = 3;

using Segment = std::vector<std::size_t>;

// Only `a` is folded to lower case, so `b` must be given in lower case: ("Page", "page") match,
// ("page", "Page") do not.
bool ascii_ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

bool all_numeric(std::string_view t) {
  const std::u32string cs = extractor::chars::to_u32(t);
  if (cs.empty()) return false;
  for (char32_t c : cs)
    if (!extractor::chars::is_digit(c)) return false;
  return true;
}

bool all_ascii_digits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// White space does not count as text here: "12 34" gives false, "1,234" gives true for its comma,
// and an empty string gives false.
bool has_non_numeric_char(std::string_view t) {
  for (char32_t c : extractor::chars::to_u32(t))
    if (!extractor::chars::is_digit(c) && !extractor::chars::is_white_space(c)) return true;
  return false;
}

bool has_letter(std::string_view t) {
  for (char32_t c : extractor::chars::to_u32(t))
    if (extractor::chars::is_letter(c)) return true;
  return false;
}

}  // namespace

// Sorts by falling y, then rising x, and cuts wherever the height leaves the current row. The
// total order gives NaN coordinates a fixed place, where a plain `<` would break the sort.
std::vector<std::vector<std::size_t>> page_rows(const std::vector<common::TextItem>& items, std::vector<std::size_t> idx) {
  common::stable_sort(idx, [&](std::size_t a, std::size_t b) {
    const float ya = items[a].y, yb = items[b].y;
    if (common::total_order_key(ya) != common::total_order_key(yb)) return common::total_greater(ya, yb);
    return common::total_less(items[a].x, items[b].x);
  });
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t i : idx) {
    // Measured from the row's first item, not its last, so a row cannot drift down the page in
    // small steps. The negated test also sends a NaN height to a new row.
    if (rows.empty() || !(std::fabs(items[rows.back().front()].y - items[i].y) < kRowGap)) rows.emplace_back();
    rows.back().push_back(i);
  }
  return rows;
}

namespace {

// Every item of the row lands in exactly one segment, and segments come out left to right.
std::vector<Segment> row_segments(const std::vector<common::TextItem>& items, std::vector<std::size_t> row) {
  // Items of one row may differ slightly in height, and `page_rows` orders by x only at equal
  // heights, so the row is sorted again by x alone.
  common::stable_sort(row, [&](std::size_t a, std::size_t b) { return common::total_less(items[a].x, items[b].x); });
  std::vector<Segment> segs;
  std::size_t k = 0;
  while (k < row.size()) {
    Segment s{row[k]};
    const common::TextItem& first = items[row[k]];
    float right = first.x + extractor::effective_item_width(first);
    float size = first.font_size;
    std::size_t j = k + 1;
    for (; j < row.size(); ++j) {
      const common::TextItem& it = items[row[j]];
      // The item under test counts towards the size before its gap is judged: after text of size
      // 10, an item of size 12 may stand 18 away and still join.
      size = std::fmax(size, it.font_size);
      if (it.x - right > kSegmentGapSizes * size) break;
      s.push_back(row[j]);
      // The right edge never moves back, so a short item lying over a long one does not open a
      // false gap after it.
      right = std::fmax(right, it.x + extractor::effective_item_width(it));
    }
    segs.push_back(std::move(s));
    k = j;
  }
  return segs;
}

std::string_view trimmed(const common::TextItem& it) { return extractor::chars::trim(it.text); }

// Holds references to the arguments of `mark_segments`, so it must not outlive that call. An empty
// `limit` switches the value rule off.
struct SegmentContext {
  const std::vector<common::TextItem>& items;
  const Candidates& cands;
  std::optional<std::uint32_t> limit;
  PageNumberMarks& marks;
  RunningLines& running;
};

void record_running_line(SegmentContext& ctx, const Segment& s, const std::string& context_text,
                         const std::vector<std::pair<std::size_t, std::uint32_t>>& edge) {
  if (edge.empty() || context_text.empty()) return;
  std::size_t alnum = 0;
  for (char32_t c : extractor::chars::to_u32(context_text)) alnum += extractor::chars::is_letter(c) || extractor::chars::is_digit(c);
  if (alnum < kMinRunningContext) return;
  // One candidate outside the fixed margin bands keeps the whole line from being recorded.
  for (std::size_t i : s)
    if (ctx.cands[i] && !(ctx.items[i].y < kBottomBand || ctx.items[i].y > kTopBand)) return;
  // Numbers become a placeholder and runs of white space a single space, so "Journal of Examples
  // 12" and "Journal of Examples 14" share the key "Journal of Examples {number}".
  std::string key;
  for (std::size_t i : s) {
    if (!key.empty()) key += ' ';
    if (ctx.cands[i]) {
      key += "{number}";
    } else {
      std::string piece;
      for (const auto& w : fonts::text_utils::words(ctx.items[i].text)) {
        if (!piece.empty()) piece += ' ';
        piece += w;
      }
      key += piece;
    }
  }
  ctx.running[key].push_back({ctx.items[s.front()].page, ctx.items[s.front()].y, edge});
}

// Looks at what surrounds the candidates first, then gives each candidate its verdict.
// `number_like` counts candidates too, while the letter, marked and plain flags come only from the
// other items.
void mark_segment(SegmentContext& ctx, const Segment& s) {
  const auto& items = ctx.items;
  const auto& cands = ctx.cands;
  const std::size_t m = s.size();
  bool has_letters = false, has_marked = false, has_plain = false, any_cand = false;
  std::size_t number_like = 0;
  for (std::size_t i : s) {
    const std::string_view t = trimmed(items[i]);
    const bool nl = is_numeric_without_letters(t);
    number_like += nl;
    if (cands[i]) {
      any_cand = true;
      continue;
    }
    has_letters = has_letters || has_letter(items[i].text);
    has_marked = has_marked || (nl && has_non_numeric_char(t));
    has_plain = has_plain || all_numeric(t);
  }
  const bool dense = number_like >= kMinDenseNumbers && has_plain;
  // Tested before the early return, since this segment has no letters and might not get past it.
  // The dashes are flagged along with the number.
  if (m == 3 && trimmed(items[s[0]]) == "-" && cands[s[1]] && trimmed(items[s[2]]) == "-")
    for (std::size_t i : s) ctx.marks.furniture[i] = true;
  // A candidate with no telling neighbours leaves here with both flags false, which
  // `page_number_mask` takes as a page number to remove.
  if (!(any_cand && (has_letters || has_marked || dense))) return;

  std::string segment_text, context_text;
  for (std::size_t i : s) {
    const std::string_view t = trimmed(items[i]);
    if (t.empty()) continue;
    if (!segment_text.empty()) segment_text += ' ';
    segment_text.append(t);
    if (cands[i]) continue;
    if (!context_text.empty()) context_text += ' ';
    context_text.append(t);
  }
  const bool reads_as_number = fonts::text_utils::is_page_number_text(segment_text);
  std::vector<std::pair<std::size_t, std::uint32_t>> edge;
  // Only a candidate at the first or last place of the segment can be the number of a running
  // line.
  for (std::size_t k = 0; k < m; ++k)
    if (cands[s[k]] && (k == 0 || k + 1 == m)) edge.emplace_back(s[k], *cands[s[k]]);
  record_running_line(ctx, s, context_text, edge);

  auto carries_text = [&](std::size_t i) { return !cands[i] && has_non_numeric_char(items[i].text); };
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t i = s[k];
    if (!cands[i]) continue;
    const bool prev_text = k > 0 && carries_text(s[k - 1]);
    const bool next_text = k + 1 < m && carries_text(s[k + 1]);
    // The limit catches numbers with no text directly beside them: in "Total", "5", "150" on ten
    // pages, 150 follows a number, but the segment has letters and 150 exceeds the limit of 100.
    ctx.marks.in_text[i] = prev_text || next_text || dense || (has_letters && ctx.limit && *cands[i] > *ctx.limit);
    if (!reads_as_number) continue;
    const bool prev_page = k > 0 && ascii_ieq(trimmed(items[s[k - 1]]), "page");
    const bool next_of = k + 1 < m && ascii_ieq(trimmed(items[s[k + 1]]), "of");
    const bool dashes = k > 0 && k + 1 < m && trimmed(items[s[k - 1]]) == "-" && trimmed(items[s[k + 1]]) == "-";
    // In "Page 7" the 7 is also `in_text` because of the word before it; `furniture` outranks that
    // in `page_number_mask`.
    if (prev_page || next_of || dashes) ctx.marks.furniture[i] = true;
  }
  // For "Page", "3", "of", "12" as separate items all four are flagged, so the words and the total
  // go with the number. The total need not be a candidate.
  if (reads_as_number && m >= 4 && ascii_ieq(trimmed(items[s[0]]), "page") && cands[s[1]] &&
      ascii_ieq(trimmed(items[s[2]]), "of") && all_ascii_digits(trimmed(items[s[3]])))
    for (std::size_t k = 0; k < 4; ++k) ctx.marks.furniture[s[k]] = true;
}

bool segment_is_number_like(const std::vector<common::TextItem>& items, const Segment& s) {
  std::string t;
  for (std::size_t i : s) {
    if (!t.empty()) t += ' ';
    t.append(trimmed(items[i]));
  }
  return is_numeric_without_letters(t);
}

}  // namespace

std::optional<std::uint32_t> number_limit(std::uint32_t page_count) {
  // Multiplied in 64 bits so that the overflow can be seen. Ten pages give 40, raised to the floor
  // of 100; thirty give 120.
  const std::uint64_t four = std::uint64_t{4} * page_count;
  if (four > 0xFFFFFFFFull) return std::nullopt;
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(four), 100);
}

void mark_segments(const std::vector<common::TextItem>& items, const Candidates& cands, std::uint32_t page_count,
                   PageNumberMarks& marks, RunningLines& running) {
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const common::TextItem& it = items[i];
    if (it.kind != common::TextItemKind::Text && it.kind != common::TextItemKind::FormField) continue;
    // Blank items would stand between a number and its words and hide them from the neighbour
    // tests in `mark_segment`.
    if (trimmed(it).empty()) continue;
    pages[it.page].push_back(i);
  }
  SegmentContext ctx{items, cands, number_limit(page_count), marks, running};
  // The map visits pages in ascending order, so the occurrences under each running line's key are
  // in page order too.
  for (auto& [page, idx] : pages) {
    for (auto& row : page_rows(items, std::move(idx))) {
      // Every rule needs a candidate in the row.
      if (std::none_of(row.begin(), row.end(), [&](std::size_t i) { return cands[i].has_value(); })) continue;
      const auto segs = row_segments(items, std::move(row));
      std::size_t numeric_segments = 0, numeric_items = 0;
      for (const auto& s : segs) {
        mark_segment(ctx, s);
        numeric_segments += segment_is_number_like(items, s);
        // Counted by item as well as by segment: "3", "14" and "25" set close together form one
        // segment but three items.
        for (std::size_t i : s) numeric_items += is_numeric_without_letters(trimmed(items[i]));
      }
      if (numeric_segments < kMinDataSegments && numeric_items < kMinDataSegments) continue;
      // The count is complete only after the row's last segment, so this comes after the segment
      // rules and overrules an `in_text` they left false. Flags in `furniture` stay as they are.
      for (const auto& s : segs)
        for (std::size_t i : s)
          if (cands[i]) marks.in_text[i] = true;
    }
  }
}

}  // namespace folioscan::layout::page_numbers
