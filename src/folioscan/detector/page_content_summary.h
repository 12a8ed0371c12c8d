// What the page classification reads of one page's content scan: the text
// shows, how many of them are invisible, whether images cover the page, the
// page streams' operator counts and the budget flags, with the verdict that
// the page's text is an invisible layer over a painted (scanned) page.
//
// It belongs with the text extraction's services but lives beside the scan,
// which the extraction library cannot depend on.
#pragma once

#include <cstdint>

#include "folioscan/detector/content_scan.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

struct PageContentSummary {
  std::uint64_t bytes_used = 0;
  std::uint32_t text_shows = 0;
  std::uint32_t invisible_shows = 0;
  bool image_visible = false;
  bool covered = false;  // the coverage verdict
  bool invisible_text_layer = false;
  bool budget_exhausted = false;
  bool truncated = false;
  detector::content_scan::OperatorCounts counts;
};

// Scans the page, filling the sets from its own streams (the bytes shown and
// the font names selected). Never fails.
PageContentSummary page_content_summary(const pdf::Document& doc, pdf::ObjectId page,
                                        detector::content_scan::ShownBytes& shown_bytes,
                                        detector::content_scan::FontNames& font_names);

}  // namespace folioscan::detector
