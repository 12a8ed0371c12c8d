// Trimming and collapsing on the program's one White_Space test, over UTF-8 bytes.
#include "patent-document-model/text/white_space.h"

#include <array>

#include "base/text/white_space.h"

namespace patent_document_model::text {
namespace {

using base::text::is_white_space;

// Every white-space character is at most three bytes long in UTF-8, and its
// lead byte is one of these.
constexpr unsigned char kTwoByteLead = 0xC2;
constexpr unsigned char kFirstThreeByteLead = 0xE1;
constexpr unsigned char kLastThreeByteLead = 0xE3;
constexpr unsigned char kContinuationMask = 0x3F;
constexpr size_t kMaxWhiteSpaceBytes = 3;

// The bytes a white-space character can start with: the ASCII ones and the
// lead bytes above. Runs of other bytes are skipped with this table alone.
constexpr std::array<bool, 256> kMayStartWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (char32_t cp = 0; cp < 0x80; ++cp) table[cp] = is_white_space(cp);
  table[kTwoByteLead] = true;
  for (unsigned lead = kFirstThreeByteLead; lead <= kLastThreeByteLead; ++lead) table[lead] = true;
  return table;
}();

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

size_t non_ascii_white_space_length_at(std::string_view text, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
  if (lead == kTwoByteLead && pos + 1 < text.size()) {
    unsigned char b1 = byte(pos + 1);
    // C2 80 to C2 BF are U+0080 to U+00BF: the code point is the second byte.
    return is_continuation(b1) && is_white_space(b1) ? 2 : 0;
  }
  if (lead >= kFirstThreeByteLead && lead <= kLastThreeByteLead && pos + 2 < text.size()) {
    unsigned char b1 = byte(pos + 1), b2 = byte(pos + 2);
    if (!is_continuation(b1) || !is_continuation(b2)) return 0;
    char32_t cp = (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(b1 & kContinuationMask) << 6) |
                  static_cast<char32_t>(b2 & kContinuationMask);
    return is_white_space(cp) ? 3 : 0;
  }
  return 0;
}

namespace {

// The length of the white-space character that ends text[0, end), or 0. The
// lead bytes of white space never occur inside another character, so looking
// back from the end finds only whole characters.
size_t white_space_length_before(std::string_view text, size_t end) {
  for (size_t length = 1; length <= kMaxWhiteSpaceBytes && length <= end; ++length) {
    if (white_space_length_at(text, end - length) == length) return length;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t n = white_space_length_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t n = white_space_length_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t n = white_space_length_at(text, pos);
    if (n != 0) {
      pos += n;
      continue;
    }
    // A run of other characters, copied whole, after one space when it is not the first.
    size_t run = pos + 1;
    while (run < text.size() &&
           (!kMayStartWhiteSpace[static_cast<unsigned char>(text[run])] || white_space_length_at(text, run) == 0)) {
      ++run;
    }
    if (!out.empty()) out.push_back(' ');
    out.append(text, pos, run - pos);
    pos = run;
  }
  return out;
}

}  // namespace patent_document_model::text
