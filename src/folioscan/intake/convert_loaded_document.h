// The converter's entry on a loaded document, in two passes over its pages
// so that what it holds follows the largest page, not the document. The
// first extracts every page and keeps only what the document-wide decisions
// need (font-size counts, heading-size candidates, the rows the page-number
// analysis reads); the second extracts each page again and finds its chart
// regions, its table and column verdicts and its garbled-text verdict, then
// classifies it from its resources and renders it to Markdown. A page whose
// text cannot be used comes back empty and marked for recognition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "folioscan/intake/conversion_result.h"
#include "folioscan/pdf/document.h"

namespace folioscan::intake {

// Called after each selected page with the number done and the total.
using ConversionProgress = std::function<void(std::size_t done, std::size_t total)>;

// Called with each selected page's record as soon as it is finished, in page
// selection order. The caller may take the record's Markdown (the result then
// keeps the record without it): a caller writing pages as they come holds one
// page's text, not the whole document's.
using PageSink = std::function<void(PageMarkdown& record)>;

// The first pass's pages kept for the second, in bytes of their records: a
// document within it is extracted once; past it the pages beyond are
// extracted again.
inline constexpr std::size_t kKeptPageBytes = std::size_t{2} << 20;

struct ConversionSwitches {
  // Read the document's structure tree: its tables go first in each page's
  // table cascade, and the structure types of its marked content steer line
  // conversion. Off, the tree is never read.
  bool tagged = false;
  std::size_t kept_page_bytes = kKeptPageBytes;
};

// `selection` holds page indices (from 0); none converts every page. Indices
// past the last page give an empty record marked for recognition. Fails with
// the error of the extraction of a selected page (or of any page without a
// selection); `sink` is first called once nothing can fail any more.
base::Result<ConversionResult, Error> convert_loaded_document(
    const pdf::Document& doc, std::uint32_t page_count, const std::optional<std::vector<std::uint32_t>>& selection,
    const ConversionProgress& progress = {}, const ConversionSwitches& switches = {}, const PageSink& sink = {});

}  // namespace folioscan::intake
