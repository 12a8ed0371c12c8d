// Lines of one justified paragraph parted at their stretched word spaces:
// the grid a narrow column's note or paragraph makes when each of its wide
// spaces reads as a gutter.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace folioscan::tables::detect_heuristic {
namespace {

using base::text::split_white_space;
using base::text::trim_white_space;

// Line ends agree within this share of the type size; a crossing is deeper
// than it.
constexpr float kFlushShare = 0.25f;
// A note's mark: at most this many bytes ("4", "12", "*", "†").
constexpr std::size_t kMaxMarkBytes = 3;

// A word: one piece of text, at least half of its characters letters.
bool is_word(std::string_view t) {
  if (t.empty() || split_white_space(t).size() != 1) return false;
  std::size_t letters = 0, chars = 0;
  for (std::size_t i = 0; i < t.size();) {
    auto [c, len] = base::text::decode_at(t, i);
    i += len;
    ++chars;
    if (fonts::text::is_letter(c)) ++letters;
  }
  return 2 * letters >= chars;
}

// A note's mark: a short number or a symbol ("4", "12", "*", "†").
bool is_mark(std::string_view t) {
  if (t.empty() || t.size() > kMaxMarkBytes) return false;
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  std::size_t at = 0;
  return !fonts::text::is_letter(base::text::decode_at(t, at).first);
}

// Every piece a word, or `limit` of them at most; a first piece may be a
// note's mark where `mark_allowed`.
bool words_only(std::string_view t, bool mark_allowed, std::size_t limit) {
  auto pieces = split_white_space(t);
  if (mark_allowed && pieces.size() >= 2 && is_mark(pieces.front())) pieces.erase(pieces.begin());
  if (pieces.empty() || pieces.size() > limit) return false;
  return std::all_of(pieces.begin(), pieces.end(), [](std::string_view w) { return is_word(w); });
}

bool is_visible(const common::TextItem& it) { return !trim_white_space(it.text).empty(); }

// A row's reach: (leftmost start, rightmost end); none for an empty row.
struct RowReach {
  float left = std::numeric_limits<float>::infinity(), right = -std::numeric_limits<float>::infinity();
  bool empty() const { return !(left <= right); }
};

RowReach reach_of(const std::vector<std::vector<IndexedItem>>& row) {
  RowReach r;
  for (const auto& cell : row)
    for (const auto& p : cell) {
      // A space item standing in a stretched gap marks no word's place.
      if (!is_visible(*p.second)) continue;
      r.left = std::fmin(r.left, p.second->x);
      r.right = std::fmax(r.right, p.second->x + std::fmax(p.second->width, 0.0f));
    }
  return r;
}

// The (start, end) of a cell's items; none for an empty cell.
RowReach cell_reach(const std::vector<IndexedItem>& cell) { return reach_of({cell}); }

}  // namespace

bool is_justified_paragraph(const ItemGrid& grid, const CellGrid& texts) {
  if (texts.size() != grid.size()) return false;
  // The lines that print something; a row position may hold none.
  std::vector<std::size_t> lines;
  std::vector<RowReach> reach;
  float size_sum = 0;
  std::size_t sized = 0;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const RowReach row = reach_of(grid[r]);
    if (row.empty()) continue;
    lines.push_back(r);
    reach.push_back(row);
    for (const auto& cell : grid[r])
      for (const auto& p : cell)
        if (is_visible(*p.second)) size_sum += p.second->font_size, ++sized;
  }
  if (lines.size() < kMinJustifiedRows || sized == 0) return false;
  const float tolerance = kFlushShare * size_sum / static_cast<float>(sized);
  if (!(tolerance > 0)) return false;

  // Each line fills the measure: all but the last end at the right edge,
  // all but the first (an indent, a hanging mark) start at the left one.
  float right = -std::numeric_limits<float>::infinity(), left = std::numeric_limits<float>::infinity();
  for (const auto& r : reach) right = std::fmax(right, r.right);
  for (std::size_t k = 1; k < reach.size(); ++k) left = std::fmin(left, reach[k].left);
  for (std::size_t k = 1; k < reach.size(); ++k)
    if (reach[k].left - left > tolerance) return false;
  std::vector<char> stretched(lines.size(), 0);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    stretched[k] = right - reach[k].right <= tolerance;
    if (!stretched[k] && k + 1 < lines.size()) return false;
  }

  // Every cell of a stretched line one word (the first line's first cell
  // may carry a note's mark before it); a last line short of the measure,
  // set with plain spaces, may hold several words to a cell.
  std::size_t parted = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::size_t filled = 0;
    for (const auto& cell : texts[lines[k]]) {
      const std::string_view t = trim_white_space(cell);
      if (t.empty()) continue;
      ++filled;
      const bool mark = k == 0 && filled == 1;
      if (!words_only(t, mark, stretched[k] ? 1 : std::numeric_limits<std::size_t>::max())) return false;
    }
    parted += stretched[k] && filled >= 2;
  }
  if (parted < kMinJustifiedRows) return false;

  // The "columns" of the stretched lines cross: a word of one column
  // reaches past the start of a word of the next one on another line. A
  // table's columns keep a gutter between them; words set to a measure fall
  // wherever their lengths put them.
  const std::size_t columns = grid[lines.front()].size();
  for (std::size_t c = 0; c + 1 < columns; ++c) {
    float end = -std::numeric_limits<float>::infinity(), start = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const auto& row = grid[lines[k]];
      if (!stretched[k] || c + 1 >= row.size()) continue;
      if (const auto a = cell_reach(row[c]); !a.empty()) end = std::fmax(end, a.right);
      if (const auto b = cell_reach(row[c + 1]); !b.empty()) start = std::fmin(start, b.left);
    }
    if (end - start > tolerance) return true;
  }
  return false;
}

}  // namespace folioscan::tables::detect_heuristic
