// The entry: the load cascade, then the per-page conversion of the loaded
// document, then the verdict on each page's text: a page whose Markdown reads
// as garbled, is blank or is mostly symbols is marked for recognition and its
// text dropped. Pages past the end come back empty and marked too.
#include "folioscan/intake/convert_pdf_bytes.h"

#include <algorithm>
#include <map>

#include "base/text/unicode_space.h"
#include "folioscan/detector/text_quality.h"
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
  std::map<std::uint32_t, std::vector<std::string>> classes;  // page number -> class words
  for (auto& page : converted.value().pages) {
    PageMarkdown record;
    record.page_index = page.index;
    if (page.index >= page_count) {
      // The largest index has no page number in 32 bits; it gets none rather
      // than a wrapped 0, as it has no place in the context pages either.
      if (page.index != UINT32_MAX) out.ocr_pages.push_back(std::uint64_t{page.index} + 1);
      record.needs_ocr = true;
      out.pages.push_back(std::move(record));
      continue;
    }
    const std::uint32_t number = page.index + 1;
    const std::string& text = page.markdown;
    const bool garbled = !text.empty() && (text_quality::looks_garbled(text) || text_quality::shows_broken_encoding(text));
    if (garbled) {
      auto& words = classes[number];
      const std::string word(text_quality::kSuspectedGarbledText);
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    const bool has_class = classes.count(number) > 0;
    record.needs_ocr =
        has_class || base::text::trim_white_space(text).empty() || text_quality::mostly_symbols(text);
    if (record.needs_ocr) {
      out.ocr_pages.push_back(number);
      if (has_class) record.page_class = classes[number].front();
    } else {
      record.markdown = std::move(page.markdown);
    }
    out.pages.push_back(std::move(record));
  }
  for (auto& [number, words] : classes) out.page_classes.push_back({number, std::move(words)});
  return out;
}

}  // namespace folioscan
