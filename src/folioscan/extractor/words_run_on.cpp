// Cell padding between runs of one line: see words_run_on.h.
#include "folioscan/extractor/words_run_on.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor {
namespace {

// Text of one column starts at one x to a hundredth of an inch or so: the
// same left edge plus the same padding, written with two decimals.
constexpr float kColumnStartTolerance = 0.3f;
// Lines besides the joined one that must start text there: one more line
// could be chance, two lines of a column are its edge.
constexpr std::size_t kColumnStartLines = 2;
// The other lines lie within this many font sizes of the joined one: a
// table's rows, not lines far down the page that start there by chance.
constexpr float kColumnStartReach = 15.0f;
// White past a trailing space, as a share of the font size: one string's word
// spaces lie inside it, and strings of one line written one after the other
// abut; cells leave their two paddings less the space (0.05 cm a side or more).
constexpr float kGapAfterSpace = 0.05f;
// White with no space glyph: a third of an em, past the word spaces of most
// faces (a quarter to 0.28 of an em; TeX's third of an em stretches past it,
// but TeX's cells lie a whole em apart and part on the gap alone).
constexpr float kGapWithoutSpace = 0.33f;
// A gap past this share of the font size sets text off as a column's: the
// gap that parts runs.
constexpr float kClearGap = 0.5f;
// The other lines' text is of the joined line's size to this share: a
// heading over a page's columns is none of theirs.
constexpr float kSizeShare = 0.1f;
// Starts looked at per junction: a page of many lines starting at one x (a
// margin) is not walked whole for each.
constexpr std::size_t kMaxStartsScanned = 256;
// A junction's gap with no space glyph, as a share of the font size: from
// past the kerning and abutting of strings of one word up to short of the
// half em that parts a list's label from its text.
constexpr float kJunctionGapMin = 0.15f;
constexpr float kJunctionGapMax = 0.45f;
// A contents line's leader: this many dots in a row.
constexpr std::size_t kLeaderDots = 3;

// Whether a junction lies in a contents line's leader: dots on both sides,
// or a leader's dots before it (its page number after). Leaders come as
// runs of dots or as one dot an item.
bool in_leader(std::string_view before, std::string_view after) {
  std::size_t dots = 0;
  while (dots < before.size() && before[before.size() - 1 - dots] == '.') ++dots;
  if (dots >= kLeaderDots || (dots > 0 && dots == before.size())) return true;
  return dots > 0 && after.starts_with('.');
}

}  // namespace

ColumnStarts::ColumnStarts(const std::vector<LinePlan>& plans) {
  for (std::size_t l = 0; l < plans.size(); ++l) {
    const LinePlan& plan = plans[l];
    if (plan.right_to_left || !std::isfinite(plan.y)) continue;
    for (std::size_t k = 0; k < plan.items.size(); ++k) {
      const common::TextItem& it = *plan.items[k];
      if (!std::isfinite(it.x) || !(it.font_size > 0)) continue;
      if (k > 0) {
        // Only text set off plainly: a line's first, or one past a gap
        // no word space reaches (the words of a justified line start
        // anywhere).
        const common::TextItem& before = *plan.items[k - 1];
        if (plan.keep_content_order || !(it.x - (before.x + std::fmax(before.width, 0.0f)) > kClearGap * it.font_size))
          continue;
      }
      starts_.push_back({plan.page, it.x, plan.y, it.font_size, l});
    }
  }
  std::sort(starts_.begin(), starts_.end(), [](const Start& a, const Start& b) {
    return std::tie(a.page, a.x, a.line) < std::tie(b.page, b.x, b.line);
  });
}

bool ColumnStarts::shared_by_other_lines(std::uint32_t page, float x, float y, float font_size,
                                         std::size_t line) const {
  if (!std::isfinite(x) || !std::isfinite(y) || !(font_size > 0)) return false;
  const float reach = kColumnStartReach * font_size;
  auto it = std::lower_bound(starts_.begin(), starts_.end(), Start{page, x - kColumnStartTolerance, 0, 0},
                             [](const Start& a, const Start& b) { return std::tie(a.page, a.x) < std::tie(b.page, b.x); });
  std::vector<std::size_t> others;
  const auto stop = it + static_cast<std::ptrdiff_t>(
                             std::min<std::size_t>(kMaxStartsScanned, static_cast<std::size_t>(starts_.end() - it)));
  for (; it != stop && it->page == page && it->x <= x + kColumnStartTolerance; ++it) {
    if (it->line == line || !(std::fabs(it->y - y) <= reach) ||
        !(std::fabs(it->font_size - font_size) <= kSizeShare * font_size) ||
        std::find(others.begin(), others.end(), it->line) != others.end())
      continue;
    others.push_back(it->line);
    if (others.size() >= kColumnStartLines) return true;
  }
  return false;
}

ColumnJunctions::ColumnJunctions(const std::vector<LinePlan>& plans) {
  for (std::size_t l = 0; l < plans.size(); ++l) {
    const LinePlan& plan = plans[l];
    if (plan.right_to_left || plan.keep_content_order || !std::isfinite(plan.y)) continue;
    for (std::size_t k = 1; k < plan.items.size() && k < plan.texts.size(); ++k) {
      const common::TextItem& before = *plan.items[k - 1];
      const common::TextItem& it = *plan.items[k];
      if (!std::isfinite(it.x) || !std::isfinite(before.x) || !(it.font_size > 0)) continue;
      const float end = before.x + std::fmax(before.width, 0.0f);
      if (!narrow_junction_gap(plan.texts[k - 1], plan.texts[k], it.x - end, it.font_size)) continue;
      junctions_.push_back({plan.page, before.x, end, it.x, plan.y, it.font_size, l});
    }
  }
  std::sort(junctions_.begin(), junctions_.end(), [](const Junction& a, const Junction& b) {
    return std::tie(a.page, a.end, a.line) < std::tie(b.page, b.end, b.line);
  });
}

bool ColumnJunctions::shared_by_other_lines(std::uint32_t page, float before_x, float end, float start, float y,
                                            float font_size, std::size_t line) const {
  if (!std::isfinite(before_x) || !std::isfinite(end) || !std::isfinite(start) || !std::isfinite(y) ||
      !(font_size > 0))
    return false;
  const float reach = kColumnStartReach * font_size;
  auto it = std::lower_bound(junctions_.begin(), junctions_.end(), Junction{page, 0, end - kColumnStartTolerance},
                             [](const Junction& a, const Junction& b) {
                               return std::tie(a.page, a.end) < std::tie(b.page, b.end);
                             });
  std::vector<std::size_t> others;
  bool starts_differ = false;
  const auto stop = it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                             kMaxStartsScanned, static_cast<std::size_t>(junctions_.end() - it)));
  for (; it != stop && it->page == page && it->end <= end + kColumnStartTolerance; ++it) {
    if (it->line == line || !(std::fabs(it->start - start) <= kColumnStartTolerance) ||
        !(std::fabs(it->y - y) <= reach) || !(std::fabs(it->font_size - font_size) <= kSizeShare * font_size) ||
        std::find(others.begin(), others.end(), it->line) != others.end())
      continue;
    others.push_back(it->line);
    starts_differ = starts_differ || std::fabs(it->before_x - before_x) > kColumnStartTolerance;
    if (others.size() >= kColumnStartLines && starts_differ) return true;
  }
  return false;
}

bool narrow_junction_gap(std::string_view buffer, std::string_view next_text, float gap, float font_size) {
  if (!(font_size > 0)) return false;
  if (chars::ends_with_white_space(buffer) || chars::starts_with_white_space(next_text)) return false;
  // A leader joins an entry to its page number: a contents line, no cells.
  if (in_leader(buffer, next_text)) return false;
  return gap >= kJunctionGapMin * font_size && gap <= kJunctionGapMax * font_size;
}

bool padding_gap(std::string_view buffer, std::string_view next_text, float gap, float font_size) {
  if (!(font_size > 0)) return false;
  const bool space = chars::ends_with_white_space(buffer) || chars::starts_with_white_space(next_text);
  return gap >= (space ? kGapAfterSpace : kGapWithoutSpace) * font_size;
}

}  // namespace folioscan::extractor
