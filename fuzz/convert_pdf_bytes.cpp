// The converter's entry on untrusted bytes, in its two steps: the load cascade
// (sniffing, header search, the repairs and the retries), then the conversion of
// the loaded document (page classification and the Markdown of every page).
//
// A loaded document is converted once, in one of two ways picked by the input's
// length, so that mutations reach both: as a whole, or as a page selection with a
// repeat and indices past the end, as the desktop commands may send, reading the
// structure tree as the tagged conversion does. Every conversion extracts the
// whole document again, so a second conversion of each input would halve the
// executions for little new.
//
// Properties: every page's Markdown and class words are UTF-8; a page marked for
// recognition has no Markdown; a conversion gives one record per page asked for,
// and a page selected twice comes out the same both times.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "folioscan/intake/convert_loaded_document.h"
#include "folioscan/intake/load_cascade.h"

namespace {

void check_records(const folioscan::ConversionResult& result, std::size_t asked) {
  if (result.pages.size() != asked) std::abort();
  for (const auto& page : result.pages) {
    if (!base::text::is_valid_utf8(page.markdown)) std::abort();
    if (page.needs_ocr && !page.markdown.empty()) std::abort();
    if (page.page_class && !base::text::is_valid_utf8(*page.page_class)) std::abort();
  }
}

void convert_whole(const folioscan::intake::LoadedDocument& loaded) {
  const auto all = folioscan::intake::convert_loaded_document(loaded.document, loaded.page_count, std::nullopt);
  if (all.ok()) check_records(*all, loaded.page_count);
}

void convert_selection(const folioscan::intake::LoadedDocument& loaded) {
  static const std::vector<std::uint32_t> selection{1, 0, 1, 7, UINT32_MAX};
  folioscan::intake::ConversionSwitches tagged;
  tagged.tagged = true;
  const auto picked =
      folioscan::intake::convert_loaded_document(loaded.document, loaded.page_count, selection, {}, tagged);
  if (!picked.ok()) return;
  check_records(*picked, selection.size());
  const auto& first = picked->pages[0];
  const auto& again = picked->pages[2];
  if (first.markdown != again.markdown || first.needs_ocr != again.needs_ocr || first.page_class != again.page_class) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto loaded = folioscan::intake::load_pdf_bytes(bytes);
  if (!loaded.ok()) return 0;
  if (size % 2 == 0) {
    convert_whole(*loaded);
  } else {
    convert_selection(*loaded);
  }
  return 0;
}
