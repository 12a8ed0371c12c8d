// The converter's entry on untrusted bytes: sniffing, header search, the
// repairs and the load cascade, page classification and the Markdown of every
// page; then, for a file that converts, a page selection with a repeat and
// indices past the end, as the desktop commands may send.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/intake/convert_pdf_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto all = folioscan::convert_pdf_bytes(bytes, std::nullopt);
  if (!all.ok()) return 0;
  static const std::vector<std::uint32_t> selection{1, 0, 1, 7, UINT32_MAX};
  (void)folioscan::convert_pdf_bytes(bytes, selection);
  return 0;
}
