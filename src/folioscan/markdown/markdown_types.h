// The records the Markdown stage passes between its steps: the option record,
// boxes on a page (chart regions, image boxes), ruling segments and the split
// of a page whose one chart stands across a two-column gutter.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/layout/banded_layout.h"
#include "folioscan/layout/layout_routines.h"

namespace folioscan::markdown::postprocess {
class WordLookup;
}

namespace folioscan::markdown {

using common::PageRect;
using common::TextItem;
// x1, y1, x2, y2 and page: the input of table detection from ruling lines.
using LineSegment = common::PageLine;
// Left, bottom, right, top (x0, y0, x1, y1): the layout's own box, so chart
// regions and image boxes go to the banded layout unchanged.
using PageBox = layout::Box;
// Page -> its boxes; a page without any has no entry.
using PageBoxMap = layout::PageBoxes;
using ChartRegions = PageBoxMap;

// A page's only chart region with the x of the prose gutter that crosses it.
struct ChartSplit {
  PageBox region;
  float split_x = 0;
};

// The switches of the Markdown stage, in record order. The defaults are those
// the converter's entry uses (with the base size left to be measured).
struct MarkdownOptions {
  std::optional<float> base_font_size;  // replaces the measured body size
  bool collapse_dot_leaders = false;
  bool detect_headings = true;
  bool detect_list_items = true;
  bool detect_code_blocks = true;
  bool remove_page_numbers = true;
  bool link_urls = true;
  bool repair_hyphenation = true;
  bool bold_markup = true;
  bool italic_markup = true;
  bool underline_markup = true;  // underline and strike-through
  bool emit_image_placeholders = false;
  bool page_markers = false;
  bool remove_page_furniture = false;
  // The largest page number the document can print: a lone figure above it is
  // text (a year, a chart label), not a page number.
  std::optional<std::uint32_t> largest_page_number;
  // Heading tiers of the whole document, for a render that sees one page of it.
  std::optional<std::vector<float>> document_heading_tiers;
  // The words of the document's language that line-end hyphens are decided
  // by, owned by a caller that converts page by page so that its dictionary
  // loads once per document; without it each call loads its own.
  postprocess::WordLookup* language_words = nullptr;
};

// The options of the converter's entry, one page per call.
MarkdownOptions converter_markdown_options(float base_font_size);
// The options of pre-extracted spans, the whole document in one call.
MarkdownOptions spans_markdown_options(float base_font_size);

}  // namespace folioscan::markdown
