// CMap: a font's character map from 16-bit codes to Unicode text.
//
// The one code-to-text structure of the font side of the converter. A map holds
// explicit texts of single codes, ranges of codes mapping to consecutive code
// points, and a derived table of codes inferred between two mapped runs (the
// gap fill). It is built by one builder, finished by
// `fill_sequential_code_gaps`, and then only read; holders share it through
// `CMapPtr`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace folioscan::fonts::tounicode {

struct CodeRange {
  std::uint16_t start = 0;
  std::uint16_t end = 0;  // inclusive; a range with end < start maps nothing
  std::uint32_t first_char = 0;
};

enum class LookupKind : std::uint8_t { Mapped, ControlOnly, Unmapped };

struct CodeLookup {
  LookupKind kind = LookupKind::Unmapped;
  std::string text;  // for Mapped only

  bool mapped() const { return kind == LookupKind::Mapped; }
  // Mapped, not empty and without U+FFFD.
  bool usable() const;
};

struct CMap {
  std::vector<CodeRange> ranges;
  std::unordered_map<std::uint16_t, std::string> code_texts;
  std::unordered_map<std::uint16_t, char32_t> gap_fill;
  bool passthrough = false;
  std::uint8_t code_length = 0;  // 1: one byte per code; otherwise 2

  CodeLookup lookup(std::uint16_t code) const;
  std::optional<char32_t> gap_fill_char(std::uint16_t code) const;
  // Maximal runs of codes that have a text or lie in a range, ascending.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> mapped_runs() const;
  CMap renumbered_by_rank() const;
  std::vector<std::uint16_t> control_only_codes() const;
  void copy_codes_from(const CMap& other, const std::vector<std::uint16_t>& codes);
  // Number of ranges plus number of explicit texts.
  std::size_t size() const { return ranges.size() + code_texts.size(); }
};

using CMapPtr = std::shared_ptr<const CMap>;

// Control-only: non-empty, every character a C0 control other than TAB, LF
// and CR, or DEL.
bool is_control_only_text(std::string_view text);

void sort_ranges(CMap& map);
void fill_sequential_code_gaps(CMap& map);
// The map of a CMap (layer) that names another (base) by usecmap.
CMap merge_cmap_layer(CMap base, const CMap& layer);

struct CMapDecodeCounts {
  std::uint32_t codes = 0;
  std::uint32_t failed = 0;
  std::uint32_t control = 0;
  std::uint64_t mapped = 0;
  std::uint32_t fallback_resolved = 0;
};

// Decodes a shown string with one map; the empty text when more than half of
// the codes (control-only ones aside) failed.
std::string decode_with_cmap(const CMap& map, std::string_view bytes,
                             CMapDecodeCounts* counts = nullptr, bool mark_rtl = false);

// Gap-fill character classes, exposed for tests.
struct GapCharClass {
  std::uint8_t gcase = 0;  // 0 digit, 1 upper, 2 lower
  std::uint8_t block = 0;
  friend bool operator==(const GapCharClass&, const GapCharClass&) = default;
};
std::optional<GapCharClass> gap_char_class(char32_t c);

}  // namespace folioscan::fonts::tounicode
