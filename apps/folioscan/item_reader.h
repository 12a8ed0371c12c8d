// Reads dump-items output back: item lines become text items, rects lines
// the page's filled rectangles; other lines (ruling lines, tables, glyph
// tallies) are passed over. Numbers written as null read as NaN.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "base/result.h"
#include "folioscan/common/text_item.h"

namespace folioscan::cli {

struct DumpedPages {
  std::vector<common::TextItem> items;
  std::vector<common::PageRect> rects;
};

// Fails with "line N: why" at the first line that is no JSON object or whose
// item fields have the wrong types.
base::Result<DumpedPages, std::string> read_dumped_items(std::istream& in);

}  // namespace folioscan::cli
