// The page content scan of the page classification: a light walk over a
// page's content streams (and the form XObjects they draw) that counts shown
// strings, invisible ones among them, and where image content is painted,
// under a decoded-byte budget and expansion limits, without extracting text.
//
// The walk keeps only the state its answers need: the CTM, a clip box, the
// current path box and the text rendering mode. Limits never stop the page
// scan; they set `budget_exhausted` and `truncated`, so that a caller can tell
// an answer from an incomplete one.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/detector/scan_coverage.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector::content_scan {

// Decoded content bytes one page scan may use, and per stream fetched.
inline constexpr std::uint64_t kByteBudget = 33554432;
inline constexpr std::uint64_t kMaxFetchBytes = 8388608;
// Form XObjects expanded per page.
inline constexpr std::uint64_t kMaxExpansions = 1000;
// Saved graphics states ("q" and forms) at once.
inline constexpr std::size_t kMaxSavedStates = 256;
// Operations of one content stream; a stream with more is left unread.
inline constexpr std::uint64_t kMaxStreamOperations = 1000000;

// Operators of the page's own content streams (not of the forms they draw),
// summed over the streams with wrap-around.
struct OperatorCounts {
  std::uint32_t text_ops = 0;         // text shows of at least one byte
  std::uint32_t inline_images = 0;    // "BI"
  std::uint32_t path_ops = 0;         // m l c h re S s f f* F B
  std::uint32_t font_selections = 0;  // "Tf" with a font name
};

// The classifier's tables, filled from the page's own content streams: every
// byte value shown and every font resource name selected.
struct ClassifierTables {
  std::set<std::uint8_t> shown_bytes;
  std::set<std::string> font_names;
};

struct ContentScanState {
  Rect page_box;
  std::uint64_t bytes_used = 0;
  std::uint64_t byte_budget = kByteBudget;
  std::uint32_t text_shows = 0;
  std::uint32_t invisible_shows = 0;  // render mode 3 or 7
  CoverageGrid coverage;
  bool region_painted = false;  // an image was painted inside the clip
  bool budget_exhausted = false;
  bool truncated = false;  // some content was left out: budget, expansion or state stack limits
  std::uint64_t expansions = 0;
  OperatorCounts stream_totals;
};

// Resource dictionaries searched in order; the first holding a name decides.
using ResourceList = std::vector<pdf::Object>;

// One content stream on its own, as a form XObject's content is counted for
// its page: a fresh state over the default page box, XObjects not followed.
// Fills the caller's sets with the bytes shown and the fonts selected.
OperatorCounts count_stream_operators(const pdf::Document& doc, std::string_view bytes, const ResourceList& resources,
                                      std::set<std::uint8_t>& shown_bytes, std::set<std::string>& font_names);

// The page with that reference; a reference that is no page dictionary gives
// the untouched state over the default box.
ContentScanState scan_page(const pdf::Document& doc, pdf::ObjectId page, ClassifierTables& tables);

bool coverage_test(const ContentScanState& state);

}  // namespace folioscan::detector::content_scan
