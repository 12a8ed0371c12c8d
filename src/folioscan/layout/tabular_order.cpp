// The lines of columns read row by row.
#include "folioscan/layout/tabular_order.h"

#include <cmath>
#include <utility>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/layout/column_line_tests.h"
#include "folioscan/layout/line_order.h"

namespace folioscan::layout {

std::vector<TextLine> tabular_order(std::vector<std::vector<TextLine>> col_lines, std::vector<TextLine> spanning,
                                    bool rtl_page) {
  std::vector<TextLine> all = std::move(spanning);
  for (auto& c : col_lines)
    for (auto& l : c) all.push_back(std::move(l));
  auto first_x = [](const TextLine& l) { return l.items.empty() ? 0.0f : l.items.front().x; };
  common::stable_sort(all, [&](const TextLine& a, const TextLine& b) {
    if (common::total_order_key(a.y) != common::total_order_key(b.y)) return common::total_greater(a.y, b.y);
    return common::total_less(first_x(a), first_x(b));
  });
  // A row is put in reading order once, when it is complete: ordering it
  // after every merged line gives the same order at quadratic cost.
  std::vector<TextLine> out;
  bool merged = false;
  auto close_row = [&] {
    if (merged) layout::order_line_items(out.back().items, rtl_page);
    merged = false;
  };
  for (auto& l : all) {
    if (!out.empty() && out.back().page == l.page && std::fabs(out.back().y - l.y) < kRowMergeGap) {
      auto& row = out.back().items;
      for (auto& it : l.items) row.push_back(std::move(it));
      merged = true;
    } else {
      close_row();
      out.push_back(std::move(l));
    }
  }
  if (!out.empty()) close_row();
  return out;
}

}  // namespace folioscan::layout
