// The page classification's summary of one page's content scan.
#include "folioscan/detector/page_scan_summary.h"

namespace folioscan::detector::content_scan {

PageScanSummary page_scan_summary(const pdf::Document& doc, std::uint32_t object_number, std::uint16_t generation,
                                  ClassifierTables& tables) {
  const ContentScanState st = scan_page(doc, pdf::ObjectId{object_number, generation}, tables);
  PageScanSummary out;
  out.decoded_bytes = st.bytes_used;
  out.text_shows = st.text_shows;
  out.invisible_text_shows = st.invisible_shows;
  out.region_painted = st.region_painted;
  out.covered = coverage_test(st);
  // All text invisible over a page mostly painted, from a scan that saw all of
  // it: the text layer of a scanned page.
  out.invisible_text_layer =
      st.text_shows != 0 && st.invisible_shows == st.text_shows && out.covered && !st.truncated;
  out.budget_exhausted = st.budget_exhausted;
  out.stream_totals = st.stream_totals;
  return out;
}

}  // namespace folioscan::detector::content_scan
