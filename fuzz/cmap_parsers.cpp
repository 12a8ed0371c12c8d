// The font code-map parsers on arbitrary bytes: the tolerant ToUnicode scanner, the
// embedded CID CMap reader and the binary CMap reader.
#include <cstdint>
#include <string_view>

#include "folioscan/fonts/bcmap.h"
#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/tounicode_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)folioscan::fonts::tounicode::parse_cmap(bytes);
  (void)folioscan::fonts::tounicode::parse_embedded_cid_cmap(bytes);
  (void)folioscan::fonts::tounicode::parse_bcmap_to_unicode(bytes);
  return 0;
}
