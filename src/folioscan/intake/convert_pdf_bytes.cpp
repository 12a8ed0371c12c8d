// The entry: the load cascade, then the conversion of the loaded document,
// which classifies every selected page and marks those whose text is not to
// be used.
#include "folioscan/intake/convert_pdf_bytes.h"

#include "folioscan/intake/convert_loaded_document.h"
#include "folioscan/intake/load_cascade.h"

namespace folioscan {

base::Result<ConversionResult, Error> convert_pdf_bytes(std::string_view bytes,
                                                           const std::optional<std::vector<std::uint32_t>>& selection) {
  auto loaded = intake::load_pdf_bytes(bytes);
  if (!loaded.ok()) return base::Err(std::move(loaded.error()));
  return intake::convert_loaded_document(loaded.value().document, loaded.value().page_count, selection);
}

}  // namespace folioscan
