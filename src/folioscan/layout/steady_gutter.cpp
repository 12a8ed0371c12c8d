// The steady-gutter fallback of column detection.
//
// Every candidate x of the middle of the page is judged row by row: a row is
// crossed at x when one of its items (or a word space narrower than a
// gutter) covers it, split when x lies in a gap at least a gutter wide with
// text on both sides, and neutral when all of its text lies on one side. The
// longest run of rows that no row crosses must hold enough split rows whose
// two sides both run nearly full to the column edges, which justified or
// ragged prose does and a table of short cells does not.
//
// A short or uneven column holds too few rows beside the other to count as
// full on both sides, so a second test judges each side on its own: across
// the run no row crosses x, both sides hold text starting together at the
// top of the run, and most rows of each side run nearly full. A key and
// value list fails it (its values are short), and so does a table. Three
// columns are two gutters: the part beside the first that is wide enough
// for two columns is searched once more.
#include "folioscan/layout/steady_gutter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/ranges.h>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::layout {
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
// The clear-gutter test: each side needs this many rows, at least one of
// them full and full rows at least this share of its rows; the sides' top
// rows lie within this many row pitches of each other.
constexpr std::size_t kMinSideRows = 2;
constexpr float kMinSideFullShare = 0.5f;
constexpr float kTopAlignPitches = 2.5f;
// One of the sides is a column of some length.
constexpr std::size_t kMinLongerSideFull = 5;
// A full side of a row is printed over most of its extent, as words of a
// line are; the cells of a table row leave most of it white.
constexpr float kMinPrintedShare = 0.7f;
constexpr float kNoGutter = std::numeric_limits<float>::infinity();
// Two columns of prose hold a few thousand items; a page of far more is a
// drawing or hostile input, and is not searched row by row.
constexpr std::size_t kMaxItems = 20000;
// Items wider than this share of the page's text take no part in the
// column extent (as in the coverage histogram).
constexpr float kWideExtentShare = 0.6f;

enum class RowState : std::uint8_t { Neutral, Crossed, Split };

struct Block {
  float x0, x1;
};

struct Row {
  std::vector<Block> blocks;  // merged item extents, left to right
  float key = 0;
};

std::vector<Row> rows_of(const ItemRefs& items) {
  std::vector<std::pair<float, const common::TextItem*>> keyed;
  keyed.reserve(items.size());
  for (const common::TextItem* it : items)
    if (std::isfinite(it->x) && std::isfinite(item_right(*it)) && std::isfinite(extractor::line_key(*it)))
      keyed.emplace_back(extractor::line_key(*it), it);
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
    row.key = keyed[a].first;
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

std::size_t value_of(const Score& s) { return s.full; }
std::size_t value_of(std::size_t s) { return s; }

// Where a gutter is sought: the middle of [left, right], leaving a
// column's width on either side.
std::optional<std::pair<float, float>> middle_band(float left, float right) {
  const float w = right - left;
  const float lo = std::max(left + kBandLowShare * w, left + kMinColumnWidth);
  const float hi = std::min(left + kBandHighShare * w, right - kMinColumnWidth);
  if (!(hi > lo)) return std::nullopt;
  return std::pair{lo, hi};
}

// The first plateau of the best score over the band: the gutter's clear
// stretch, whose centre is the boundary.
template <typename S>
struct Plateau {
  S score{};
  float centre = 0;
};

// The positions searched across the band, left to right. Far from the
// origin a step can fall below the spacing of floats; the search then ends
// where the position stops advancing.
std::vector<float> band_positions(std::pair<float, float> band) {
  const auto [lo, hi] = band;
  const float step = std::max(1.0f, (hi - lo) / static_cast<float>(kMaxPositions));
  std::vector<float> out;
  for (float g = lo; g <= hi; g += step) {
    out.push_back(g);
    if (!(g + step > g)) break;
  }
  return out;
}

// `score_at(k)` scores the k-th position.
template <typename ScoreAt>
auto best_plateau(const std::vector<float>& positions, ScoreAt score_at) {
  using Score = decltype(score_at(std::size_t{0}));
  Score best{};
  float from = 0, to = 0;
  bool in_plateau = false;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const float g = positions[k];
    const Score s = score_at(k);
    if (value_of(s) > value_of(best)) {
      best = s;
      from = to = g;
      in_plateau = true;
    } else if (in_plateau && value_of(s) == value_of(best) && value_of(best) > 0) {
      to = g;
    } else {
      in_plateau = false;
    }
  }
  return Plateau<Score>{best, (from + to) * 0.5f};
}

// One side of a run of uncrossed rows: its rows, its full rows and the key
// of its top row.
struct Side {
  std::size_t rows = 0, full = 0;
  float top = 0;
  void add(bool is_full, float key) {
    if (rows++ == 0) top = key;
    full += is_full;
  }
  bool prose() const {
    return rows >= kMinSideRows && full >= 1 &&
           static_cast<float>(full) >= kMinSideFullShare * static_cast<float>(rows);
  }
};

struct ClearRun {
  Side left, right;
  std::size_t value() const { return left.full + right.full; }
};

// Blocks [from, to) of a row run over most of a side `width` wide, are
// printed over most of their extent and leave no white as wide as `gutter`
// between them: the labels of a grid stand as far apart as its columns.
bool full_side(const std::vector<Block>& bl, std::size_t from, std::size_t to, float width, float gutter) {
  const float extent = bl[to - 1].x1 - bl[from].x0;
  float printed = bl[from].x1 - bl[from].x0;
  for (std::size_t k = from + 1; k < to; ++k) {
    if (bl[k].x0 - bl[k - 1].x1 >= gutter) return false;
    printed += bl[k].x1 - bl[k].x0;
  }
  return extent >= kFullSideShare * width && printed >= kMinPrintedShare * extent;
}

bool accepted(const ClearRun& r, float pitch) {
  return r.left.prose() && r.right.prose() && std::max(r.left.full, r.right.full) >= kMinLongerSideFull &&
         std::fabs(r.left.top - r.right.top) <= kTopAlignPitches * pitch;
}

// The best accepted run of uncrossed rows at g, judging each side alone.
std::size_t clear_score_at(const std::vector<Row>& rows, float g, float left, float right, float pitch) {
  std::size_t best = 0;
  ClearRun run;
  auto close = [&] {
    if (accepted(run, pitch)) best = std::max(best, run.value());
    run = {};
  };
  for (const auto& row : rows) {
    const auto& bl = row.blocks;
    if (bl.empty()) continue;
    const auto it = std::lower_bound(bl.begin(), bl.end(), g, [](const Block& b, float v) { return b.x1 <= v; });
    const bool crossed = it != bl.end() && (it->x0 < g || (it != bl.begin() && it->x0 - (it - 1)->x1 < kMinGutterGap));
    if (crossed) {
      close();
      continue;
    }
    const auto mid = static_cast<std::size_t>(it - bl.begin());
    // A row with text on both sides measures its sides against the white
    // at g; a row on one side has none.
    const float gutter = mid > 0 && mid < bl.size() ? bl[mid].x0 - bl[mid - 1].x1 : kNoGutter;
    if (mid > 0) run.left.add(full_side(bl, 0, mid, g - left, gutter), row.key);
    if (mid < bl.size()) run.right.add(full_side(bl, mid, bl.size(), right - g, gutter), row.key);
  }
  close();
  return best;
}

// The median step between consecutive rows; rows come top down.
float row_pitch(const std::vector<Row>& rows) {
  std::vector<float> steps;
  for (std::size_t k = 1; k < rows.size(); ++k) steps.push_back(rows[k - 1].key - rows[k].key);
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

// The indices of the positions of `at` (ascending) after `from` (at or after
// it unless `from_open`) and before `to`.
std::pair<std::size_t, std::size_t> index_range(const std::vector<float>& at, float from, bool from_open, float to) {
  const auto a = from_open ? std::upper_bound(at.begin(), at.end(), from) : std::lower_bound(at.begin(), at.end(), from);
  const auto b = std::max(a, std::lower_bound(at.begin(), at.end(), to));
  return {static_cast<std::size_t>(a - at.begin()), static_cast<std::size_t>(b - at.begin())};
}

// Per position, whether some kMinLongerSideFull rows in a row leave it
// uncrossed: an accepted run holds that many, so elsewhere the clear score
// is 0 and need not be taken. A row is crossed inside a block, and from a
// block's start to its end when a gap narrower than a gutter precedes it
// (the test of `clear_score_at`). Rows of a line of prose across the page
// cross every position, and most pages end here. None when a block runs
// backwards (the blocks' order then is not the positions' order).
std::optional<std::vector<bool>> positions_with_long_runs(const std::vector<Row>& rows, const std::vector<float>& at) {
  const std::size_t n = at.size();
  std::vector<bool> out(n, false);
  // Rows are counted from 1; per position the count at the last row that
  // crossed it, and the count at the last row that crossed them all.
  std::vector<std::size_t> last_crossed(n, 0);
  std::size_t all_crossed = 0, counted = 0;
  std::vector<std::pair<std::size_t, std::size_t>> crossed;
  for (const auto& row : rows) {
    const auto& bl = row.blocks;
    if (bl.empty()) continue;
    ++counted;
    crossed.clear();
    for (std::size_t k = 0; k < bl.size(); ++k) {
      if (!(bl[k].x0 <= bl[k].x1)) return std::nullopt;
      const bool narrow = k > 0 && bl[k].x0 - bl[k - 1].x1 < kMinGutterGap;
      crossed.push_back(narrow ? index_range(at, bl[k - 1].x1, false, bl[k].x1) : index_range(at, bl[k].x0, true, bl[k].x1));
    }
    if (crossed.size() == 1 && crossed.front().first == 0 && crossed.front().second == n) {
      all_crossed = counted;
      continue;
    }
    std::size_t from = 0;
    auto uncrossed_until = [&](std::size_t to) {
      for (std::size_t i = from; i < to; ++i)
        if (counted - std::max(last_crossed[i], all_crossed) >= kMinLongerSideFull) out[i] = true;
    };
    for (const auto& [a, b] : crossed) {
      if (a >= b) continue;
      uncrossed_until(a);
      for (std::size_t i = a; i < b; ++i) last_crossed[i] = counted;
      from = std::max(from, b);
    }
    uncrossed_until(n);
  }
  return out;
}

// The centre of the widest plateau of the best clear score in the middle of
// [left, right], or none.
std::optional<float> clear_gutter(const std::vector<Row>& rows, float left, float right) {
  const float w = right - left;
  if (!(w >= 2 * kMinColumnWidth + kMinGutterGap)) return std::nullopt;
  const auto band = middle_band(left, right);
  if (!band) return std::nullopt;
  const float pitch = row_pitch(rows);
  const auto at = band_positions(*band);
  const auto possible = positions_with_long_runs(rows, at);
  const auto best = best_plateau(at, [&](std::size_t k) -> std::size_t {
    if (possible && !(*possible)[k]) return 0;
    return clear_score_at(rows, at[k], left, right, pitch);
  });
  if (best.score == 0) return std::nullopt;
  return best.centre;
}

// Rows cut to the blocks that lie wholly within [lo, hi].
std::vector<Row> rows_within(const std::vector<Row>& rows, float lo, float hi) {
  std::vector<Row> out;
  for (const auto& row : rows) {
    Row r;
    r.key = row.key;
    for (const auto& b : row.blocks)
      if (b.x0 >= lo && b.x1 <= hi) r.blocks.push_back(b);
    if (!r.blocks.empty()) out.push_back(std::move(r));
  }
  return out;
}

// The steady-gutter test proper: rows full on both sides.
std::optional<float> steady_gutter(const std::vector<Row>& rows, float left, float right, std::uint32_t page) {
  if (rows.size() < kMinFullRows) return std::nullopt;
  const auto band = middle_band(left, right);
  if (!band) return std::nullopt;
  const auto [lo, hi] = *band;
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
  const auto at = band_positions(*band);
  const auto found = best_plateau(at, [&](std::size_t k) { return score_at(rows, at[k], left, right); });
  const Score& best = found.score;
  if (best.full < kMinFullRows || static_cast<float>(best.full) < kMinFullShare * static_cast<float>(best.split))
    return std::nullopt;
  layout::log::layout().debug("page {}: steady gutter at x={} ({} full rows of {} split)", page, found.centre, best.full,
                             best.split);
  return found.centre;
}

}  // namespace

std::optional<std::vector<ColumnSpan>> steady_gutter_columns(const ItemRefs& items, float left, float right,
                                                             std::uint32_t page) {
  const float w = right - left;
  if (!(w >= 2 * kMinColumnWidth + kMinGutterGap) || items.size() > kMaxItems) return std::nullopt;
  const auto rows = rows_of(items);
  // Columns are judged within the extent of the column text: a title
  // across the page reaches past a last column left empty, and a side
  // measured to the page's edge is never full.
  float text_left = right, text_right = left;
  for (const common::TextItem* it : items) {
    const float r = item_right(*it);
    if (!std::isfinite(it->x) || !std::isfinite(r) || r - it->x > kWideExtentShare * w) continue;
    text_left = std::min(text_left, it->x);
    text_right = std::max(text_right, r);
  }
  if (!(text_right - text_left >= 2 * kMinColumnWidth + kMinGutterGap)) text_left = left, text_right = right;
  auto g = steady_gutter(rows, text_left, text_right, page);
  if (!g) g = clear_gutter(rows, text_left, text_right);
  if (!g) return std::nullopt;
  // A third column lies in the part wide enough to hold two.
  const auto inner = [&](float lo, float hi) { return clear_gutter(rows_within(rows, lo, hi), lo, hi); };
  std::vector<float> cuts{*g};
  if (auto l = inner(left, *g)) cuts.insert(cuts.begin(), *l);
  else if (auto r = inner(*g, right)) cuts.push_back(*r);
  layout::log::layout().debug("page {}: clear gutters at x={}", page, fmt::join(cuts, ", "));
  std::vector<ColumnSpan> spans;
  float from = left;
  for (float c : cuts) {
    spans.emplace_back(from, c);
    from = c;
  }
  spans.emplace_back(from, right);
  return spans;
}

}  // namespace folioscan::layout
