// The Adobe-Korea1 CID-to-Unicode table, used instead of the binary
// Adobe-Korea1-UCS2 CMap for Korea1 fonts (generated from poppler-data).
#pragma once

#include <cstddef>
#include <cstdint>

namespace folioscan::fonts::tounicode {

struct CidUnicodePair {
  std::uint16_t cid;
  std::uint16_t code_point;
};

inline constexpr std::size_t kKorea1PairCount = 17188;
extern const CidUnicodePair KOREA1_CID_TO_UNICODE[kKorea1PairCount];

}  // namespace folioscan::fonts::tounicode
