// One stack of horizontal rules of equal extent, with short vertical rules
// between its columns and a header line just above its top rule.
#include <algorithm>
#include <cmath>

#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/whitespace_columns.h"
#include "folioscan/tables/detect_rects/detect_rects.h"

namespace folioscan::tables::detect_lines {
namespace {

constexpr float kMinGroupWidth = 100.0f;
constexpr float kMinGroupHeight = 20.0f;
constexpr std::size_t kMaxInteriorEdges = 24;
// The header line sits within this far above the top rule.
constexpr float kHeaderReach = 30.0f;

bool foreign_rule_in_box(const std::vector<RuleLine>& horizontal, const RuleGroup& group, const RuleBox& b) {
  for (const auto& r : horizontal) {
    if (!(r.position >= b.bottom - kAcross && r.position <= b.top + kAcross && r.end >= b.left - kAlong &&
          r.start <= b.right + kAlong))
      continue;
    if (std::find(group.begin(), group.end(), r) == group.end()) return true;
  }
  return false;
}

// Vertical rules at both outer edges, each from the bottom rule to the top
// one: a closed box, with nothing of the table above its top rule.
bool boxed(const std::vector<RuleLine>& vertical, const RuleBox& b) {
  const auto side = [&](float x) {
    return std::any_of(vertical.begin(), vertical.end(), [&](const RuleLine& v) {
      return std::fabs(v.position - x) <= kAlong && v.start <= b.bottom + kAcross && v.end >= b.top - kAcross;
    });
  };
  return side(b.left) && side(b.right);
}

}  // namespace

std::optional<common::DetectedTable> grid_from_rule_group(const std::vector<common::TextItem>& items,
                                                  const std::vector<RuleLine>& horizontal,
                                                  const std::vector<RuleLine>& vertical, std::uint32_t page,
                                                  RuleGroup group) {
  namespace dr = detect_rects;
  const RuleBox b = rule_box(group);
  if (!(b.right - b.left >= kMinGroupWidth) || !(b.top - b.bottom >= kMinGroupHeight)) return std::nullopt;
  if (boxed(vertical, b)) return std::nullopt;
  std::vector<float> xs;
  for (const auto& v : vertical)
    if (vertical_spans_group(v, b)) xs.push_back(v.position);
  xs = dr::merge_close_edges(std::move(xs), kEdgeSnap);
  if (xs.empty() || xs.size() > kMaxInteriorEdges) return std::nullopt;
  std::vector<float> columns{b.left};
  columns.insert(columns.end(), xs.begin(), xs.end());
  columns.push_back(b.right);
  auto row_edges = dr::merge_close_edges(rule_positions(group), kEdgeSnap);
  if (row_edges.size() <= 2) return std::nullopt;
  std::sort(row_edges.begin(), row_edges.end(), [](float a, float c) { return total_less(c, a); });
  auto grid = dr::assign_items_to_grid(items, columns, row_edges, page);
  const std::size_t ncols = columns.size() - 1;
  if (count_nonempty_rows(grid.cells) < 2 || count_columns_with_content(grid.cells, ncols) != ncols)
    return std::nullopt;
  const std::vector<RuleLine> header_band{{b.top + kHeaderReach, b.left, b.right}, {b.top + kAcross, b.left, b.right}};
  const auto header_rows = group_items_into_rows(items, header_band, page);
  if (header_rows.empty()) return std::nullopt;
  // The line just above the top rule may be the table's caption, which the
  // rule keeps apart from the rows.
  {
    for (const auto& row : header_rows) {
      std::string line;
      for (const auto& entry : row.entries) {
        if (!line.empty()) line += ' ';
        line += trimmed(entry.second->text);
      }
      if (is_table_caption(line)) return std::nullopt;
      // A phrase run across the column rules is a caption or a title, no
      // header of the columns.
      if (!phrases_head_columns(row, columns)) return std::nullopt;
    }
  }
  std::vector<std::string> header(ncols);
  std::vector<const common::TextItem*> previous(ncols, nullptr);
  std::vector<std::size_t> header_items;
  for (const auto& row : header_rows) {
    for (const auto& [index, item] : row.entries) {
      const float centre = item->x + 0.5f * item->width;
      std::optional<std::size_t> col;
      for (std::size_t c = 0; c < ncols; ++c)
        if (columns[c] <= centre && centre <= columns[c + 1]) {
          col = c;
          break;
        }
      if (!col) return std::nullopt;
      cell_text::push_item_text(header[*col], previous[*col], *item, trimmed(item->text));
      header_items.push_back(index);
    }
  }
  const bool foreign = foreign_rule_in_box(horizontal, group, b);
  if (std::any_of(header.begin() + 1, header.end(), [](const std::string& s) { return s.empty(); })) return std::nullopt;
  if (!header[0].empty() && foreign) return std::nullopt;
  CellGrid cells;
  cells.push_back(std::move(header));
  for (auto& r : grid.cells) cells.push_back(std::move(r));
  auto indices = std::move(grid.item_indices);
  indices.insert(indices.end(), header_items.begin(), header_items.end());
  sort_unique(indices);
  std::vector<float> rows{header_rows.front().key};
  rows.insert(rows.end(), row_edges.begin(), row_edges.end() - 1);
  return new_detected_table(std::move(columns), std::move(rows), std::move(cells), std::move(indices));
}

}  // namespace folioscan::tables::detect_lines
