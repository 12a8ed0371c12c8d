// Packing and unpacking of compact codes.
#include "patent-document-model/kinds/compact_code.h"

#include <algorithm>

namespace patent_document_model {
namespace {

// Turns a code into one number and back. Packing puts the letter above bit 27 and builds the body
// digit by digit below it; unpacking splits the number at the same bit and peels the digits off
// from the right. Formatting goes through unpacking, so it fails on the same numbers. The shift,
// base and digit values are shared by both directions and must not change once numbers are stored.
constexpr unsigned kLetterShift = 27;
// The low 27 bits hold values up to 134217727. The largest five-character body, "ZZZZZ", is 37^5 -
// 1 = 69343956 and fits; a sixth character could overflow into the letter bits.
constexpr CompactCode kBodyMask = (CompactCode{1} << kLetterShift) - 1;
constexpr unsigned kLetterZ = 26;
constexpr CompactCode kBase = 37;
constexpr size_t kMaxBodyBytes = 5;
// The letter bits combine with this to give the letter's character code.
constexpr CompactCode kLetterOffset = 64;
// Digit values of the body characters: "0"-"9" are 1-10, "A"-"Z" 11-36.
constexpr CompactCode kFirstLetterDigit = 11;

std::optional<CompactCode> digit_of(char c) {
  if (c >= '0' && c <= '9') return static_cast<CompactCode>(c - '0') + 1;
  if (c >= 'A' && c <= 'Z') return static_cast<CompactCode>(c - 'A') + kFirstLetterDigit;
  return std::nullopt;
}

// Expects a digit from 1 to 36; the caller has already refused 0.
char character_of(CompactCode digit) {
  if (digit < kFirstLetterDigit) return static_cast<char>('0' + (digit - 1));
  return static_cast<char>('A' + (digit - kFirstLetterDigit));
}

}  // namespace

std::optional<CompactCode> compact_code_pack(std::optional<std::string_view> letter, std::string_view body) {
  CompactCode letter_part = 0;
  if (letter) {
    if (letter->size() != 1 || (*letter)[0] < 'A' || (*letter)[0] > 'Z') return std::nullopt;
    // The shift drops the upper bits of the character code in 32 bits: "A" is 65, and only its low
    // five bits, 1, remain.
    letter_part = static_cast<CompactCode>(static_cast<unsigned char>((*letter)[0])) << kLetterShift;
  }
  if (body.empty() || body.size() > kMaxBodyBytes) return std::nullopt;
  CompactCode value = 0;
  for (char c : body) {
    auto digit = digit_of(c);
    if (!digit) return std::nullopt;
    // "A1" gives 11, then 11 * 37 + 2 = 409. As "0" counts as 1, leading zeros survive: "0" is 1
    // and "00" is 38.
    value = value * kBase + *digit;
  }
  return letter_part | value;
}

std::optional<UnpackedCode> compact_code_unpack(CompactCode code) {
  UnpackedCode out;
  CompactCode letter = code >> kLetterShift;
  if (letter > kLetterZ) return std::nullopt;
  if (letter != 0) out.letter = static_cast<char>(letter | kLetterOffset);
  CompactCode value = code & kBodyMask;
  if (value == 0) return std::nullopt;
  while (value != 0) {
    CompactCode digit = value % kBase;
    // No character has digit 0, so a number such as 37 (digits 1 and 0) is refused.
    if (digit == 0) return std::nullopt;
    out.body.push_back(character_of(digit));
    value /= kBase;
  }
  // Digits come out last first: 409 yields "1", then "A", and the reversal restores "A1".
  std::reverse(out.body.begin(), out.body.end());
  return out;
}

std::optional<std::string> compact_code_format(CompactCode code) {
  auto unpacked = compact_code_unpack(code);
  if (!unpacked) return std::nullopt;
  if (!unpacked->letter) return std::move(unpacked->body);
  std::string text(1, *unpacked->letter);
  text += ':';
  text += unpacked->body;
  return text;
}

}  // namespace patent_document_model
