/*
 * Builds the list in one string: the constructor opens it, each append adds a piece, and finish
 * closes it and moves the text out.
 */
#include "commands/browser/byte_list_json.h"

namespace commands::browser {

ByteListJson::ByteListJson(std::uint64_t expected_bytes) {
  // The 2 is for the brackets.
  text_.reserve(static_cast<std::size_t>(expected_bytes) * base::json::ByteListText::kMaxCharsPerByte + 2);
  writer_.open(text_);
}

void ByteListJson::append(std::string_view bytes) {
  writer_.append(text_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string ByteListJson::finish() {
  writer_.close(text_);
  return std::move(text_);
}

}  // namespace commands::browser
