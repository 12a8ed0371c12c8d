/*
 * Sorts lists of item indices, tests whether a quarter-turned label stands across row edges, drops
 * table columns without text and reads short Roman numerals. The edge test starts from the
 * rotation test, and the numeral reader proves its sum by writing it back in canonical form. The
 * routines share no state; the index sort and the column drop work in place on the caller's data.
 */
#include "folioscan/tables/shared_routines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/text/unicode_space.h"
#include "folioscan/common/stable_sort.h"

namespace folioscan::tables {
namespace {

// An edge this close to either end of the item is where its text starts or
// ends, not one it stands across.
constexpr float kEdgeInset = 2.0f;
constexpr std::size_t kMinSpannedEdges = 2;
constexpr std::size_t kMaxNumeralBytes = 8;

std::uint32_t letter_value(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    case 'c': return 100;
    default: return 0;
  }
}

// Greedy from the largest pair down, so the table must stay in descending order with 9 ahead of 5
// and 4 ahead of 1: 14 takes "x", then "iv".
std::string canonical_numeral(std::uint32_t value) {
  static constexpr std::pair<std::uint32_t, const char*> kPairs[] = {
      {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
  std::string out;
  for (const auto& [v, letters] : kPairs) {
    while (value >= v) {
      out += letters;
      value -= v;
    }
  }
  return out;
}

}  // namespace

void sort_index_slice(std::vector<std::size_t>& indices) {
  if (indices.size() <= kIndexInsertionSortMax) {
    common::insertion_sort(indices.begin(), indices.end(), std::less<>{});
    return;
  }
  std::sort(indices.begin(), indices.end());
}

bool is_quarter_turned(float rotation) {
  // fmod keeps the sign of its argument, so -90 stays -90 here and the next line lifts it to 270.
  float r = std::fmod(rotation, 360.0f);
  if (r < 0) r += 360.0f;
  // NaN fails both ranges.
  return (r > 45.0f && r < 135.0f) || (r > 225.0f && r < 315.0f);
}

bool rotated_item_spans_edges(const common::TextItem& item, const std::vector<float>& edges, bool skip,
                              std::size_t skip_index) {
  if (!is_quarter_turned(item.rotation)) return false;
  // An item at y 100 with height 30 counts edges strictly between 102 and 128; one no taller than
  // 4 can hold none.
  const float lo = item.y + kEdgeInset, hi = item.y + item.height - kEdgeInset;
  std::size_t spanned = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (skip && i == skip_index) continue;
    if (lo < edges[i] && edges[i] < hi) ++spanned;
  }
  return spanned >= kMinSpannedEdges;
}

void drop_empty_columns(common::DetectedTable& table) {
  std::size_t width = 0;
  for (const auto& row : table.cells) width = std::max(width, row.size());
  if (width < 2) return;
  // Sized to the widest row, so the column indices of shorter rows stay in range; cells a row
  // lacks simply mark nothing.
  std::vector<bool> used(width, false);
  for (const auto& row : table.cells)
    for (std::size_t c = 0; c < row.size(); ++c)
      if (!base::text::trim_white_space(row[c]).empty()) used[c] = true;
  const auto kept = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
  if (kept == width || kept == 0) return;
  for (auto& row : table.cells) {
    std::vector<std::string> out;
    for (std::size_t c = 0; c < row.size(); ++c)
      if (used[c]) out.push_back(std::move(row[c]));
    row = std::move(out);
  }
  auto& cols = table.columns;
  if (cols.size() == width + 1) {
    // Edges: each kept column reaches from the right edge of the kept one
    // before it (or its own left edge, for the first) to its own right edge.
    std::vector<float> edges;
    // Edges 0, 10, 20, 30 become 0, 10, 30 when the middle column is empty, and 10, 20, 30 when
    // the first is.
    for (std::size_t c = 0; c < width; ++c) {
      if (!used[c]) continue;
      if (edges.empty()) edges.push_back(cols[c]);
      edges.push_back(cols[c + 1]);
    }
    cols = std::move(edges);
  } else if (cols.size() == width) {
    std::vector<float> positions;
    for (std::size_t c = 0; c < width; ++c)
      if (used[c]) positions.push_back(cols[c]);
    cols = std::move(positions);
  }
}

RomanNumeral is_roman_numeral(std::string_view text) {
  const std::string_view t = base::text::trim_white_space(text);
  if (t.empty() || t.size() > kMaxNumeralBytes) return {};
  std::string lower(t);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::int64_t total = 0;
  std::uint32_t largest = 0;
  // Read from the right, a letter smaller than the largest seen so far subtracts: "xiv" goes 5, 4,
  // 14.
  for (auto it = lower.rbegin(); it != lower.rend(); ++it) {
    const std::uint32_t v = letter_value(*it);
    if (v == 0) return {};
    if (v >= largest) {
      total += v;
      largest = v;
    } else {
      total -= v;
    }
  }
  // Enough small letters in front cancel the rest: "iiiiiv" sums to 0. The signed total lets this
  // be caught before the cast.
  if (total <= 0) return {};
  const auto value = static_cast<std::uint32_t>(total);
  // The sum alone would accept loose spellings: "iiii" gives 4, whose canonical form "iv" differs,
  // so it is no numeral.
  return {canonical_numeral(value) == lower, value};
}

}  // namespace folioscan::tables
