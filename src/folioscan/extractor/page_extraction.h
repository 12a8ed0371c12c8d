// One page's extraction: its content streams fetched and joined under a byte
// cap, lexed under the operation cap, interpreted with the page's fonts,
// paint resources and XObjects, and finished by the end-of-page passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "folioscan/common/error.h"
#include "folioscan/extractor/content_stream.h"
#include "folioscan/extractor/page_font_tables.h"
#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/font_program_cache.h"
#include "folioscan/pdf/document.h"

namespace folioscan::extractor {

// Decompressed content bytes per page (all its content streams together).
inline constexpr std::size_t kMaxContentBytes = std::size_t{64} << 20;

// The page's decompressed content, streams joined by a line feed. A content
// larger than the cap is LimitExceeded; a broken stream is skipped.
base::Result<std::string, Error> page_content(const pdf::Page& page);
// The MCID of each property list in a resources dictionary's /Properties.
PropertyListIds property_list_ids(const pdf::Object& resources);

// Fails only when the content cannot be lexed; content over a cap gives an
// empty page. `document_form_bytes` counts decompressed form bytes across the
// document's pages; `programs` is the document's font program cache, so a
// program shared by many pages is read once.
base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options,
                                                          std::uint64_t& document_form_bytes,
                                                          fonts::FontProgramCache& programs);
// The same with the document's cache of font tables, shared by its pages and
// their forms.
base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options,
                                                          std::uint64_t& document_form_bytes,
                                                          fonts::FontProgramCache& programs,
                                                          PageFontTableCache& font_tables);
// The same for a page on its own.
base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options);

}  // namespace folioscan::extractor
