// A byte list in the JSON form the interface reads, "[0,17,255]", written piece by
// piece as the bytes arrive: no list of JSON values and no whole copy of the bytes
// beside the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/byte_list_text.h"

namespace commands::browser {

class ByteListJson {
 public:
  // Room for `expected_bytes` is reserved up front, so the text is never moved while
  // it grows; pages of the room that are never written cost no memory.
  explicit ByteListJson(std::uint64_t expected_bytes);
  void append(std::string_view bytes);
  // The finished text; called once, last.
  std::string finish();

 private:
  std::string text_;
  base::json::ByteListText writer_;
};

}  // namespace commands::browser
