// The converter's entry on untrusted bytes: sniffing, header search, the
// repairs and the load cascade, page classification and the Markdown of every
// page; then, for a file that converts, a page selection with a repeat and
// indices past the end, as the desktop commands may send.
//
// Properties: every page's Markdown and class words are UTF-8; a page marked for
// recognition has no Markdown; the selection gives one record per index asked
// for, and a page selected twice comes out the same both times.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "folioscan/intake/convert_pdf_bytes.h"

namespace {

void check_records(const folioscan::ConversionResult& result) {
  for (const auto& page : result.pages) {
    if (!base::text::is_valid_utf8(page.markdown)) std::abort();
    if (page.needs_ocr && !page.markdown.empty()) std::abort();
    if (page.page_class && !base::text::is_valid_utf8(*page.page_class)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto all = folioscan::convert_pdf_bytes(bytes, std::nullopt);
  if (!all.ok()) return 0;
  check_records(*all);
  static const std::vector<std::uint32_t> selection{1, 0, 1, 7, UINT32_MAX};
  const auto picked = folioscan::convert_pdf_bytes(bytes, selection);
  if (!picked.ok()) return 0;
  check_records(*picked);
  if (picked->pages.size() != selection.size()) std::abort();
  const auto& first = picked->pages[0];
  const auto& again = picked->pages[2];
  if (first.markdown != again.markdown || first.needs_ocr != again.needs_ocr || first.page_class != again.page_class) {
    std::abort();
  }
  return 0;
}
