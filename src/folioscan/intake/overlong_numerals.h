// Form XObjects whose /BBox holds an integer numeral too long for 64 bits do
// not load: the reader drops the whole object. Two repairs bring them back by
// writing such numerals as +-1000000 at the same byte length: one over the
// file bytes (the caller reloads the copy), one over object streams of the
// loaded document (the recovered objects are put into its object table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/pdf/document.h"

namespace folioscan::intake::overlong_numerals {

inline constexpr std::int64_t kSaturationValue = 1'000'000;
// Object windows read from the file, in all.
inline constexpr std::uint64_t kMaxScannedBytes = 16'777'216;
// Decoded object-stream bytes, in all and per stream.
inline constexpr std::uint64_t kMaxDecodedBytes = 16'777'216;
inline constexpr std::size_t kObjectStreamCeiling = 8'388'608;

struct OverlongNumeral {
  std::size_t start = 0;
  std::size_t width = 0;  // sign included
  bool negative = false;
  friend bool operator==(const OverlongNumeral&, const OverlongNumeral&) = default;
};

struct SaturatedCopy {
  std::string bytes;  // same length as the input
  std::size_t count = 0;
};

// Nothing when no numeral was replaced. Never changes the document.
std::optional<SaturatedCopy> saturate_overlong_bbox_numerals(std::string_view bytes, const pdf::Document& doc);
// Numerals replaced inside object streams whose patched form parsed.
std::size_t recover_bbox_from_object_streams(pdf::Document& doc);

// The pieces, over byte slices.
bool is_regular_byte(unsigned char b);
std::string mask_strings_and_comments(std::string_view bytes);
// The masked window and the position just past "obj".
std::optional<std::pair<std::string, std::size_t>> match_object_header(std::string_view window, std::uint32_t number);
std::optional<std::size_t> find_top_level_key(std::string_view bytes, std::string_view key);
// Just after the first '[' at or after `start`, and the position of its ']'.
std::optional<std::pair<std::size_t, std::size_t>> array_extent(std::string_view bytes, std::size_t start);
std::optional<pdf::ObjectId> parse_reference(std::string_view bytes, std::size_t start, std::size_t end);
std::vector<OverlongNumeral> find_overlong_numerals(std::string_view bytes);
void saturate_numeral(std::string& buffer, std::size_t position, std::size_t width, bool negative);
std::vector<std::uint32_t> missing_bbox_targets(const pdf::Document& doc);

}  // namespace folioscan::intake::overlong_numerals
