// Tables a page draws with filled rectangles: shaded cells, zebra stripes,
// boxed cells and stacked boxes, plus table-like hint regions and the boxes
// of bar charts, which look like tables but are not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_rects {

using common::PageRect;
using common::TextItem;

// A filled rectangle with width and height made positive.
struct RectBox {
  float x = 0, y = 0, width = 0, height = 0;
};
using RectCluster = std::vector<std::size_t>;

struct TableHintRegion {
  std::vector<RectBox> rects;
  float top = 0, bottom = 0, left = 0, right = 0;
};

struct RectTableResult {
  std::vector<common::DetectedTable> tables;
  std::vector<TableHintRegion> hints;  // only when there are no tables
};

using ItemEntry = std::pair<std::size_t, const TextItem*>;

// Sides shorter than this never make a box.
inline constexpr float kMinBoxSide = 5.0f;
inline constexpr float kTouchTolerance = 3.0f;
inline constexpr std::size_t kMinClusterSize = 6;
// The page's rectangles as boxes, normalised, the small and non-finite ones
// left out.
std::optional<RectBox> box_from_rect(const PageRect& r);

// Union-find over box indices, joined by rank, with set sizes.
class UnionFind {
 public:
  explicit UnionFind(std::size_t n);
  // Iterative so that a long chain cannot exhaust the stack; every index on
  // the walked path ends pointing at the root.
  std::size_t find(std::size_t i) {
    std::size_t root = i;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[i] != root) {
      const std::size_t next = parent_[i];
      parent_[i] = root;
      i = next;
    }
    return root;
  }
  void unite(std::size_t a, std::size_t b) { unite_roots(find(a), find(b)); }
  // Joins the sets of two roots by rank; returns the root of the union.
  std::size_t unite_roots(std::size_t ra, std::size_t rb);
  std::size_t set_size(std::size_t i) { return size_[find(i)]; }
  std::size_t root_size(std::size_t root) const { return size_[root]; }

 private:
  std::vector<std::size_t> parent_, rank_, size_;
};

bool boxes_touch(const RectBox& a, const RectBox& b, float tol);
// Every group of touching boxes, singletons too, in the order of their
// representative box; each group's indices ascending. Group g holds
// members[starts[g] .. starts[g + 1]).
struct RectGroups {
  std::vector<std::size_t> members, starts;
  // The groups of at least `min_size` boxes, in order.
  std::vector<RectCluster> at_least(std::size_t min_size) const;
};
RectGroups group_touching_rects(const std::vector<RectBox>& boxes, float tol);
// Clusters of touching boxes with at least `min_size` members, in the order
// of their representative box.
std::vector<RectCluster> cluster_rects(const std::vector<RectBox>& boxes, float tol, std::size_t min_size);

// The groups of the box lists one converter call has clustered, so that the
// steps looking at one page's boxes (chart regions, the hint-derived split,
// the detector) cluster each distinct list once. A list is known by its
// exact contents and tolerance; it costs its boxes and one index per box.
// Not for sharing between threads.
class RectClusterings {
 public:
  // cluster_rects(boxes, tol, min_size), clustering the list the first time.
  std::vector<RectCluster> clusters(const std::vector<RectBox>& boxes, float tol, std::size_t min_size);
  std::size_t known_lists() const { return known_.size(); }

 private:
  struct Known {
    float tol;
    std::vector<RectBox> boxes;
    RectGroups groups;
  };
  std::vector<Known> known_;
  std::multimap<std::uint64_t, std::size_t> by_key_;
};
// Through `memo` when there is one.
std::vector<RectCluster> cluster_rects(const std::vector<RectBox>& boxes, float tol, std::size_t min_size,
                                       RectClusterings* memo);

std::vector<RectBox> remove_page_background_rects(const std::vector<RectBox>& boxes, bool strict);
std::vector<RectBox> gather_boxes_by_index(const std::vector<std::size_t>& indices, const std::vector<RectBox>& boxes);

// Sorted ascending; each value within `tol` of the last one taken is dropped.
std::vector<float> merge_close_edges(std::vector<float> values, float tol);

struct GridCells {
  CellGrid cells;
  std::vector<std::size_t> item_indices;
};
// Column edges ascending, row edges descending (top first), each at least 2.
GridCells assign_items_to_grid(const std::vector<TextItem>& items, const std::vector<float>& column_edges,
                               const std::vector<float>& row_edges, std::uint32_t page);

// The same placing, but a rule row through which several text lines run
// across the columns (a body ruled only above and below) gives one row a
// line; `row_tops` holds each row's top: its rule, or its first baseline.
struct GridRows {
  CellGrid cells;
  std::vector<std::size_t> item_indices;
  std::vector<float> row_tops;
};
GridRows assign_items_to_text_rows(const std::vector<TextItem>& items, const std::vector<float>& column_edges,
                                   const std::vector<float>& row_edges, std::uint32_t page);

// The column edges with a cut inside every column whose cells hold two text
// columns side by side (a rule left out between them); the edges as given
// when that would make more than `max_edges`.
std::vector<float> split_two_text_columns(const std::vector<TextItem>& items, std::vector<float> column_edges,
                                          const std::vector<float>& row_edges, std::uint32_t page,
                                          std::size_t max_edges);

struct TooFewRows {};
struct Rejected {};
using GridOutcome = std::variant<common::DetectedTable, TooFewRows, Rejected>;
GridOutcome grid_table_from_rect_edges(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes,
                                       std::uint32_t page, const std::vector<bool>& no_column_edge, bool retry);
std::optional<common::DetectedTable> grid_table_with_background_retry(const std::vector<TextItem>& items,
                                                              const std::vector<RectBox>& boxes, std::uint32_t page);

std::vector<float> text_column_positions(const std::vector<ItemEntry>& entries);
std::optional<common::DetectedTable> detect_row_stripe_table(const std::vector<TextItem>& items,
                                                     const std::vector<RectBox>& boxes, std::uint32_t page);
std::optional<common::DetectedTable> stacked_box_table(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes,
                                               std::uint32_t page);
std::optional<common::DetectedTable> cell_rect_table(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes,
                                             std::uint32_t page);

bool cluster_is_chart_like(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes, std::uint32_t page);
using ChartRegion = std::array<float, 4>;  // left, bottom, right, top
std::vector<ChartRegion> chart_regions(const std::vector<TextItem>& items, const std::vector<PageRect>& rects,
                                       std::uint32_t page, RectClusterings* memo = nullptr);

std::vector<TableHintRegion> hint_regions(const std::vector<RectBox>& boxes,
                                          const std::vector<std::vector<RectBox>>& failed,
                                          const std::vector<TextItem>& items, std::uint32_t page,
                                          RectClusterings* memo = nullptr);

// Item indices of the tables refer to `items` as given. `memo`, when given,
// keeps the clusterings for later steps on the same page.
RectTableResult detect_rect_tables(const std::vector<TextItem>& items, const std::vector<PageRect>& rects,
                                   std::uint32_t page, RectClusterings* memo = nullptr);

}  // namespace folioscan::tables::detect_rects
