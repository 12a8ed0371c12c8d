// The borderless detector's driver: preparation, the small-font pass, the
// body-font pass, and the mapping of a table's final items back to the
// caller's items.
#include "folioscan/tables/detect_heuristic/heuristic_tables.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/detect_heuristic/item_preparation.h"
#include "folioscan/tables/grid/grid.h"
#include "folioscan/tables/item_index_sets.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

constexpr std::size_t kMinItems = 6;
// A region (and a pass) needs more candidates than this.
constexpr std::size_t kMinCandidates = 5;
constexpr float kMinCandidateSize = 6.0f;
// Small print is at most this share of the body size; body text lies in the
// range of the next two shares.
constexpr float kSmallFontShare = 0.9f;
constexpr float kBodyLowShare = 0.85f;
constexpr float kBodyHighShare = 1.05f;

// The candidates sorted by y once, so that each region's candidates are a
// halving search away instead of a walk over all of them.
class CandidatesByY {
 public:
  explicit CandidatesByY(const std::vector<IndexedItem>& candidates) : all_(candidates) {
    for (std::size_t i = 0; i < candidates.size(); ++i) order_.push_back(i);
    // NaN y values are in no region; keep them out of the searched order.
    std::erase_if(order_, [&](std::size_t i) { return candidates[i].second->y != candidates[i].second->y; });
    common::stable_sort(order_, [&](std::size_t a, std::size_t b) {
      return common::total_less(candidates[a].second->y, candidates[b].second->y);
    });
  }
  // The candidates with lo <= y <= hi, in candidate order.
  std::vector<IndexedItem> in(const Region& r) const {
    auto first = std::partition_point(order_.begin(), order_.end(),
                                      [&](std::size_t i) { return all_[i].second->y < r.y_from; });
    auto last = std::partition_point(first, order_.end(), [&](std::size_t i) { return all_[i].second->y <= r.y_to; });
    std::vector<std::size_t> picked(first, last);
    std::sort(picked.begin(), picked.end());
    std::vector<IndexedItem> out;
    out.reserve(picked.size());
    for (std::size_t i : picked) out.push_back(all_[i]);
    return out;
  }

 private:
  const std::vector<IndexedItem>& all_;
  std::vector<std::size_t> order_;
};

std::vector<IndexedItem> indexed(const std::vector<common::TextItem>& items) {
  std::vector<IndexedItem> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

// Header items the header-row step appended: they stand in the new top row,
// each in its nearest column; every other place moves one row down.
void place_header_items(PlacedTable& placed, std::size_t rows_before, std::size_t items_before,
                        const PreparedItems& prep) {
  auto& t = placed.table;
  if (placed.places.size() != items_before || t.rows.size() != rows_before + 1) return;
  for (auto& p : placed.places) ++p.row;
  for (std::size_t i = items_before; i < t.item_indices.size(); ++i) {
    const auto [found, col] = grid::nearest_column(t.columns, prep.items[t.item_indices[i]].x);
    placed.places.push_back({0, found ? col : 0});
  }
}

// A run split into figures went into the table piece by piece; a piece that
// found no cell would vanish with its run (the run's input items leave the
// text flow with the table). It joins the cell of its nearest placed sibling,
// before or after that cell's text as it stood in the run.
void place_skipped_pieces(PlacedTable& placed, const PreparedItems& prep,
                          const std::vector<std::vector<std::size_t>>& pieces_of_merged) {
  auto& t = placed.table;
  if (placed.places.size() != t.item_indices.size()) return;
  std::map<std::size_t, std::size_t> place_of;  // final item -> entry of item_indices
  for (std::size_t i = 0; i < t.item_indices.size(); ++i) place_of.emplace(t.item_indices[i], i);
  std::unordered_set<std::size_t> done;
  const std::size_t entries = t.item_indices.size();
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t merged = prep.merged_of[t.item_indices[e]];
    const auto& pieces = pieces_of_merged[merged];
    if (pieces.size() < 2 || !done.insert(merged).second) continue;
    // Texts before and after each placed sibling, in run order. The nearest
    // placed sibling on either side comes from one sweep each way (a run can
    // hold thousands of figures); on a tie the one before wins.
    const std::size_t none = pieces.size();
    std::vector<std::size_t> prev(pieces.size(), none), next(pieces.size(), none);
    for (std::size_t k = 0, last = none; k < pieces.size(); ++k) {
      if (place_of.count(pieces[k])) last = k;
      prev[k] = last;
    }
    for (std::size_t k = pieces.size(), last = none; k-- > 0;) {
      if (place_of.count(pieces[k])) last = k;
      next[k] = last;
    }
    std::map<std::size_t, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> around;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (place_of.count(pieces[k])) continue;
      std::size_t best = prev[k];
      if (next[k] != none && (best == none || next[k] - k < k - best)) best = next[k];
      if (best == none) continue;
      auto& slot = around[best];
      (k < best ? slot.first : slot.second).push_back(k);
    }
    for (const auto& [j, sides] : around) {
      const auto where = placed.places[place_of.at(pieces[j])];
      auto& cell = t.cells[where.row][where.col];
      std::string before;
      for (std::size_t k : sides.first) {
        const auto& it = prep.items[pieces[k]];
        before += cell_text::item_text_with_script_markup(it, it.text);
        before += ' ';
      }
      cell.insert(0, before);
      for (std::size_t k : sides.second) {
        const auto& it = prep.items[pieces[k]];
        if (!cell.empty()) cell += ' ';
        cell += cell_text::item_text_with_script_markup(it, it.text);
      }
      for (std::size_t k : sides.first) {
        t.item_indices.push_back(pieces[k]);
        placed.places.push_back(where);
      }
      for (std::size_t k : sides.second) {
        t.item_indices.push_back(pieces[k]);
        placed.places.push_back(where);
      }
    }
  }
}

// Final-item indices to the caller's item indices, ascending, each once.
void map_to_inputs(common::DetectedTable& t, const PreparedItems& prep) {
  std::unordered_set<std::size_t> inputs;
  expand_table_items(t.item_indices, prep.merged_of, prep.inputs_of_merged, inputs);
  t.item_indices.assign(inputs.begin(), inputs.end());
  sort_index_slice(t.item_indices);
}

}  // namespace

std::vector<common::DetectedTable> detect_heuristic_tables(const std::vector<common::TextItem>& items, float base,
                                                   bool skip_body_font_pass, float text_width) {
  if (items.size() < kMinItems) return {};
  auto& log = tables::log::detect_heuristic();
  const PreparedItems prep = prepare_items(items, base, text_width);
  const auto finals = indexed(prep.items);
  std::vector<std::vector<std::size_t>> pieces_of_merged(prep.inputs_of_merged.size());
  for (std::size_t f = 0; f < prep.items.size(); ++f) pieces_of_merged[prep.merged_of[f]].push_back(f);

  std::vector<std::uint8_t> used(prep.items.size(), 0);
  auto is_used = [&](std::size_t f) { return used[f] != 0; };
  std::vector<common::DetectedTable> found;

  // Small print: footnote-size tables.
  const float small_max = kSmallFontShare * base;
  std::vector<IndexedItem> small;
  for (const auto& p : finals)
    if (prep.eligible[p.first] && p.second->font_size <= small_max && p.second->font_size >= kMinCandidateSize)
      small.push_back(p);
  if (small.size() > kMinCandidates) {
    std::vector<float> ys;
    for (const auto& p : small)
      if (!prep.script[p.first]) ys.push_back(p.second->y);
    const CandidatesByY by_y(small);
    const ClaimedTest is_script = [&](std::size_t f) { return prep.script[f] != 0; };
    for (const auto& region : small_font_regions(std::move(ys))) {
      const auto cands = by_y.in(region);
      if (cands.size() <= kMinCandidates) continue;
      auto placed = detect_placed_table_in_region(cands, false, is_script);
      if (!placed) continue;
      const std::size_t rows_before = placed->table.rows.size(), items_before = placed->table.item_indices.size();
      grid::recover_header_row(placed->table, prep.items, small_max);
      place_header_items(*placed, rows_before, items_before, prep);
      recover_label_column(*placed, small, is_used, region);
      place_skipped_pieces(*placed, prep, pieces_of_merged);
      for (std::size_t f : placed->table.item_indices) used[f] = 1;
      found.push_back(std::move(placed->table));
    }
  }

  if (!skip_body_font_pass) {
    const float lo = kBodyLowShare * base, hi = kBodyHighShare * base;
    std::vector<IndexedItem> body;
    for (const auto& p : finals) {
      const float fs = p.second->font_size;
      if (!used[p.first] && prep.eligible[p.first] && fs >= lo && fs <= hi && fs >= kMinCandidateSize) body.push_back(p);
    }
    log.debug("body-font pass: {} candidates (base={:.1f}, range={:.1f}..{:.1f})", body.size(), base, lo, hi);
    std::vector<Region> regions, cut_groups;
    if (body.size() > kMinCandidates) {
      std::vector<IndexedItem> plain;
      std::vector<std::uint8_t> in_plain(prep.items.size(), 0);
      for (const auto& p : body)
        if (!prep.large_neighbour[p.first]) {
          plain.push_back(p);
          in_plain[p.first] = 1;
        }
      // Text of the body's size or larger that is no candidate; scripts
      // stand beside their rows' words.
      std::vector<BarrierLine> barriers;
      for (const auto& [f, item] : finals)
        if (!in_plain[f] && !used[f] && !prep.script[f] && item->font_size >= lo)
          barriers.push_back({item->y, item->x, item->x + item->width});
      regions = find_table_regions_strict(plain, &cut_groups, barriers);
    }
    log.debug("body-font: {} strict regions found", regions.size());
    const CandidatesByY by_y(body);
    const ClaimedTest has_large_neighbour = [&](std::size_t f) { return prep.large_neighbour[f] != 0; };
    // A group that reads whole as a contents list is one; the runs cut out
    // of it are pieces of the list (its unindented entries, say).
    std::vector<Region> contents_groups;
    for (const auto& group : cut_groups) {
      const auto cands = by_y.in(group);
      if (cands.size() <= kMinCandidates ||
          std::all_of(cands.begin(), cands.end(), [&](const IndexedItem& p) { return has_large_neighbour(p.first); }))
        continue;
      if (auto contents = read_contents_list(cands)) {
        found.push_back(std::move(*contents));
        contents_groups.push_back(group);
      }
    }
    for (const auto& region : regions) {
      if (std::any_of(contents_groups.begin(), contents_groups.end(), [&](const Region& g) {
            return region.y_from >= g.y_from && region.y_to <= g.y_to;
          }))
        continue;
      const auto cands = by_y.in(region);
      log.debug("  region y={:.0f}..{:.0f}: {} items of {} candidates", region.y_from, region.y_to, cands.size(),
                body.size());
      if (cands.size() <= kMinCandidates) continue;
      auto placed = detect_placed_table_in_region(cands, true, has_large_neighbour);
      if (!placed) continue;
      place_skipped_pieces(*placed, prep, pieces_of_merged);
      found.push_back(std::move(placed->table));
    }
  }

  for (auto& t : found) {
    map_to_inputs(t, prep);
    log.debug("  heuristic table: {}x{}, {} item indices", t.rows.size(), t.columns.size(), t.item_indices.size());
  }
  return found;
}

std::vector<common::DetectedTable> detect_heuristic_tables_on_page(const std::vector<common::TextItem>& items) {
  if (items.empty()) return {};
  std::vector<float> sizes;
  sizes.reserve(items.size());
  float lo = items.front().x, hi = items.front().x + items.front().width;
  for (const auto& it : items) {
    sizes.push_back(it.font_size);
    lo = std::min(lo, it.x);
    hi = std::max(hi, it.x + it.width);
  }
  common::sort_f32_asc(sizes);
  return detect_heuristic_tables(items, sizes[sizes.size() / 2], false, std::max(1.0f, hi - lo));
}

}  // namespace folioscan::tables::detect_heuristic
