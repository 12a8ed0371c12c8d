// The lines of one grid row, and the rows a body framed only at its ends
// holds: one a line where lines of a label beside figures run across it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// Items whose baselines differ by no more than this stand on one line.
constexpr float kLineBaselineJoin = 2.5f;
// A row splits at its lines when this many start rows: two are as often a
// label and its figures wrapped in every column.
constexpr std::size_t kMinRowSplitLines = 3;
// Baselines closer than this leave no room for an edge between them that
// item placement (its slack) honours.
constexpr float kMinLineSplitGap = 5.0f;

// "-", ":", "..", "–": a mark standing for a figure not given; any other
// sign ("+", "])") is no figure.
bool is_missing_figure(std::string_view t) {
  static constexpr std::string_view kWideMarks[] = {"\u2013", "\u2014", "\u2212", "\u2026"};
  bool mark = false;
  while (!t.empty()) {
    const char c = t.front();
    if (c == ' ') {
      t.remove_prefix(1);
      continue;
    }
    if (c == '-' || c == ':' || c == '.' || c == '*') {
      t.remove_prefix(1);
      mark = true;
      continue;
    }
    const auto wide = std::find_if(std::begin(kWideMarks), std::end(kWideMarks),
                                   [&](std::string_view m) { return t.starts_with(m); });
    if (wide == std::end(kWideMarks)) return false;
    t.remove_prefix(wide->size());
    mark = true;
  }
  return mark;
}

}  // namespace

bool is_figure_text(std::string_view t) {
  std::size_t digits = 0, letters = 0;
  for (unsigned char c : t) {
    digits += c >= '0' && c <= '9';
    letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
  }
  return digits > 0 && digits >= letters;
}

std::vector<RowLine> row_lines(const std::vector<std::vector<ItemEntry>>& row, std::size_t label_column) {
  std::vector<std::pair<std::size_t, ItemEntry>> all;
  for (std::size_t c = 0; c < row.size(); ++c)
    for (const auto& e : row[c]) all.emplace_back(c, e);
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return common::total_less(line_key(*b.second.second), line_key(*a.second.second));
  });
  std::vector<RowLine> lines;
  for (const auto& e : all) {
    const float key = line_key(*e.second.second);
    if (lines.empty() || !(std::fabs(lines.back().key - key) <= kLineBaselineJoin)) lines.push_back({key, {}, false});
    lines.back().entries.push_back(e);
  }
  const auto row_columns = static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const std::vector<ItemEntry>& cell) { return !cell.empty(); }));
  for (auto& l : lines) {
    std::vector<bool> seen(row.size(), false);
    std::size_t beside = 0, figures = 0;
    for (const auto& [c, e] : l.entries) {
      seen[c] = true;
      if (c == label_column) continue;
      ++beside;
      figures += is_figure_text(e.second->text) || is_missing_figure(e.second->text);
    }
    // A line that starts a row holds a label in the first column and mostly
    // figures or marks of none beside it ("Austria Single 25g 109 -"), across at least half
    // the row's columns; lines of prose in two columns start none, nor do
    // the ticks of two charts side by side in a wide frame.
    const auto reached = static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true));
    l.starts_row = label_column < seen.size() && seen[label_column] && figures > 0 && 2 * figures >= beside &&
                   reached >= 2 && 2 * reached >= row_columns;
  }
  return lines;
}

bool splits_at_lines(const std::vector<RowLine>& lines) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
                                                [](const RowLine& l) { return l.starts_row; })) >= kMinRowSplitLines;
}

SplitRows split_figure_line_rows(const std::vector<common::TextItem>& items, const std::vector<float>& column_edges,
                                 const std::vector<float>& row_edges, std::uint32_t page) {
  SplitRows out;
  const PlacedItems placed = place_items_in_grid(items, column_edges, row_edges, page);
  if (placed.cells.empty()) {
    out.edges = row_edges;
    out.origin.resize(row_edges.size() > 0 ? row_edges.size() - 1 : 0);
    for (std::size_t r = 0; r < out.origin.size(); ++r) out.origin[r] = r;
    return out;
  }
  std::size_t label_column = placed.cells.front().size();
  for (const auto& row : placed.cells)
    for (std::size_t c = 0; c < row.size() && c < label_column; ++c)
      if (!row[c].empty()) label_column = c;
  for (std::size_t r = 0; r < placed.cells.size(); ++r) {
    out.edges.push_back(row_edges[r]);
    out.origin.push_back(r);
    const auto lines = row_lines(placed.cells[r], label_column);
    if (!splits_at_lines(lines)) continue;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (!lines[i].starts_row || !(lines[i - 1].key - lines[i].key >= kMinLineSplitGap)) continue;
      out.edges.push_back((lines[i - 1].key + lines[i].key) * 0.5f);
      out.origin.push_back(r);
    }
  }
  out.edges.push_back(row_edges.back());
  return out;
}

}  // namespace folioscan::tables::detect_rects
