// Binary (pdf.js format) predefined CMaps: the Unicode reader (UCS2 maps, CID
// to text), the CID reader (encoding CMaps, code to CID), and the choice of a
// Unicode map from a CID font's character collection.
//
// usecmap chains are followed with a visited list and a depth cap, so a file in
// the override folder that names itself, or a loop of files, ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "folioscan/common/error.h"
#include "folioscan/fonts/cmap.h"

namespace folioscan::pdf {
class Object;
}

namespace folioscan::fonts::tounicode {

// usecmap steps followed at most (built-in chains are at most two long).
inline constexpr std::size_t kMaxUsecmapDepth = 8;

struct CidCMap {
  std::unordered_map<std::uint16_t, std::uint16_t> code_to_cid;
  std::uint8_t code_bytes = 1;
};

// The CMap names being loaded, outermost first.
using UsecmapChain = std::vector<std::string>;

// Reads bfchar/bfrange records into a map; error "unexpected EOF in bcmap" (or
// "... header") on truncated data. A usecmap is loaded with load_ucs2_bcmap.
base::Result<CMap, Error> parse_bcmap_to_unicode(std::string_view bytes,
                                                       UsecmapChain* chain = nullptr);
// A Unicode map by CMap name; only names ending in "UCS2".
std::optional<CMap> load_ucs2_bcmap(std::string_view name, UsecmapChain* chain = nullptr);
// "Adobe-{ordering}-UCS2.bcmap".
std::optional<CMap> load_adobe_ucs2_cmap(std::string_view ordering);
// The code-to-CID map of a predefined encoding CMap.
std::optional<CidCMap> load_predefined_cid_cmap(std::string_view name,
                                                UsecmapChain* chain = nullptr);
// From a CID font's /CIDSystemInfo /Ordering: GB1, CNS1, Japan1 (binary UCS2
// maps) and Korea1 (the built-in table).
std::optional<CMap> predefined_cmap_from_cid_system_info(const pdf::Object& cid_font);
// The Korea1 map alone.
CMap korea1_cmap();

// A bfchar/bfrange destination: odd length gives one character per byte, even
// length UTF-16BE units with surrogates dropped; empty gives none.
std::optional<std::string> decode_bcmap_destination(const std::vector<std::uint8_t>& bytes);

}  // namespace folioscan::fonts::tounicode
