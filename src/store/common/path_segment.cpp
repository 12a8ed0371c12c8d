// Path-segment check for ids that become file names.
#include "store/common/path_segment.h"

namespace store {
namespace {

bool is_segment_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

}  // namespace

Result<void> check_path_segment(std::string_view text) {
  // "." and ".." would already fail the character test; they are named here because
  // they are the two segments that a path join treats specially.
  bool valid = !text.empty() && text != "." && text != "..";
  // Any byte of a multi-byte UTF-8 sequence is >= 0x80 and fails the test, so checking
  // bytes rejects every non-ASCII character.
  for (char c : text) valid = valid && is_segment_char(c);
  if (!valid) return base::Err(StoreError::io("invalid path segment: " + std::string(text)));
  return base::Ok();
}

}  // namespace store
