// Two text columns in one ruled column. A rule left out between two columns
// of a table leaves each cell holding both; read line by line their words
// interleave ("Quaerat ip Quisquam t Amet est l ..."). Where a gap runs down
// the column that no item of its body crosses, most rows hold text on both
// sides, and some cell stacks lines on both sides, the column is cut there.
#include <algorithm>
#include <cmath>

#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

// The gap must be at least this many type sizes wide.
constexpr float kMinGutterSizes = 1.0f;
// Body rows (below the column's first filled row) needed, and the share of
// them that must hold text on both sides.
constexpr std::size_t kMinBodyRows = 2;
constexpr std::size_t kBothSidesShareNum = 2, kBothSidesShareDen = 3;
// Lines of one cell closer than this share of the type size are one line.
constexpr float kSameLineShare = 0.5f;

float right_end(const common::TextItem& it) { return it.x + std::fmax(it.width, 0.0f); }

bool has_text(const ItemEntry& e) { return !is_empty_text(e.second->text); }

// Distinct lines among the entries, by line key.
std::size_t line_count(std::vector<float> keys, float size) {
  std::sort(keys.begin(), keys.end());
  std::size_t n = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (i == 0 || keys[i] - keys[i - 1] > kSameLineShare * size) ++n;
  return n;
}

struct Gutter {
  float left = 0, right = 0;  // the free band between the two sides
};

// The widest band no body item of the column crosses, between its items.
std::optional<Gutter> widest_gutter(const std::vector<const std::vector<ItemEntry>*>& body) {
  std::vector<std::pair<float, float>> spans;
  for (const auto* cell : body)
    for (const auto& e : *cell)
      if (has_text(e) && std::isfinite(e.second->x) && std::isfinite(right_end(*e.second)))
        spans.emplace_back(e.second->x, right_end(*e.second));
  if (spans.size() < 2) return std::nullopt;
  std::sort(spans.begin(), spans.end());
  std::optional<Gutter> best;
  float reach = spans.front().second;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first > reach && (!best || spans[i].first - reach > best->right - best->left))
      best = Gutter{reach, spans[i].first};
    reach = std::fmax(reach, spans[i].second);
  }
  return best;
}

// The x to cut column c at, when its cells read as two text columns.
std::optional<float> text_column_cut(const std::vector<std::vector<std::vector<ItemEntry>>>& cells, std::size_t c) {
  std::vector<const std::vector<ItemEntry>*> body;
  std::vector<float> sizes;
  bool header_seen = false;
  for (const auto& row : cells) {
    const auto& cell = row[c];
    if (std::none_of(cell.begin(), cell.end(), has_text)) continue;
    for (const auto& e : cell) sizes.push_back(std::fmax(e.second->font_size, e.second->height));
    // The first filled row may be a heading over both columns.
    if (header_seen) body.push_back(&cell);
    header_seen = true;
  }
  if (body.size() < kMinBodyRows) return std::nullopt;
  const auto gutter = widest_gutter(body);
  if (!gutter) return std::nullopt;
  const float size = median_of(sizes);
  if (!(gutter->right - gutter->left >= kMinGutterSizes * size)) return std::nullopt;
  std::size_t both = 0, stacked = 0;
  for (const auto* cell : body) {
    std::vector<float> left, right;
    for (const auto& e : *cell) {
      if (!has_text(e)) continue;
      (e.second->x >= gutter->right ? right : left).push_back(line_key(*e.second));
    }
    if (left.empty() || right.empty()) continue;
    ++both;
    if (line_count(std::move(left), size) >= 2 && line_count(std::move(right), size) >= 2) ++stacked;
  }
  if (both * kBothSidesShareDen < body.size() * kBothSidesShareNum || stacked == 0) return std::nullopt;
  return 0.5f * (gutter->left + gutter->right);
}

}  // namespace

std::vector<float> split_two_text_columns(const std::vector<common::TextItem>& items, std::vector<float> column_edges,
                                          const std::vector<float>& row_edges, std::uint32_t page,
                                          std::size_t max_edges) {
  const PlacedItems placed = place_items_in_grid(items, column_edges, row_edges, page);
  if (placed.cells.empty()) return column_edges;
  std::vector<float> out{column_edges.front()};
  for (std::size_t c = 0; c + 1 < column_edges.size(); ++c) {
    if (auto cut = text_column_cut(placed.cells, c)) {
      log().debug("  column {} holds two text columns: cut at {:.1f}", c, *cut);
      out.push_back(*cut);
    }
    out.push_back(column_edges[c + 1]);
  }
  return out.size() > max_edges ? column_edges : out;
}

}  // namespace folioscan::tables::detect_rects
