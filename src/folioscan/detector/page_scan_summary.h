// The page classification's summary of one page's content scan, with its own
// decision: whether the page looks like a layer of invisible text over a
// painted (scanned) page.
#pragma once

#include <cstdint>

#include "folioscan/detector/content_scan.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector::content_scan {

struct PageScanSummary {
  std::uint64_t decoded_bytes = 0;
  std::uint32_t text_shows = 0;
  std::uint32_t invisible_text_shows = 0;
  bool region_painted = false;
  bool covered = false;
  bool invisible_text_layer = false;
  bool budget_exhausted = false;
  OperatorCounts stream_totals;
};

// Never fails: what the scan left unread shows in its counters and flags.
PageScanSummary page_scan_summary(const pdf::Document& doc, std::uint32_t object_number, std::uint16_t generation,
                                  ClassifierTables& tables);

}  // namespace folioscan::detector::content_scan
