// The tables a document's structure tree declares, as the structure-tree
// detector reads them: rows of cells, each cell naming the marked content it
// holds. Plain values, independent of the PDF they were read from.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace folioscan::tables::detect_struct {

// One piece of marked content: its id within its page's content, and that
// page (numbered as `TextItem::page`).
struct McidRef {
  std::int64_t mcid = 0;
  std::uint32_t page = 0;
  friend auto operator<=>(const McidRef&, const McidRef&) = default;
};

struct StructCell {
  std::vector<McidRef> content;  // in the tree's order
  bool is_header = false;
};

using StructRow = std::vector<StructCell>;

// Rows in the tree's order; they need not have equal lengths.
struct StructTable {
  std::vector<StructRow> rows;
};

}  // namespace folioscan::tables::detect_struct
