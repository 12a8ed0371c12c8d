// Small routines several table detectors and the table renderer share:
// sorting item indices, the test for a turned label that stands across
// several row edges, and Roman numerals (contents-list page numbers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/common/table_record.h"

namespace folioscan::tables {

// Lists up to this length are sorted by insertion.
inline constexpr std::size_t kIndexInsertionSortMax = 20;

// Ascending, in place.
void sort_index_slice(std::vector<std::size_t>& indices);

// Rotation (degrees, any sign) strictly within 45..135 or 225..315 once taken
// modulo 360: text that runs up or down the page. NaN is neither.
bool is_quarter_turned(float rotation);

// A turned item (rotation strictly within 45..135 or 225..315 degrees) whose
// vertical extent, 2 units in from each end, strictly holds at least two of
// the edges; the edge at `skip_index` does not count when `skip` is set.
bool rotated_item_spans_edges(const common::TextItem& item, const std::vector<float>& edges, bool skip,
                              std::size_t skip_index);

// Removes every column in which no row holds text, with its position: a
// turned label's start or a long stray rule makes such columns. Column edges
// (one more than the cells) close over a dropped column; positions (one per
// cell) lose it. A table with no text at all is left as it is.
void drop_empty_columns(common::DetectedTable& table);

struct RomanNumeral {
  bool is_numeral = false;
  std::uint32_t value = 0;  // read only when is_numeral
};

// A canonical lower- or upper-case numeral of i, v, x, l and c, 1 to 8 bytes
// once trimmed ("xiv", " XIV "; not "iiii", "xm" or "ccclxxxviii").
RomanNumeral is_roman_numeral(std::string_view text);

}  // namespace folioscan::tables
