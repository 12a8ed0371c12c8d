// Runs of alike neighbours on a line, and the split of a wide run of figures.
#include <cmath>
#include <unordered_set>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/first_row_index.h"
#include "folioscan/tables/detect_heuristic/item_preparation.h"
#include "folioscan/tables/detect_heuristic/item_runs.h"
#include "folioscan/tables/detect_heuristic/orderings.h"
#include "folioscan/tables/row_routines.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Items of one line lie within this of the line's first item.
constexpr float kLineReach = 5.0f;
// A run takes items whose size is within this share of its first item's.
constexpr float kRunSizeShare = 0.2f;
// A neighbour joins when the gap lies within this share of the font size,
// with a space when the gap is more than the second share.
constexpr float kRunGapShare = 0.5f;
// At size 10, a gap of 0.5 joins without a space, 3 joins with one, and 6 ends the run.
constexpr float kRunSpaceShare = 0.08f;
// Only runs wider than this many font sizes are split into figures.
constexpr float kSplitWidthFactor = 20.0f;
constexpr std::size_t kMinSplitTokens = 3;
// Each piece takes this share of its even slot.
constexpr float kPieceWidthShare = 0.9f;

// Any character that is not a letter resets the pair, so "a 1 b" passes here and is left to the
// word checks of the split.
bool two_letters_in_a_row(std::string_view text) {
  bool prev = false;
  for (std::size_t i = 0; i < text.size();) {
    auto [c, len] = base::text::decode_at(text, i);
    const bool letter = fonts::text::is_letter(c);
    if (letter && prev) return true;
    prev = letter;
    i += len;
  }
  return false;
}

// Each of these dashes is three bytes in UTF-8, so is_numeric_token, which reads single bytes,
// refuses them.
bool is_dash_word(std::string_view w) { return w == "\u2012" || w == "\u2013" || w == "\u2014"; }

}  // namespace

// A line stays anchored to its first item and does not drift: with y values 100, 104 and 108 in
// input order, 104 joins the line at 100, while 108 is 8 away from it and opens another.
std::vector<ItemRow> item_rows(const std::vector<common::TextItem>& items) {
  std::vector<ItemRow> rows;
  FirstRowIndex lookup(kLineReach);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float y = items[i].y;
    if (auto r = lookup.find(y)) {
      rows[*r].second.emplace_back(i, &items[i]);
    } else {
      // The index must be taken before the push, while rows.size() is still the new line's
      // position.
      lookup.add(y, rows.size());
      rows.push_back({y, {{i, &items[i]}}});
    }
  }
  // Sorting waits until every item is placed: merge_runs compares neighbours only, and reordering
  // the rows makes the positions held in the lookup stale.
  for (auto& r : rows) sort_pairs_by_item_x_partial(r.second);
  order_rows_by_key_descending(rows);
  return rows;
}

// Greedy pass in which every entry lands in exactly one run. The merged item starts as a copy of
// the first, so whatever is not adjusted below, such as position and font size, stays the first
// item's.
std::vector<MergedItem> merge_runs(const std::vector<ItemRow>& rows, const std::unordered_set<std::size_t>& kept_apart) {
  std::vector<MergedItem> out;
  std::size_t total = 0;
  for (const auto& r : rows) total += r.second.size();
  out.reserve(total);
  for (const auto& [key, row] : rows) {
    (void)key;
    for (std::size_t i = 0; i < row.size();) {
      const common::TextItem& first = *row[i].second;
      MergedItem m{first, {row[i].first}};
      const common::TextItem* last = &first;
      float far_end = first.x + first.width;
      bool underline_seen[2] = {false, false}, strike_seen[2] = {false, false};
      underline_seen[first.underline] = true;
      strike_seen[first.strikethrough] = true;
      bool any_kept_apart = kept_apart.count(row[i].first) > 0;
      bool same_rise = true;
      bool form_field = first.kind == common::TextItemKind::FormField;
      const float fs = first.font_size;
      std::size_t j = i + 1;
      for (; j < row.size(); ++j) {
        const common::TextItem& next = *row[j].second;
        // Measured against the first item, so sizes cannot creep along a run: a first size of 10
        // takes 8 to 12. The negated form also ends the run on NaN.
        if (!(std::fabs(next.font_size - fs) <= kRunSizeShare * fs)) break;
        if (!common::is_upright(first.rotation) || !common::is_upright(next.rotation)) break;
        if (next.measured_width != first.measured_width) break;
        // True when some item already in the run has the opposite underline or strike state. Mixed
        // marking alone does not end a run; it does so only once a kept-apart item is involved on
        // either side.
        const bool flags_differ = underline_seen[!next.underline] || strike_seen[!next.strikethrough];
        if (flags_differ && (any_kept_apart || kept_apart.count(row[j].first) > 0)) break;
        // The gap runs from the end of the previous item, not from the furthest end so far. A
        // negative gap is an overlap, allowed up to half the font size.
        const float gap = next.x - (last->x + last->width);
        if (!(gap >= -kRunGapShare * fs && gap <= kRunGapShare * fs)) break;
        if (gap > kRunSpaceShare * fs) m.item.text += ' ';
        m.item.text += next.text;
        m.inputs.push_back(row[j].first);
        underline_seen[next.underline] = true;
        strike_seen[next.strikethrough] = true;
        any_kept_apart = any_kept_apart || kept_apart.count(row[j].first) > 0;
        same_rise = same_rise && next.rise == first.rise;
        form_field = form_field || next.kind == common::TextItemKind::FormField;
        far_end = std::max(far_end, next.x + next.width);
        last = &next;
      }
      if (j > i + 1) {
        // When ends of 50 and then 48 are joined, a measured run ends at 48 and any other at 50. A
        // lone item keeps its own width.
        m.item.width = (first.measured_width ? last->x + last->width : far_end) - first.x;
        if (!same_rise) m.item.rise = 0;
        if (form_field && m.item.kind == common::TextItemKind::Text) m.item.kind = common::TextItemKind::FormField;
      }
      out.push_back(std::move(m));
      // The item that ended the run opens the next one; j is at least i + 1, so the loop always
      // advances.
      i = j;
    }
  }
  return out;
}

// Checks characters, not number syntax: "(1,234)" and "1.2.3" pass, while empty text and "--" fail
// for want of a digit.
bool is_numeric_token(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
      continue;
    }
    switch (c) {
      case '%': case '(': case ')': case '+': case ',': case '-': case '.': break;
      default: return false;
    }
  }
  return digit;
}

std::optional<std::vector<common::TextItem>> split_numeric_run(const common::TextItem& item) {
  // At size 10 the run must be wider than 200; a NaN width is refused too.
  if (!(item.width > kSplitWidthFactor * item.font_size) || two_letters_in_a_row(item.text)) return std::nullopt;
  const auto words = base::text::split_white_space(item.text);
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto w = words[i];
    if (w == "$") {
      // A lone dollar sign is bound to the figure after it, so "$ 5 7 9" gives three tokens, not
      // four. Without a figure following, the whole split is refused.
      if (i + 1 < words.size() && is_numeric_token(words[i + 1])) {
        tokens.push_back("$ " + std::string(words[i + 1]));
        ++i;
        continue;
      }
      return std::nullopt;
    }
    // A lone "-" needs this branch, since is_numeric_token wants a digit. Lone signs such as "%"
    // or "(" refuse the split.
    if (w.size() == 1) {
      if ((w[0] >= '0' && w[0] <= '9') || w[0] == '-') {
        tokens.emplace_back(w);
        continue;
      }
      return std::nullopt;
    }
    if (is_numeric_token(w) || is_dash_word(w)) {
      tokens.emplace_back(w);
      continue;
    }
    // A word that is no figure: the run is text, and splitting it would
    // drop that word.
    return std::nullopt;
  }
  if (tokens.size() < kMinSplitTokens) return std::nullopt;
  // Slots are equal whatever the token lengths: a width of 300 with three tokens gives slots of
  // 100 and pieces 90 wide.
  const float slot = item.width / static_cast<float>(tokens.size());
  std::vector<common::TextItem> pieces;
  pieces.reserve(tokens.size());
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    common::TextItem p = item;
    p.text = std::move(tokens[k]);
    p.x = item.x + (static_cast<float>(k) + 0.5f) * slot;
    p.width = kPieceWidthShare * slot;
    pieces.push_back(std::move(p));
  }
  return pieces;
}

}  // namespace folioscan::tables::detect_heuristic
