// The page content summary over the content scan.
#include "folioscan/detector/page_content_summary.h"

#include "folioscan/detector/scan_coverage.h"

namespace folioscan::detector {

PageContentSummary page_content_summary(const pdf::Document& doc, pdf::ObjectId page,
                                        detector::content_scan::ShownBytes& shown_bytes,
                                        detector::content_scan::FontNames& font_names) {
  const auto scan = detector::content_scan::scan_page_content(doc, page, shown_bytes, font_names);
  const auto& st = scan.state;
  PageContentSummary out;
  out.bytes_used = st.bytes_used;
  out.text_shows = st.text_shows;
  out.invisible_shows = st.invisible_shows;
  out.image_visible = st.image_visible;
  out.covered = detector::content_scan::coverage_verdict(st);
  // All text invisible over a page mostly painted, from a scan that saw all
  // of it: the text layer of a scanned page.
  out.invisible_text_layer =
      st.text_shows != 0 && st.text_shows == st.invisible_shows && out.covered && !st.truncated;
  out.budget_exhausted = st.budget_exhausted;
  out.truncated = st.truncated;
  out.counts = scan.counts;
  return out;
}

}  // namespace folioscan::detector
