// Recording tables and vetting borderless hypotheses.
#include "folioscan/markdown/page_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "folioscan/markdown/classify/classify.h"
#include "folioscan/markdown/markdown_log.h"
#include "folioscan/tables/shared_routines.h"

namespace folioscan::markdown {

bool record_page_table(PageTables& tables, std::uint32_t page, common::DetectedTable table,
                       const std::optional<ChartSplit>& chart_split, const TableDetectorSet& detectors) {
  if (is_prose_cell_table(table)) {
    markdown::log::markdown().debug("page {}: {}x{} table whose cells are paragraphs; left as text", page,
                                   table.rows.size(), table.columns.size());
    return false;
  }
  tables::drop_empty_columns(table);
  PlacedBlock block;
  block.markdown = detectors.render(table);
  if (block.markdown.empty()) {
    markdown::log::markdown().debug("page {}: {}x{} table renders to nothing; left as text", page, table.rows.size(),
                                   table.columns.size());
    return false;
  }
  tables.pages.insert(page);
  block.chart_split = chart_split;
  block.y = table.rows.empty() ? 0.0f : table.rows.front();
  block.x = table.columns.empty() ? 0.0f : table.columns.front();
  if (!table.columns.empty()) block.x_end = table.columns.back();
  tables.blocks[page].push_back(std::move(block));
  return true;
}

std::vector<std::size_t> global_indices_of(const std::vector<std::size_t>& positions,
                                           const std::vector<std::size_t>* group_index,
                                           const std::vector<std::size_t>* band_index,
                                           const std::vector<std::size_t>& page_globals) {
  std::vector<std::size_t> out;
  out.reserve(positions.size());
  for (std::size_t i : positions) {
    if (group_index) {
      if (i >= group_index->size()) continue;
      i = (*group_index)[i];
    }
    if (band_index) {
      if (i >= band_index->size()) continue;
      i = (*band_index)[i];
    }
    if (i >= page_globals.size()) continue;
    out.push_back(page_globals[i]);
  }
  return out;
}

bool takes_consumed_item(const std::vector<std::size_t>& globals, const ConsumedItems& consumed) {
  if (consumed.empty()) return false;
  for (std::size_t g : globals)
    if (consumed.count(g)) return true;
  return false;
}

namespace {

// Items closer than this to a gutter's x stand on its side still.
constexpr float kGutterSideTolerance = 2.0f;

// Whether one of the table's columns holds items on both sides of the
// gutter at `g`: the lines of two text columns read as one table column (a
// contents entry's page number and the prose beside it). An item goes to the
// column whose position lies nearest its left edge.
bool column_across_gutter(const std::vector<common::TextItem>& items, const common::DetectedTable& table, float g) {
  const std::size_t n = table.columns.size();
  if (n == 0) return false;
  std::vector<std::uint8_t> sides(n, 0);
  for (std::size_t i : table.item_indices) {
    if (i >= items.size()) continue;
    const auto& it = items[i];
    std::size_t col = 0;
    for (std::size_t k = 1; k < n; ++k)
      if (std::fabs(table.columns[k] - it.x) < std::fabs(table.columns[col] - it.x)) col = k;
    sides[col] |= it.x + it.width <= g + kGutterSideTolerance ? 1 : 2;
    if (sides[col] == 3) return true;
  }
  return false;
}

// The gutter the table's items lie on both sides of, none crossing it, with
// too few rows shared by the two sides or a table column on both sides;
// none when there is no such gutter.
std::optional<float> straddled_gutter(const std::vector<common::TextItem>& items, const common::DetectedTable& table,
                                      const std::vector<float>& gutters) {
  if (table.rows.empty()) return std::nullopt;
  for (float g : gutters) {
    // Per row: bit 1 a cell left of the gutter, bit 2 one right of it.
    std::vector<std::uint8_t> sides(table.rows.size(), 0);
    bool crossed = false;
    for (std::size_t i : table.item_indices) {
      if (i >= items.size()) continue;
      const auto& it = items[i];
      std::uint8_t side = 0;
      if (it.x + it.width <= g + kGutterSideTolerance) side = 1;
      else if (it.x >= g - kGutterSideTolerance) side = 2;
      if (side == 0) {
        crossed = true;
        break;
      }
      std::size_t row = 0;
      for (std::size_t k = 1; k < table.rows.size(); ++k)
        if (std::fabs(table.rows[k] - it.y) < std::fabs(table.rows[row] - it.y)) row = k;
      sides[row] |= side;
    }
    if (crossed) continue;
    if (column_across_gutter(items, table, g)) return g;
    std::size_t filled = 0, shared = 0, left = 0, right = 0;
    for (std::uint8_t s : sides) {
      filled += s != 0;
      shared += s == 3;
      left += (s & 1) != 0;
      right += (s & 2) != 0;
    }
    // Each side has rows of its own.
    if (left < kMinSideRows || right < kMinSideRows || left == shared || right == shared) continue;
    if (static_cast<float>(shared) < kMinSharedRowShare * static_cast<float>(filled)) return g;
  }
  return std::nullopt;
}

}  // namespace

void vet_heuristic_tables(const VettingContext& ctx, const std::vector<common::TextItem>& items,
                          const std::vector<std::size_t>& group_index) {
  if (items.size() < kMinVettedGroup) return;
  if (ctx.small_print_base > ctx.base_size) {
    VettingContext small = ctx, body = ctx;
    small.base_size = ctx.small_print_base;
    small.small_print_base = body.small_print_base = 0;
    small.small_print_only = true;
    vet_heuristic_tables(body, items, group_index);
    std::vector<common::TextItem> rest;
    std::vector<std::size_t> rest_index;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto global = global_indices_of({i}, &group_index, &ctx.band_index, ctx.page_globals);
      if (takes_consumed_item(global, ctx.consumed)) continue;
      rest.push_back(items[i]);
      rest_index.push_back(group_index[i]);
    }
    vet_heuristic_tables(small, rest, rest_index);
    return;
  }
  auto& log = markdown::log::markdown();
  std::vector<float> searched_apart;
  for (auto& table : ctx.detectors.heuristic(items, ctx.base_size, ctx.small_print_only, ctx.text_extent)) {
    const std::size_t r = table.rows.size(), c = table.columns.size();
    if (const auto g = straddled_gutter(items, table, ctx.column_gutters)) {
      log.debug("page {}: {}x{} table hypothesis over the column gutter at {:.0f}; each side searched apart",
                ctx.page, r, c, *g);
      if (std::find(searched_apart.begin(), searched_apart.end(), *g) == searched_apart.end())
        searched_apart.push_back(*g);
      continue;
    }
    if (ctx.fixed_pitch_sets_code_apart && classify::is_code_text(items, table.item_indices, true)) {
      log.debug("page {}: rejected {}x{} table hypothesis over lines of code", ctx.page, r, c);
      continue;
    }
    if (!ctx.was_split && is_parallel_prose_table(table)) {
      log.debug("page {}: rejected {}x{} parallel-prose table hypothesis", ctx.page, r, c);
      continue;
    }
    if (is_running_header_table(items, table, ctx.edge_keys)) {
      log.debug("page {}: rejected {}x{} running header/footer table hypothesis", ctx.page, r, c);
      continue;
    }
    // Whether or not the page was split into columns: a band may still hold
    // two text columns that the split did not see.
    if (is_wrapped_prose_table(table)) {
      log.debug("page {}: rejected {}x{} wrapped-prose table hypothesis", ctx.page, r, c);
      continue;
    }
    if (is_index_columns_table(table)) {
      log.debug("page {}: rejected {}x{} table of index entries read across their columns", ctx.page, r, c);
      continue;
    }
    if (runs_on_into_prose(items, table)) {
      log.debug("page {}: rejected {}x{} table whose rows run on into a paragraph", ctx.page, r, c);
      continue;
    }
    if (cuts_a_line(items, table)) {
      log.debug("page {}: rejected {}x{} table that cuts a line of text", ctx.page, r, c);
      continue;
    }
    // Read as contents lines, not as a grid.
    if (!table.is_contents_table && is_titled_contents_list(items, table)) table.is_contents_table = true;
    if (table.is_contents_table && ctx.one_column_of_band) {
      log.debug("page {}: {}x{} contents list in one column of the band left as text", ctx.page, r, c);
      continue;
    }
    const auto globals = global_indices_of(table.item_indices, &group_index, &ctx.band_index, ctx.page_globals);
    if (takes_consumed_item(globals, ctx.consumed)) {
      log.debug("page {}: skipped {}x{} table hypothesis over items already in a table", ctx.page, r, c);
      continue;
    }
    if (record_page_table(ctx.tables, ctx.page, std::move(table), ctx.chart_split, ctx.detectors)) {
      log.debug("page {}: recorded {}x{} borderless table", ctx.page, r, c);
      ctx.consumed.insert(globals.begin(), globals.end());
    }
  }
  if (searched_apart.empty()) return;
  // The sides between the gutters crossed, each searched with the gutters
  // inside it only (each search parts the items by a gutter more, so it
  // ends); an item across a gutter goes to neither side.
  std::sort(searched_apart.begin(), searched_apart.end());
  VettingContext side_ctx = ctx;
  side_ctx.one_column_of_band = true;
  for (std::size_t s = 0; s <= searched_apart.size(); ++s) {
    const float lo = s == 0 ? -std::numeric_limits<float>::infinity() : searched_apart[s - 1];
    const float hi = s == searched_apart.size() ? std::numeric_limits<float>::infinity() : searched_apart[s];
    side_ctx.column_gutters.clear();
    for (float g : ctx.column_gutters)
      if (g > lo && g < hi) side_ctx.column_gutters.push_back(g);
    std::vector<common::TextItem> side;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      if (it.x >= lo - kGutterSideTolerance && it.x + it.width <= hi + kGutterSideTolerance) {
        side.push_back(it);
        index.push_back(group_index[i]);
      }
    }
    vet_heuristic_tables(side_ctx, side, index);
  }
}

}  // namespace folioscan::markdown
