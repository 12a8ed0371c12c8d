// Tables from the structure tree: each table a tagged PDF declares becomes a
// DetectedTable for one page, its cells filled from the page's items that
// carry the marked-content ids the cells name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detect_struct/struct_table.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_struct {

// Below this share of matched cells a tagged table is not trusted.
inline constexpr float kMinMatchRate = 0.3f;
// The aligned table's column search is quadratic in its column count, and a
// tree may name any count: wider tables keep the plain layout.
inline constexpr std::size_t kMaxAlignedColumns = 64;
// Rows times columns of one table on one page; a tree that asks for a wider
// grid (one row of a million cells over many short rows) is not laid out.
inline constexpr std::size_t kMaxStructGridCells = std::size_t{1} << 20;

// At most one table per StructTable, in input order. Item indices refer to
// `items`; only items of `page` take part.
std::vector<common::DetectedTable> detect_struct_tables(const std::vector<common::TextItem>& items,
                                                const std::vector<StructTable>& tables, std::uint32_t page);

// Assigns each value a distinct column, increasing with the values' order,
// with the least sum of distances; with at least as many values as columns,
// simply 0..m-1. Above kMaxAlignedColumns columns, values take columns by
// position.
std::vector<std::size_t> align_to_columns(const std::vector<float>& values, const std::vector<float>& columns);

}  // namespace folioscan::tables::detect_struct
