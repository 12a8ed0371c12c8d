// The record the page driver hands to line conversion for what is not a
// text line: a table or an image placeholder, already rendered as Markdown,
// with the position where it stands on its page and the page's chart split.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

// One table or image placeholder. For a table y and x are its first row and
// first column positions and x_end its last column position; for an image,
// the image item's position and right edge.
struct PlacedBlock {
  std::string markdown;
  std::optional<ChartSplit> chart_split;
  float y = 0;
  float x = 0;
  std::optional<float> x_end;
};

// Blocks by page, each page's list in the order the driver recorded them.
using PageBlocks = std::map<std::uint32_t, std::vector<PlacedBlock>>;

}  // namespace folioscan::markdown
