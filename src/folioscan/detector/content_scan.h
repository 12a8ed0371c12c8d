// The page classification's content-stream operator scan: a tolerant byte
// scan over the masked copy of each content stream that recognises operators
// by their letters and the bytes around them, reads numeric and name operands
// backwards from the operator, and keeps only the state its answers need: how
// much text is shown and how (invisible, or used only as a clip), how much
// vector drawing is done, and where images are painted. Form XObjects and
// tiling patterns are followed within the page's limits.
//
// The scan never fails: what cannot be read is skipped, and limits end work
// early while setting `budget_exhausted` and `truncated`.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "folioscan/detector/byte_set.h"
#include "folioscan/detector/content_scan_state.h"
#include "folioscan/detector/resource_lookup.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector::content_scan {

using detector::ResourceList;
using ShownBytes = ByteSet;
using FontNames = std::set<std::string>;

// Operators of the scanned stream itself (not of the forms or patterns it
// draws), summed over streams with wrap-around.
struct OperatorCounts {
  std::uint32_t text_ops = 0;         // text shows of at least one byte
  std::uint32_t inline_images = 0;    // "BI", while XObjects are followed
  std::uint32_t path_ops = 0;         // m l c h re S s f f* F B
  std::uint32_t font_selections = 0;  // "Tf" with a font name
  std::uint32_t curve_ops = 0;        // c v y: what glyph outlines are drawn with

  void add(const OperatorCounts& o) {
    text_ops += o.text_ops;
    inline_images += o.inline_images;
    path_ops += o.path_ops;
    font_selections += o.font_selections;
    curve_ops += o.curve_ops;
  }
};

struct PageContentScan {
  ContentScanState state;
  OperatorCounts counts;  // the page's own streams
};

// The box of a page that has none: US Letter.
Rectangle default_page_box();

// The page with that reference: every content stream in order over one state
// that follows XObjects and patterns. Fills the caller's sets from the page's
// own streams: every byte shown and every font resource name selected.
PageContentScan scan_page_content(const pdf::Document& doc, pdf::ObjectId page, ShownBytes& shown_bytes,
                                  FontNames& font_names);

// One content stream on its own, as a form XObject's content is counted for
// its page: a fresh state over the default page box, XObjects and patterns
// not followed.
OperatorCounts count_stream_operators(const pdf::Document& doc, std::string_view bytes, const ResourceList& resources,
                                      ShownBytes& shown_bytes, FontNames& font_names);

// Masks the stream (inline-image colour spaces looked up in `resources`) and
// scans it.
OperatorCounts scan_content_stream(std::string_view bytes, ContentScanState& state, const ResourceList& resources,
                                   ShownBytes& shown_bytes, FontNames& font_names);

// The byte scan proper over a stream and its masked copy (of one length).
OperatorCounts scan_content_operators(std::string_view bytes, std::string_view masked, ContentScanState& state,
                                      const ResourceList& resources, ShownBytes& shown_bytes, FontNames& font_names);

}  // namespace folioscan::detector::content_scan
