// The entry: the load cascade, then the per-page conversion of the loaded
// document; pages past the end come back empty and marked for recognition.
#include "folioscan/intake/convert_pdf_bytes.h"

#include "folioscan/intake/convert_loaded_document.h"
#include "folioscan/intake/load_cascade.h"

namespace folioscan {

base::Result<ConversionResult, PdfError> convert_pdf_bytes(std::string_view bytes,
                                                           const std::optional<std::vector<std::uint32_t>>& selection) {
  auto loaded = intake::load_pdf_bytes(bytes);
  if (!loaded.ok()) return base::Err(std::move(loaded.error()));
  const std::uint32_t page_count = loaded.value().page_count;
  auto converted = intake::convert_loaded_document(loaded.value().document, page_count, selection);
  if (!converted.ok()) return base::Err(PdfError{PdfError::Parse{converted.error()}});
  ConversionResult out;
  out.pages.reserve(converted.value().pages.size());
  for (auto& page : converted.value().pages) {
    PageMarkdown record;
    record.page_index = page.index;
    record.needs_ocr = page.index >= page_count;
    if (record.needs_ocr) {
      // 64 bits: the page after index 4294967295 does not wrap to 0.
      out.ocr_pages.push_back(std::uint64_t{page.index} + 1);
    } else {
      record.markdown = std::move(page.markdown);
    }
    out.pages.push_back(std::move(record));
  }
  return out;
}

}  // namespace folioscan
