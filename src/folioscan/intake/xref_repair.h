// Cross-reference repair for classic tables whose entry lines end in a single
// line-end byte (19-byte lines instead of the standard 20). The repaired file
// is the input followed by a normalised copy of every section of the chain and
// a new startxref, so every object offset in the tables stays valid.
//
// Anything the repair does not fully understand (cross-reference streams,
// hybrid trailers, cycles, chains over the limits) yields no candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace folioscan::intake::xref_repair {

// Sections followed along /Prev.
inline constexpr std::size_t kMaxSections = 64;
// Entries of all sections of one chain together.
inline constexpr std::uint64_t kMaxEntries = 5'000'000;
inline constexpr std::size_t kMaxSubsections = 4'096;
// Room reserved up front for one subsection, whatever its header declares.
inline constexpr std::uint64_t kMaxReservedEntries = 65'536;
// White space and digit runs looked at when classifying a failed section.
inline constexpr std::size_t kWindow = 64;
inline constexpr int kMaxValueDepth = 32;

// The repaired copy, or nothing when no repair is usable or needed.
std::optional<std::string> repair_xref(std::string_view bytes);

bool is_delimiter(unsigned char b);
std::size_t skip_ws_and_comments(std::string_view bytes, std::size_t pos);
// `pos` is at '('; the end is just past the closing ')'.
std::pair<bool, std::size_t> skip_literal_string(std::string_view bytes, std::size_t pos);
// `pos` is at "<<"; start and end (just past the closing ">>").
std::optional<std::pair<std::size_t, std::size_t>> dict_extent(std::string_view bytes, std::size_t pos);
std::pair<bool, std::size_t> skip_value(std::string_view bytes, std::size_t pos, int depth);
// Position of the value of `key` (with its slash) among the dictionary's own keys.
std::optional<std::size_t> find_dict_key(std::string_view dict, std::string_view key);

}  // namespace folioscan::intake::xref_repair
