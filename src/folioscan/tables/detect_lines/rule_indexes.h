// Indexes that let each rule stack of a page look only at the items and
// segments near it, so pages with tens of thousands of stacks stay n log n.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {

// The page's items ordered by y (items with a NaN y are left out).
class ItemsByY {
 public:
  ItemsByY(const std::vector<common::TextItem>& items, std::uint32_t page);
  const std::vector<common::TextItem>& items() const { return *items_; }
  std::uint32_t page() const { return page_; }
  // Indices, ascending, of the items with lo <= y <= hi (closed) or
  // lo < y < hi (open).
  std::vector<std::size_t> closed(float lo, float hi) const;
  std::vector<std::size_t> open(float lo, float hi) const;

 private:
  const std::vector<common::TextItem>* items_;
  std::uint32_t page_;
  std::vector<std::size_t> by_y_;
};

// Axis-aligned boxes (x0, y0, x1, y1 with x0 <= x1, y0 <= y1), grouped by
// height in powers of two and each group ordered by y0, so a query visits
// the boxes whose y0 lies within one group height of its own range.
class BoxIndex {
 public:
  explicit BoxIndex(const std::vector<Box>& boxes);
  // Calls `visit(i)` for every box i overlapping the closed query box until
  // it returns false.
  template <typename Visit>
  void overlapping(const Box& q, Visit&& visit) const {
    for (const auto& cls : classes_) {
      auto it = std::lower_bound(cls.order.begin(), cls.order.end(), q[1] - cls.height,
                                 [&](std::size_t i, float v) { return boxes_[i][1] < v; });
      for (; it != cls.order.end() && boxes_[*it][1] <= q[3]; ++it) {
        const Box& b = boxes_[*it];
        if (b[3] >= q[1] && b[2] >= q[0] && b[0] <= q[2] && !visit(*it)) return;
      }
    }
  }

 private:
  struct HeightClass {
    float height;  // every box of the class is at most this tall
    std::vector<std::size_t> order;
  };
  std::vector<Box> boxes_;
  std::vector<HeightClass> classes_;
};

// The overloads of the primitives that take the page's items as an index,
// for callers that look at many stacks of one page. `at_running_text`:
// whether a band of running text between two rules, a first band in larger
// type than the bands below it (a title under a head rule), or an empty band
// at an end of a stack of rules of one extent (a head or foot rule) cuts the
// stack too (the grids of a page's rule sets keep such bands, their columns
// drawn from rules of other extents).
std::vector<RuleGroup> split_rule_stack(const RuleGroup& group, const ItemsByY& index, bool at_running_text = true);
std::vector<TextRow> group_items_into_rows(const ItemsByY& index, const std::vector<RuleLine>& rules);
std::optional<common::DetectedTable> refine_segment_grid_rows(const ItemsByY& index, const std::vector<RuleLine>& stack,
                                                      const common::DetectedTable& table);

}  // namespace folioscan::tables::detect_lines
