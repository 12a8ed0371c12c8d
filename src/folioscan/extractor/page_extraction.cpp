// One page's extraction.
#include "folioscan/extractor/page_extraction.h"

#include <cstdio>

#include "folioscan/extractor/page_font_decoder.h"

namespace folioscan::extractor {

base::Result<std::string, pdf::PdfError> page_content(const pdf::Page& page) {
  std::string out;
  auto contents = page.dict.get("Contents");
  if (!contents) return out;
  std::vector<pdf::Object> streams;
  pdf::Object c = contents->resolved();
  if (c.is_array()) {
    for (auto& s : c.items()) streams.push_back(s.resolved());
  } else {
    streams.push_back(c);
  }
  for (const auto& s : streams) {
    if (!s.is_stream()) continue;
    if (out.size() >= kMaxContentBytes) return base::Err(pdf::PdfError{pdf::PdfErrorKind::LimitExceeded, "page content over the byte cap"});
    auto data = s.stream_data(kMaxContentBytes - out.size());
    if (!data.ok()) {
      if (data.error().kind == pdf::PdfErrorKind::LimitExceeded) return base::Err(data.error());
      continue;  // one broken stream does not take the page's other streams with it
    }
    if (!out.empty()) out += '\n';
    out += *data;
  }
  return out;
}

base::Result<ContentExtraction, std::string> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options) {
  auto content = page_content(page);
  if (!content.ok()) {
    std::fprintf(stderr, "warning: page %u: content skipped: %s\n", page.number, content.error().message.c_str());
    return ContentExtraction{};
  }
  auto decoded = content_decode::decode_operations(*content, kMaxContentOperations);
  if (decoded.status == ContentDecodeStatus::TooManyOperations) {
    std::fprintf(stderr, "warning: page %u: more than %llu operations, skipped\n", page.number,
                 static_cast<unsigned long long>(kMaxContentOperations));
    return ContentExtraction{};
  }
  if (decoded.status == ContentDecodeStatus::Failed) return base::Err(decoded.message);
  pdf::FontMap fonts;
  if (auto f = doc.page_fonts(page); f.ok()) fonts = std::move(*f);
  PageFontDecoder decoder(fonts, maps);
  return interpret_operations(decoded.operations, decoder, page.number, options);
}

}  // namespace folioscan::extractor
