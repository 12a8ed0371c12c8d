// The steady-gutter fallback of column detection.
//
// Every candidate x of the middle of the page is judged row by row: a row is
// crossed at x when one of its items (or a word space narrower than a
// gutter) covers it, split when x lies in a gap at least a gutter wide with
// text on both sides, and neutral when all of its text lies on one side. The
// longest run of rows that no row crosses must hold enough split rows whose
// two sides both run nearly full to the column edges, which justified or
// ragged prose does and a table of short cells does not.
#include "folioscan/layout/steady_gutter.h"

#include <algorithm>
#include <cmath>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/layout_routines.h"
#include "folioscan/fonts/item_text_utils.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"

namespace folioscan::extractor::layout {
namespace {

// Both columns must be wide enough for running text.
constexpr float kMinColumnWidth = 120.0f;
// The gutter lies in the middle of the page: two columns, not a margin note.
constexpr float kBandLowShare = 0.3f, kBandHighShare = 0.7f;
// Narrower gaps are word spaces, even in loose justified lines.
constexpr float kMinGutterGap = 6.0f;
constexpr float kRowKeyGap = 3.0f;
// The candidate positions of one page, at most this many (1 point apart on
// ordinary pages, so the work stays items x positions).
constexpr std::size_t kMaxPositions = 512;
// A side of a row is full when it covers this share of its column.
constexpr float kFullSideShare = 0.6f;
// The run must hold this many rows full on both sides, and they must be at
// least this share of its split rows.
constexpr std::size_t kMinFullRows = 10;
constexpr float kMinFullShare = 0.5f;
// Two columns of prose hold a few thousand items; a page of far more is a
// drawing or hostile input, and is not searched row by row.
constexpr std::size_t kMaxItems = 20000;

enum class RowState : std::uint8_t { Neutral, Crossed, Split };

struct Block {
  float x0, x1;
};

struct Row {
  std::vector<Block> blocks;  // merged item extents, left to right
};

std::vector<Row> rows_of(const ItemRefs& items) {
  std::vector<std::pair<float, const TextItem*>> keyed;
  keyed.reserve(items.size());
  for (const TextItem* it : items)
    if (std::isfinite(it->x) && std::isfinite(item_right(*it)) && std::isfinite(line_key(*it)))
      keyed.emplace_back(line_key(*it), it);
  common::sort_f32_keyed_desc(keyed);
  std::vector<Row> rows;
  std::size_t a = 0;
  while (a < keyed.size()) {
    std::size_t b = a + 1;
    while (b < keyed.size() && std::fabs(keyed[a].first - keyed[b].first) < kRowKeyGap) ++b;
    std::vector<Block> ext;
    for (std::size_t k = a; k < b; ++k) ext.push_back({keyed[k].second->x, item_right(*keyed[k].second)});
    std::sort(ext.begin(), ext.end(), [](const Block& l, const Block& r) { return l.x0 < r.x0; });
    Row row;
    for (const auto& e : ext) {
      if (!row.blocks.empty() && e.x0 <= row.blocks.back().x1) row.blocks.back().x1 = std::max(row.blocks.back().x1, e.x1);
      else row.blocks.push_back(e);
    }
    rows.push_back(std::move(row));
    a = b;
  }
  return rows;
}

struct RowAt {
  RowState state = RowState::Neutral;
  bool full = false;  // split with both sides full
};

RowAt judge(const Row& row, float g, float left, float right) {
  const auto& bl = row.blocks;
  if (bl.empty() || bl.front().x0 >= g || bl.back().x1 <= g) return {};
  // The first block ending after g.
  const auto it = std::lower_bound(bl.begin(), bl.end(), g, [](const Block& b, float v) { return b.x1 <= v; });
  if (it == bl.begin() || it == bl.end()) return {};
  if (it->x0 < g) return {RowState::Crossed, false};
  const Block& before = *(it - 1);
  if (it->x0 - before.x1 < kMinGutterGap) return {RowState::Crossed, false};
  const bool full = before.x1 - bl.front().x0 >= kFullSideShare * (g - left) &&
                    bl.back().x1 - it->x0 >= kFullSideShare * (right - g);
  return {RowState::Split, full};
}

struct Score {
  std::size_t full = 0, split = 0;
};

// The best run of uncrossed rows at g.
Score score_at(const std::vector<Row>& rows, float g, float left, float right) {
  Score best, run;
  for (const auto& row : rows) {
    const RowAt r = judge(row, g, left, right);
    if (r.state == RowState::Crossed) {
      run = {};
      continue;
    }
    if (r.state == RowState::Split) {
      ++run.split;
      run.full += r.full;
    }
    if (run.full > best.full) best = run;
  }
  return best;
}

}  // namespace

std::optional<std::vector<ColumnSpan>> steady_gutter_columns(const ItemRefs& items, float left, float right,
                                                             std::uint32_t page) {
  const float w = right - left;
  if (!(w >= 2 * kMinColumnWidth + kMinGutterGap) || items.size() > kMaxItems) return std::nullopt;
  const auto rows = rows_of(items);
  if (rows.size() < kMinFullRows) return std::nullopt;
  const float lo = std::max(left + kBandLowShare * w, left + kMinColumnWidth);
  const float hi = std::min(left + kBandHighShare * w, right - kMinColumnWidth);
  if (!(hi > lo)) return std::nullopt;
  // Most one-column pages end here: their word spaces are narrower than a
  // gutter, so too few rows have a wide gap in the middle at all.
  std::size_t wide_gap_rows = 0;
  for (const auto& row : rows)
    for (std::size_t k = 1; k < row.blocks.size(); ++k)
      if (row.blocks[k].x0 - row.blocks[k - 1].x1 >= kMinGutterGap && row.blocks[k].x0 > lo &&
          row.blocks[k - 1].x1 < hi) {
        ++wide_gap_rows;
        break;
      }
  if (wide_gap_rows < kMinFullRows) return std::nullopt;
  const float step = std::max(1.0f, (hi - lo) / static_cast<float>(kMaxPositions));
  // The plateau of the best score: the gutter's clear stretch, whose centre
  // is the boundary.
  Score best;
  float from = 0, to = 0;
  bool in_plateau = false;
  for (float g = lo; g <= hi; g += step) {
    const Score s = score_at(rows, g, left, right);
    if (s.full > best.full) {
      best = s;
      from = to = g;
      in_plateau = true;
    } else if (in_plateau && s.full == best.full && best.full > 0) {
      to = g;
    } else {
      in_plateau = false;
    }
  }
  if (best.full < kMinFullRows || static_cast<float>(best.full) < kMinFullShare * static_cast<float>(best.split))
    return std::nullopt;
  const float split = (from + to) * 0.5f;
  layout_log::layout().debug("page {}: steady gutter at x={} ({} full rows of {} split)", page, split, best.full,
                             best.split);
  return std::vector<ColumnSpan>{{left, split}, {split, right}};
}

}  // namespace folioscan::extractor::layout
