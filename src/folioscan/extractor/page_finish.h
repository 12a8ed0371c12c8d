// The end-of-page passes over what the interpreter gathered: text painted
// outside its clip is left out, the right-to-left order is decided, sideways
// pages are turned upright, underlines are marked, and the items are
// assembled into runs and scripts.
#pragma once

#include <cstdint>
#include <vector>

#include "folioscan/extractor/content_stream.h"

namespace folioscan::extractor {

ContentExtraction finish_page(RawContent raw, std::uint32_t page, const ExtractionOptions& options);

// Whether forward-drawn right-to-left runs outnumber backward ones (their
// texts are then in visual order); rewrites ActualText items accordingly, or
// otherwise normalises presentation forms.
bool resolve_rtl_order(std::vector<common::TextItem>& items, const std::vector<std::size_t>& rtl_forward,
                       std::size_t backward, std::size_t painted, const std::vector<std::size_t>& actual_text);

// The page's decoding tallies placed: each item's at the item's x, y and
// width, then those no item took, without a position.
std::vector<GlyphRecord> place_glyph_records(const std::vector<common::TextItem>& items,
                                             const std::vector<std::vector<GlyphSideRecord>>& side_records,
                                             const std::vector<GlyphSideRecord>& pending);

common::PageRotation decide_rotation(std::uint32_t upright, std::uint32_t ccw, std::uint32_t cw);

}  // namespace folioscan::extractor
