// The records the page driver hands to line conversion for what is not a
// text line: a table or an image placeholder, already rendered as Markdown,
// with the position where it stands on its page and the page's chart split.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folioscan::markdown {

// A box on a page: left, bottom, right, top (as stored; readers order the
// fields only where they say so).
struct PageBox {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A page with one chart region that a two-column gutter crosses: the region
// and the x that divides the columns.
struct ChartSplit {
  PageBox region;
  float split_x = 0;
};

// One table or image placeholder. For a table y and x are its first row and
// first column positions; for an image, the image item's.
struct PlacedBlock {
  std::string markdown;
  std::optional<ChartSplit> chart_split;
  float y = 0;
  float x = 0;
};

// Blocks by page, each page's list in the order the driver recorded them.
using PageBlocks = std::map<std::uint32_t, std::vector<PlacedBlock>>;
// Chart regions by page; pages without a chart have no entry.
using ChartRegions = std::map<std::uint32_t, std::vector<PageBox>>;

}  // namespace folioscan::markdown
