// The Type 1 clear-text tokenizer and encoding reader on arbitrary bytes.
#include <cstdint>
#include <string_view>

#include "folioscan/fonts/type1_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  namespace type1 = folioscan::fonts::type1;
  type1::Cursor cursor = bytes;
  // Every token consumes input, so the walk ends within the input's length.
  std::size_t tokens = 0;
  while (auto token = type1::next_token(cursor)) {
    if (++tokens > bytes.size() + 1) __builtin_trap();
  }
  (void)type1::read_program_encoding(bytes);
  return 0;
}
