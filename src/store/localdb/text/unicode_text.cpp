// ICU-backed Unicode text operations.
#include "store/localdb/text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "base/text/white_space.h"

namespace store::localdb {

// Lowercases, trims and shortens UTF-8 text by whole characters instead of bytes. Lowercasing goes
// through an ICU string and back, with the root locale so that the result does not depend on the
// machine's language. Trimming and shortening only move byte offsets over the input and return a
// copy of that slice.
std::string to_lower_unicode(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A negative c marks an ill-formed sequence; it ends the trimming, so such bytes are kept.
    if (c < 0 || !base::text::is_white_space(static_cast<char32_t>(c))) break;
    // start moves only past confirmed white space, so the first other character stays whole.
    start = next;
  }
  int32_t end = length;
  // Stopping at start keeps the two scans from crossing; text that is all white space ends with
  // both equal and gives "".
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(bytes, start, prev, c);
    if (c < 0 || !base::text::is_white_space(static_cast<char32_t>(c))) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string first_scalars(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  for (std::size_t taken = 0; taken < count && offset < length; ++taken) {
    UChar32 c;
    // Only the offset matters here. For "aéb" and a count of 2 it goes to 1, then 3, so three
    // bytes are returned. An ill-formed sequence uses up one of the count.
    U8_NEXT(bytes, offset, length, c);
  }
  return std::string(text.substr(0, static_cast<std::size_t>(offset)));
}

}  // namespace store::localdb
