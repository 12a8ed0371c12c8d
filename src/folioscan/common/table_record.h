// The record every table detector returns. It is a plain value shared by the
// stages: the extraction driver names the detectors it is handed by it, and
// the table stage, which builds it, sits above the extractor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace folioscan::common {

// A table a detector found: column positions left to right, row positions top
// first, its cells' texts row by row, the positions, in the item list the
// detector was given, of the items it took, and whether it reads as a list of
// contents. Built with `new_detected_table` (detected_table.h).
struct DetectedTable {
  std::vector<float> columns;
  std::vector<float> rows;
  std::vector<std::vector<std::string>> cells;
  std::vector<std::size_t> item_indices;
  bool is_contents_table = false;
};

}  // namespace folioscan::common
