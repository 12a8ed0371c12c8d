/*
 * Opens a PDF, reads its page list, checks the requested pages against that list and extracts the
 * text, handing document, pages and extraction back together. Each step needs the one before it,
 * and the first failure prints one line to stderr and returns an empty optional.
 */
#include "document_input.h"

#include <cstdio>
#include <utility>

#include "folioscan/fonts/font_scan.h"
#include "table_json.h"

namespace folioscan::cli {

std::optional<DocumentInput> load_document(const char* command, const char* file,
                                           const std::optional<std::set<std::uint32_t>>& pages_wanted,
                                           const extractor::ExtractionOptions& extraction) {
  auto doc = pdf::Document::open_file(file);
  if (!doc.ok()) {
    std::fprintf(stderr, "folioscan %s: %s: %s\n", command, file, doc.error().message.c_str());
    return std::nullopt;
  }
  auto pages = doc->pages();
  if (!pages.ok()) {
    std::fprintf(stderr, "folioscan %s: %s: %s\n", command, file, pages.error().message.c_str());
    return std::nullopt;
  }
  // The set is sorted, so its last element is the highest page: with 10 pages, a request for 3 and
  // 11 fails on 11. An absent or empty set skips the check.
  if (pages_wanted && !pages_wanted->empty() && *pages_wanted->rbegin() > pages->size()) {
    std::fprintf(stderr, "folioscan %s: %s: page %u is past the last page (the document has %zu)\n", command, file,
                 static_cast<unsigned>(*pages_wanted->rbegin()), pages->size());
    return std::nullopt;
  }
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  extractor::DriverOptions options;
  options.requested_pages = pages_wanted;
  options.extraction = extraction;
  options.detectors = table_detectors();
  auto r = extractor::extract_page_text(*doc, maps, options);
  if (!r.ok()) {
    std::fprintf(stderr, "folioscan %s: %s: %s\n", command, file, r.error().message.c_str());
    return std::nullopt;
  }
  return DocumentInput{std::move(*doc), std::move(*pages), std::move(*r)};
}

}  // namespace folioscan::cli
