/*
 * Matches the cells of a structure tree to a page's text items and reduces them to what a table
 * layout needs. build_mcid_index comes first; the cell lookups then need that index together with
 * the same items and page it was built from. match_cell orders and joins the items that
 * cell_entries finds, and the remaining functions read texts, indices and left edges from the
 * matched rows. Returned pointers lead into the caller's rows and items, which must outlive them.
 */
#include "folioscan/tables/detect_struct/matching_routines.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "folioscan/tables/cell_text.h"

namespace folioscan::tables::detect_struct {

McidIndex build_mcid_index(const std::vector<common::TextItem>& items, std::uint32_t page) {
  McidIndex index;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].page == page && items[i].mcid) index[*items[i].mcid].push_back(i);
  return index;
}

std::vector<const StructRow*> rows_on_page(const std::vector<StructRow>& rows, std::uint32_t page) {
  std::vector<const StructRow*> out;
  for (const auto& row : rows) {
    // One reference to the page is enough, so a row that spans two pages is listed for both, and a
    // row without content for neither.
    const bool on_page = std::any_of(row.begin(), row.end(), [page](const StructCell& c) {
      return std::any_of(c.content.begin(), c.content.end(), [page](const McidRef& r) { return r.page == page; });
    });
    if (on_page) out.push_back(&row);
  }
  return out;
}

std::vector<IndexedItem> cell_entries(const StructCell& cell, const std::vector<common::TextItem>& items,
                                      const McidIndex& index, std::uint32_t page) {
  std::vector<IndexedItem> out;
  std::set<std::int64_t> taken;
  for (const auto& ref : cell.content) {
    if (ref.page != page) continue;
    const auto it = index.find(ref.mcid);
    // Repeats are judged by id, not by item: references 4, 7, 4 give the items of 4, then those of
    // 7.
    if (it == index.end() || !taken.insert(ref.mcid).second) continue;
    for (std::size_t i : it->second) out.emplace_back(i, &items[i]);
  }
  return out;
}

MatchedCell match_cell(const StructCell& cell, const std::vector<common::TextItem>& items, const McidIndex& index,
                       std::uint32_t page) {
  auto entries = cell_entries(cell, items, index, page);
  // The direction is settled for the whole cell before sorting, because the texts are joined in
  // sorted order.
  if (items_text_mostly_rtl(entries))
    tables::sort_indexed_items_visual_order(entries);
  else
    sort_indexed_items_by_baseline_then_x(entries);
  // A cell that reaches no item returns as it starts here, with no indices and no edges, which is
  // how callers tell it is unmatched.
  MatchedCell m;
  const common::TextItem* previous = nullptr;
  for (const auto& [i, item] : entries) {
    cell_text::push_item_text(m.text, previous, *item, item->text);
    m.item_indices.push_back(i);
    // fmin and fmax pass over a NaN operand.
    m.left_x = m.left_x ? std::fmin(*m.left_x, item->x) : item->x;
    m.max_y = m.max_y ? std::fmax(*m.max_y, item->y) : item->y;
  }
  return m;
}

std::optional<float> cell_items_min_x(const StructCell& cell, const std::vector<common::TextItem>& items,
                                      const McidIndex& index, std::uint32_t page) {
  std::optional<float> acc;
  for (const auto& ref : cell.content) {
    if (ref.page != page) continue;
    const auto it = index.find(ref.mcid);
    if (it == index.end()) continue;
    // An id named twice needs no check here, as it cannot change a minimum.
    for (std::size_t i : it->second) acc = acc ? std::fmin(*acc, items[i].x) : items[i].x;
  }
  return acc;
}

std::vector<std::string> row_cell_texts(const MatchedRow& row) {
  std::vector<std::string> out;
  out.reserve(row.size());
  for (const auto& c : row) out.push_back(c.text);
  return out;
}

// Appends to `out` without clearing it, so one list can gather several rows; repeats are left in.
void row_item_indices(const MatchedRow& row, std::vector<std::size_t>& out) {
  for (const auto& c : row) out.insert(out.end(), c.item_indices.begin(), c.item_indices.end());
}

namespace {

std::size_t cells_with_left_x(const MatchedRow& row) {
  return static_cast<std::size_t>(
      std::count_if(row.begin(), row.end(), [](const MatchedCell& c) { return c.left_x.has_value(); }));
}

}  // namespace

const MatchedRow& row_with_most_matched_cells(const std::vector<MatchedRow>& rows) {
  const MatchedRow* best = &rows.front();
  std::size_t best_count = cells_with_left_x(*best);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::size_t n = cells_with_left_x(rows[r]);
    if (n >= best_count) {
      best = &rows[r];
      best_count = n;
    }
  }
  return *best;
}

// Cells without an edge are skipped, so entry k need not belong to cell k. A result shorter than
// the row shows that some cell had none.
std::vector<float> matched_cell_left_xs(const MatchedRow& row) {
  std::vector<float> out;
  for (const auto& c : row)
    if (c.left_x) out.push_back(*c.left_x);
  return out;
}

std::vector<float> matched_cell_left_xs(const std::vector<const MatchedCell*>& cells) {
  std::vector<float> out;
  for (const auto* c : cells)
    if (c->left_x) out.push_back(*c->left_x);
  return out;
}

std::vector<float> all_matched_cell_left_xs(const std::vector<MatchedRow>& rows) {
  std::vector<float> out;
  for (const auto& row : rows) {
    auto xs = matched_cell_left_xs(row);
    out.insert(out.end(), xs.begin(), xs.end());
  }
  return out;
}

std::vector<const MatchedCell*> non_empty_cells(const MatchedRow& row) {
  std::vector<const MatchedCell*> out;
  for (const auto& c : row)
    if (!c.item_indices.empty() || !c.text.empty() || c.left_x) out.push_back(&c);
  return out;
}

}  // namespace folioscan::tables::detect_struct
