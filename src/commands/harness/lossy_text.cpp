/*
 * Copies program output while checking it sequence by sequence, so that later code can treat the
 * result as valid UTF-8.
 */
#include "commands/harness/lossy_text.h"

#include "base/text/utf8.h"

namespace commands::harness {

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto end = p + bytes.size();
  while (p < end) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p++));
      continue;
    }
    int len = base::text::utf8_sequence_length(p, end);
    if (len <= 0) {
      base::text::append_utf8(out, 0xFFFD);
      // Moves on by one byte only, so a valid character right after a bad byte is kept.
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
    p += len;
  }
  return out;
}



}  // namespace commands::harness
