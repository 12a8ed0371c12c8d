// The tables a driver call has accepted, page by page, and the step of the
// table cascade that runs borderless detection over one group of items,
// vetoes parallel prose and running headers, and records the survivors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "folioscan/markdown/placed_block.h"
#include "folioscan/markdown/table_detectors.h"
#include "folioscan/markdown/table_vetting.h"

namespace folioscan::markdown {

struct PageTables {
  std::set<std::uint32_t> pages;  // pages with at least one table
  PageBlocks blocks;              // each page's tables in the order recorded
};

// Global indices of the items that recorded tables took.
using ConsumedItems = std::unordered_set<std::size_t>;

// Renders the table and appends it to the page's blocks at its first row and
// column positions (0 when it has none). A table that renders to nothing is
// not recorded (false), so its items stay in the text.
bool record_page_table(PageTables& tables, std::uint32_t page, common::DetectedTable table,
                       const std::optional<ChartSplit>& chart_split, const TableDetectorSet& detectors);

// Maps a detector's item positions through up to three index lists (each
// optional: nullptr passes the position through) to global indices; positions
// that fall outside a list are skipped.
std::vector<std::size_t> global_indices_of(const std::vector<std::size_t>& positions,
                                           const std::vector<std::size_t>* group_index,
                                           const std::vector<std::size_t>* band_index,
                                           const std::vector<std::size_t>& page_globals);
// Whether a table would take an item a recorded table already took: such a
// table is left as text, so no item is written twice.
bool takes_consumed_item(const std::vector<std::size_t>& globals, const ConsumedItems& consumed);

struct VettingContext {
  bool was_split = false;
  float base_size = 0;
  float text_extent = 1;
  std::uint32_t page = 0;
  const RunningEdgeKeys& edge_keys;
  const std::vector<std::size_t>& band_index;    // band-local -> page-local
  const std::vector<std::size_t>& page_globals;  // page-local -> global
  ConsumedItems& consumed;
  PageTables& tables;
  const std::optional<ChartSplit>& chart_split;
  const TableDetectorSet& detectors;
  // The x of each gutter between the page's text columns when the band holds
  // more than one of them (the side-by-side split found none); else empty.
  std::vector<float> column_gutters = {};
  // The items are one column of such a band. A contents list found there is
  // left to the text: the column's lines read it in order, where a block
  // placed by its height would be read across the other columns.
  bool one_column_of_band = false;
  // The document's base, when the page's own body (base_size) is smaller:
  // after the search at the page's base, what it left is searched for small
  // print as the document's base reads it (a page of dense small type is a
  // table of small print, which the body search's alignment test refuses).
  // 0: base_size alone.
  float small_print_base = 0;
  bool small_print_only = false;
  // The page's prose is not in a fixed-pitch face: a grid all of whose text
  // is set in one is a code listing lined up at its marks, left to the text.
  bool fixed_pitch_sets_code_apart = false;
};

// Groups of fewer items are left alone.
inline constexpr std::size_t kMinVettedGroup = 6;

// A hypothesis over a column gutter with no item across it, each side
// holding cells in kMinSideRows rows or more, fewer than kMinSharedRowShare
// of whose rows hold cells on both sides, is tables (or a table and a list)
// of two columns side by side, each at its own heights: each side is
// searched apart instead. A stub label standing in one or two rows of a
// table (a group name, a note) leaves the table whole.
inline constexpr float kMinSharedRowShare = 0.75f;
inline constexpr std::size_t kMinSideRows = 3;
// `group_index` gives each group item's band-local position.
void vet_heuristic_tables(const VettingContext& ctx, const std::vector<common::TextItem>& items,
                          const std::vector<std::size_t>& group_index);

}  // namespace folioscan::markdown
