// Caption and label rows above a borderless table's body: a title line that
// fills one cell, a row of "Key:" labels, a repeated group heading. The scan
// walks from the top and stops at the first row that reads as a table row.
#include <set>

#include "base/text/unicode_space.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Filled shares of a row's cells: at or above the first it reads as a table
// row, below the second as a caption.
constexpr float kTableFill = 0.4f;
constexpr float kCaptionFill = 0.3f;
// A row with repeated texts is a group heading when one of this many rows
// below it reads as a table row.
constexpr std::size_t kRepeatLookahead = 3;

struct RowShape {
  std::size_t filled = 0, labels = 0, numerics = 0;
  float fill = 0;
  bool repeated = false, caption = false;
  // Every filled cell a few words that end no sentence: header words.
  bool header_words = true;
};

constexpr std::size_t kMaxHeaderWords = 4;

// "Table 3", "Figure 2:": the word and a figure.
bool is_caption_start(std::string_view t) {
  for (std::string_view word : {"Table ", "Figure "})
    if (t.size() > word.size() && t.substr(0, word.size()) == word && t[word.size()] >= '0' && t[word.size()] <= '9')
      return true;
  return false;
}

RowShape shape_of(const std::vector<std::string>& row, std::size_t width) {
  RowShape s;
  std::set<std::string_view> seen;
  for (const auto& c : row) {
    const auto t = base::text::trim_white_space(c);
    if (t.empty()) continue;
    if (s.filled++ == 0) s.caption = is_caption_start(t);
    if (t.back() == '.' || base::text::split_white_space(t).size() > kMaxHeaderWords) s.header_words = false;
    if (is_label_text(t)) ++s.labels;
    if (is_numeric_cell_text(t)) ++s.numerics;
    if (!seen.insert(t).second) s.repeated = true;
  }
  s.fill = width == 0 ? 0.0f : static_cast<float>(s.filled) / static_cast<float>(width);
  return s;
}

bool table_like(const RowShape& s) { return s.numerics > 1 || s.fill >= kTableFill; }

}  // namespace

bool is_label_text(std::string_view t) {
  if (t.size() >= 2 && t.back() == ':') return true;
  return t.find(": ") != std::string_view::npos && !is_numeric_cell_text(t);
}

std::size_t leading_caption_rows(const CellGrid& grid) {
  if (grid.empty()) return 0;
  const std::size_t width = grid.front().size();
  std::vector<RowShape> shapes;
  shapes.reserve(grid.size());
  for (const auto& row : grid) shapes.push_back(shape_of(row, width));

  // True when row e starts the table.
  auto final_check = [&](std::size_t e) {
    const auto& s = shapes[e];
    if (s.fill >= kTableFill) return true;
    if (e + 1 == shapes.size()) return false;
    const auto& next = shapes[e + 1];
    // An upper header level: a few cells, each over a group of the full
    // header row below it.
    if (s.fill < kCaptionFill)
      return s.filled >= 2 && s.header_words && !s.caption && s.labels == 0 && next.fill >= kTableFill &&
             next.labels == 0;
    if (next.fill >= kTableFill) return next.labels == 0;
    return next.labels == 0 && next.numerics > 1;
  };

  for (std::size_t e = 0; e < shapes.size(); ++e) {
    const auto& s = shapes[e];
    bool stop = false;
    if (s.filled == 0) {
      stop = final_check(e);
    } else if (s.labels > 0 && (s.filled <= 2 * s.labels || s.fill < kCaptionFill)) {
      stop = false;
    } else if (s.filled == 1) {
      stop = final_check(e);
    } else if (s.numerics >= 2) {
      stop = true;
    } else if (s.repeated) {
      bool below = false;
      for (std::size_t k = e + 1; k < shapes.size() && k <= e + kRepeatLookahead; ++k) below = below || table_like(shapes[k]);
      stop = below ? false : final_check(e);
    } else {
      stop = final_check(e);
    }
    if (stop) return e;
  }
  return 0;
}

}  // namespace folioscan::tables::detect_heuristic
