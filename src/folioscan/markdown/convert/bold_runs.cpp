/*
 * Joins runs of consecutive bold lines at about body size into single lines, so that a wrapped
 * bold heading becomes one. merge_bold_runs walks the lines once: is_bold_body_line finds a start,
 * bold_run_end extends it through continues_below, and limits on lines and words rule out long
 * runs. What remains is merged if it begins with a section number or has no overlapping neighbour
 * close above or below. Those neighbours come from a per-page index built before lines are moved
 * out.
 */
#include "folioscan/markdown/convert/bold_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "base/text/utf8.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

// The size range is half-open: with a base of 10, sizes from 9.5 up to but not including 12 count
// as body size.
constexpr float kBodyLow = 0.95f;
constexpr float kBodyHigh = 1.2f;
constexpr std::size_t kMinBoldRunLines = 2;
constexpr int kMaxSectionGroupDigits = 3;
constexpr int kMinSectionGroups = 2;
constexpr char kNoMergeVariable[] = "FOLIOSCAN_NO_MERGE";

constexpr float kInf = std::numeric_limits<float>::infinity();

// Horizontal extent of a line's items; NaN edges are passed over.
struct Extent {
  // The inverted start means an extent without a usable edge overlaps nothing, since no value is
  // above +infinity or below -infinity.
  float left = kInf;
  float right = -kInf;
};

Extent line_extent(const TextLine& line) {
  Extent e;
  for (const auto& it : line.items) {
    if (!std::isnan(it.x)) e.left = std::min(e.left, it.x);
    const float r = it.x + it.width;
    if (!std::isnan(r)) e.right = std::max(e.right, r);
  }
  return e;
}

// One page's lines with items, ascending by y, for the overlap look-ups.
struct PageRow {
  float y;
  Extent extent;
};
using PageIndex = std::unordered_map<std::uint32_t, std::vector<PageRow>>;

// Rows hold copies of y and extent rather than references, so they stay valid while
// merge_bold_runs moves items out of the lines. The ascending order is what the binary searches
// below depend on.
PageIndex index_pages(const std::vector<TextLine>& lines) {
  PageIndex index;
  for (const auto& l : lines) {
    // A NaN y is never within reach of a run, so it stays out of the index.
    if (l.items.empty() || std::isnan(l.y)) continue;
    index[l.page].push_back(PageRow{l.y, line_extent(l)});
  }
  for (auto& [page, rows] : index) common::stable_sort(rows, [](const PageRow& a, const PageRow& b) { return a.y < b.y; });
  return index;
}

// Both comparisons are strict, so extents that merely touch, such as 50 to 200 and 200 to 300, do
// not overlap.
bool overlaps(const Extent& run, const Extent& other) { return other.left < run.right && run.left < other.right; }

// Some line of the page lies above `y` by at most `thr` and overlaps the run.
bool overlap_above(const std::vector<PageRow>& rows, float y, float thr, const Extent& run) {
  // upper_bound skips rows at exactly y, so the run's own first line and others on its baseline
  // are not taken for neighbours.
  auto it = std::upper_bound(rows.begin(), rows.end(), y, [](float v, const PageRow& r) { return v < r.y; });
  for (; it != rows.end() && it->y - y <= thr; ++it)
    if (overlaps(run, it->extent)) return true;
  return false;
}

// Some line of the page lies below `y` by at most `thr` and overlaps the run.
bool overlap_below(const std::vector<PageRow>& rows, float y, float thr, const Extent& run) {
  // lower_bound gives the first row not below y; stepping back from there visits the rows strictly
  // below, nearest first, until one is out of reach.
  auto it = std::lower_bound(rows.begin(), rows.end(), y, [](const PageRow& r, float v) { return r.y < v; });
  while (it != rows.begin()) {
    --it;
    if (!(y - it->y <= thr)) break;
    if (overlaps(run, it->extent)) return true;
  }
  return false;
}

}  // namespace

// The first item sets the size: it must be in the body range, and every item must be bold and
// within the slack of it. One regular item disqualifies the line.
bool is_bold_body_line(const TextLine& line, float base) {
  if (line.items.empty()) return false;
  const float s = line.items.front().font_size;
  if (!(s >= kBodyLow * base && s < kBodyHigh * base)) return false;
  for (const auto& it : line.items)
    if (!it.bold || !(std::fabs(it.font_size - s) < kBoldRunSizeSlack)) return false;
  return true;
}

// The gap must be positive, so two pieces on the same baseline do not continue each other. NaN
// positions fail the comparisons and end the run.
bool continues_below(const TextLine& a, const TextLine& b, float thr) {
  if (a.page != b.page) return false;
  const float gap = a.y - b.y;
  if (!(gap > 0 && gap <= thr)) return false;
  return std::fabs(line_left(a) - line_left(b)) <= kBoldRunIndentSlack;
}

// Reads the half-open range [first, last) and returns start when no item has a usable right edge.
float max_right_edge(const TextLine* first, const TextLine* last, float start) {
  float edge = start;
  for (const TextLine* l = first; l != last; ++l)
    for (const auto& it : l->items) {
      const float r = it.x + it.width;
      if (!std::isnan(r)) edge = std::max(edge, r);
    }
  return edge;
}

// "2.1 Scope" reads two groups, then a space and a letter, and passes; "2.1. Scope" passes too.
// "1. Scope" has one group, "2.1Scope" lacks the space, and "2024.1 Scope" has a group of four
// digits, so these fail.
bool starts_with_section_number(std::string_view text) {
  std::size_t i = 0;
  int groups = 0;
  while (true) {
    std::size_t j = i;
    while (j < text.size() && j - i < static_cast<std::size_t>(kMaxSectionGroupDigits) && text[j] >= '0' &&
           text[j] <= '9')
      ++j;
    if (j == i) break;                                         // no digits: the reading stops
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') return false;  // a group of four digits
    if (j >= text.size() || text[j] != '.') {
      i = j;
      ++groups;  // a group not followed by "." ends the reading; it still counts as read
      break;
    }
    ++groups;
    i = j + 1;
  }
  if (groups < kMinSectionGroups) return false;
  const std::string_view rest = text.substr(i);
  const auto c = first_char(rest);
  if (!c || !chars::is_white_space(*c)) return false;
  const auto after = first_char(chars::trim(rest));
  return after && fonts::text::is_letter(*after);
}

// Returns the index of the run's last line, inclusive. lines[k] must already be a bold body line,
// as only its successors are tested. Each line is compared with the one before it, not with the
// first, so small indents can add up along a run.
std::size_t bold_run_end(const std::vector<TextLine>& lines, std::size_t k, float base, float thr) {
  std::size_t l = k;
  while (l + 1 < lines.size() && is_bold_body_line(lines[l + 1], base) && continues_below(lines[l], lines[l + 1], thr))
    ++l;
  return l;
}

// The value itself is not interpreted: setting the variable to "0" requests no merging just as "1"
// does. merge_bold_runs does not consult this, so the caller has to.
bool no_merge_requested() {
  const char* v = std::getenv(kNoMergeVariable);
  return v != nullptr && base::text::is_valid_utf8(v);
}

std::vector<TextLine> merge_bold_runs(std::vector<TextLine> lines, float base, float thr) {
  // The overlap look-ups read the whole list, so its index is built before
  // any line moves to the output; documents without bold body lines skip it.
  const bool any = std::any_of(lines.begin(), lines.end(), [&](const TextLine& l) { return is_bold_body_line(l, base); });
  if (!any) return lines;
  const PageIndex index = index_pages(lines);
  std::vector<TextLine> out;
  out.reserve(lines.size());
  std::size_t k = 0;
  while (k < lines.size()) {
    if (!is_bold_body_line(lines[k], base)) {
      out.push_back(std::move(lines[k++]));
      continue;
    }
    const std::size_t l = bold_run_end(lines, k, base, thr);
    const std::size_t n = l - k + 1;
    bool merge = false;
    if (n >= kMinBoldRunLines && n <= kMaxBoldRunLines) {
      std::size_t words = 0;
      for (std::size_t j = k; j <= l; ++j) words += word_count(markdown::line_plain_text(lines[j]));
      if (words <= kMaxBoldRunWords) {
        Extent run;
        for (std::size_t j = k; j <= l; ++j)
          for (const auto& it : lines[j].items)
            if (!std::isnan(it.x)) run.left = std::min(run.left, it.x);
        run.right = max_right_edge(&lines[k], &lines[l] + 1, -kInf);
        const auto rows = index.find(lines[k].page);
        bool above = false, below = false;
        if (rows != index.end()) {
          // The search upward starts at the run's first line and the one downward at its last,
          // which keeps the run's own lines out of both.
          above = overlap_above(rows->second, lines[k].y, thr, run);
          below = overlap_below(rows->second, lines[l].y, thr, run);
        }
        const bool section =
            starts_with_section_number(chars::trim(markdown::line_plain_text(lines[k])));
        // A section number allows the merge in either case; without one, a neighbour on either
        // side prevents it, as the run may be part of a larger block of text.
        merge = above ? section : (!below || section);
      }
    }
    if (merge) {
      // The merged line keeps the first line's page and y; the later lines contribute only their
      // items, in reading order.
      TextLine merged = std::move(lines[k]);
      for (std::size_t j = k + 1; j <= l; ++j)
        for (auto& it : lines[j].items) merged.items.push_back(std::move(it));
      out.push_back(std::move(merged));
    } else {
      for (std::size_t j = k; j <= l; ++j) out.push_back(std::move(lines[j]));
    }
    // The whole run is passed over even when it was not merged, so an overlong run is never
    // retried from its second line and merged in part.
    k = l + 1;
  }
  return out;
}

}  // namespace folioscan::markdown::convert
