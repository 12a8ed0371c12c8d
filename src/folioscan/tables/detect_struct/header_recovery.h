// Header recovery: a tagged table whose header the tree leaves out may still
// print it just above the first row. Up to three untagged lines there that
// fit the table's columns become one header row.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::detect_struct {

// The window above the first row: candidates lie at most this far above it,
// this far left of the first column and right of the last one.
inline constexpr float kHeaderWindowAbove = 90.0f;
inline constexpr float kHeaderWindowLeft = 25.0f;
inline constexpr float kHeaderWindowRight = 120.0f;
// Items closer than this in y share a line.
inline constexpr float kHeaderLineTolerance = 5.0f;
// The lowest line lies at most this far above the first row, and each further
// line at most kHeaderLineStep above the one below it.
inline constexpr float kHeaderMaxGap = 35.0f;
inline constexpr float kHeaderLineStep = 25.0f;
inline constexpr std::size_t kMaxHeaderLines = 3;

// On success `table` gains the header as its first row (its contents-list
// flag unchanged) and the result is true; otherwise it is left as it was.
// `table` has at least one row and three columns.
bool recover_header_row(common::DetectedTable& table, const std::vector<common::TextItem>& items, std::uint32_t page);

}  // namespace folioscan::tables::detect_struct
