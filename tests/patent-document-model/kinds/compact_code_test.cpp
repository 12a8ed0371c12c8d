// Compact codes: the cases of a fixture file, then every letter with every body
// of one and two characters and a sample of longer ones, packed, unpacked and
// sorted.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "patent-document-model/kinds/compact_code.h"

namespace {

namespace pdm = patent_document_model;
using PlainJson = nlohmann::json;

constexpr std::string_view kBodyCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Longer bodies drawn at random (fixed seed) per length and letter.
constexpr int kSampledBodiesPerLength = 40;

PlainJson load_cases() {
  std::ifstream in(VANTRELO_SOURCE_DIR "/tests/patent-document-model/kinds/compact_code_cases.json");
  return PlainJson::parse(in);
}

// The view points into the JSON string itself, so the case table has to outlive it. A null letter
// means a code without one.
std::optional<std::string_view> letter_of(const PlainJson& j) {
  if (j.is_null()) return std::nullopt;
  return std::string_view(j.get_ref<const std::string&>());
}

TEST(CompactCode, CaseTable) {
  PlainJson cases = load_cases();
  // The third entry of a pack row is null when the letter and body cannot be packed; the unpack
  // and format rows use null the same way for a number that is no code.
  for (const PlainJson& c : cases["pack"]) {
    auto packed = pdm::compact_code_pack(letter_of(c[0]), c[1].get<std::string>());
    if (c[2].is_null()) {
      EXPECT_EQ(packed, std::nullopt) << c.dump();
    } else {
      EXPECT_EQ(packed, c[2].get<pdm::CompactCode>()) << c.dump();
    }
  }
  for (const PlainJson& c : cases["unpack"]) {
    auto unpacked = pdm::compact_code_unpack(c[0].get<pdm::CompactCode>());
    if (c[1].is_null()) {
      EXPECT_EQ(unpacked, std::nullopt) << c.dump();
      continue;
    }
    ASSERT_TRUE(unpacked) << c.dump();
    std::optional<char> letter;
    if (!c[1][0].is_null()) letter = c[1][0].get<std::string>()[0];
    EXPECT_EQ(*unpacked, (pdm::UnpackedCode{letter, c[1][1].get<std::string>()})) << c.dump();
  }
  for (const PlainJson& c : cases["format"]) {
    auto text = pdm::compact_code_format(c[0].get<pdm::CompactCode>());
    if (c[1].is_null()) {
      EXPECT_EQ(text, std::nullopt) << c.dump();
    } else {
      EXPECT_EQ(text, c[1].get<std::string>()) << c.dump();
    }
  }
  // Without a letter the text is the body alone, with no colon.
  EXPECT_EQ(pdm::compact_code_format(*pdm::compact_code_pack(std::nullopt, "PG25")), "PG25");
  EXPECT_LT(*pdm::compact_code_pack(std::nullopt, "AK"), *pdm::compact_code_pack(std::nullopt, "REG"));
  // Five Z without a letter, the top of that group, still sort below the lowest one-character body
  // with a letter.
  EXPECT_LT(*pdm::compact_code_pack(std::nullopt, "ZZZZZ"), *pdm::compact_code_pack("A", "0"));
}

struct Code {
  std::optional<char> letter;
  std::string body;
};

// Builds 27 letters (none, then A to Z) times 36 + 36 * 36 = 1332 short bodies, which is 35964
// codes, and adds 42 longer bodies per letter and length, 3402 more. Duplicates are left in for
// the caller to remove.
std::vector<Code> all_codes() {
  std::vector<std::optional<char>> letters = {std::nullopt};
  for (char l = 'A'; l <= 'Z'; ++l) letters.push_back(l);
  std::vector<std::string> bodies;
  for (char a : kBodyCharacters) {
    bodies.push_back(std::string(1, a));
    for (char b : kBodyCharacters) bodies.push_back(std::string{a, b});
  }
  std::vector<Code> codes;
  for (auto letter : letters) {
    for (const auto& body : bodies) codes.push_back({letter, body});
  }
  // The engine's sequence for seed 24 is fixed by the C++ standard, but the distribution's mapping
  // is not, so another standard library may draw other bodies.
  std::mt19937 random(24);
  std::uniform_int_distribution<size_t> pick(0, kBodyCharacters.size() - 1);
  for (auto letter : letters) {
    for (size_t length = 3; length <= 5; ++length) {
      for (int i = 0; i < kSampledBodiesPerLength; ++i) {
        std::string body;
        for (size_t k = 0; k < length; ++k) body.push_back(kBodyCharacters[pick(random)]);
        codes.push_back({letter, body});
      }
      // The ends of each length: all zeros and all Z.
      codes.push_back({letter, std::string(length, '0')});
      codes.push_back({letter, std::string(length, 'Z')});
    }
  }
  return codes;
}

TEST(CompactCode, EveryShortCodeRoundTripsAndSortsByLetterLengthAndCharacters) {
  std::vector<Code> codes = all_codes();
  // The documented order: no letter first, then A to Z; shorter bodies first;
  // then character by character with digits before letters (their byte order).
  auto key = [](const Code& c) { return std::make_tuple(c.letter.value_or('\0'), c.body.size(), c.body); };
  std::sort(codes.begin(), codes.end(), [&](const Code& a, const Code& b) { return key(a) < key(b); });
  // Random bodies can repeat, or hit the all-zero or all-Z ends that are added separately. The
  // strict comparison below would fail on two equal codes.
  codes.erase(std::unique(codes.begin(), codes.end(), [&](const Code& a, const Code& b) { return key(a) == key(b); }),
              codes.end());
  // Codes arrive in the documented order, so comparing each packed number with the one before it
  // checks the whole order and also that no two codes share a number.
  std::optional<pdm::CompactCode> previous;
  for (const Code& c : codes) {
    // Owns the one-character text that the string_view passed to the packing call points into.
    std::optional<std::string> letter_text;
    if (c.letter) letter_text = std::string(1, *c.letter);
    auto packed = pdm::compact_code_pack(letter_text ? std::optional<std::string_view>(*letter_text) : std::nullopt,
                                         c.body);
    ASSERT_TRUE(packed) << c.body;
    auto unpacked = pdm::compact_code_unpack(*packed);
    ASSERT_TRUE(unpacked) << *packed;
    EXPECT_EQ(*unpacked, (pdm::UnpackedCode{c.letter, c.body}));
    EXPECT_EQ(pdm::compact_code_format(*packed), letter_text ? *letter_text + ":" + c.body : c.body);
    if (previous) {
      ASSERT_LT(*previous, *packed) << c.body;
    }
    previous = packed;
  }
}

}  // namespace
