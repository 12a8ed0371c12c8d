// The document font scan: before any page is extracted, every font of the
// document gets up to three candidate character maps, keyed by object number.
//
// Form XObjects are walked iteratively with a visited set (and a cap on the
// forms per page), so a form that contains itself cannot recurse.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "folioscan/fonts/cmap.h"
#include "folioscan/fonts/font_char_maps.h"
#include "folioscan/fonts/program_bytes.h"
#include "folioscan/pdf/document.h"

namespace folioscan::fonts::tounicode {

// Form XObjects walked per page at most.
inline constexpr std::size_t kMaxFormsPerPage = 4096;

enum class FallbackMode : std::uint8_t { Always = 0, WhenSparse = 1, Never = 2 };

struct CharMapSelectionOptions {
  bool promote_fallback = false;
  bool repair_from_program = true;
  FallbackMode fallback_mode = FallbackMode::WhenSparse;
  // Keeps the decoded programs for the later reads of the same document.
  fonts::ProgramBytes* programs = nullptr;
};

// A map smaller than this counts as too sparse to trust alone.
inline constexpr std::size_t kSparseMapSize = 10;

// `programs`, when given, keeps the font programs decoded on the way for the
// extraction of the same document.
DocumentCharMaps scan_document_char_maps(const pdf::Document& doc, fonts::ProgramBytes* programs = nullptr);
void scan_font_dictionaries(const pdf::FontMap& fonts, DocumentCharMaps& maps,
                            fonts::ProgramBytes* programs = nullptr);
void scan_form_xobject_fonts(const pdf::Object& resources, DocumentCharMaps& maps,
                             std::set<pdf::ObjectId>& visited, fonts::ProgramBytes* programs = nullptr);
std::optional<FontCharMaps> char_map_from_tounicode(std::string_view bytes, const pdf::Object& font,
                                                    std::uint32_t object_number);
// The character-collection map of a Type0 font: its /Encoding (Identity, a
// predefined CMap or an embedded one) composed with the Adobe UCS2 map of its
// descendant's /CIDSystemInfo ordering; codes to text.
std::optional<CMap> character_collection_map(const pdf::Object& font);
// What that map is made from (the encoding's name or stream object, and the
// ordering), so that fonts with equal keys share one map; none when the font
// does not name them plainly.
std::optional<std::string> character_collection_key(const pdf::Object& font);
FontCharMaps select_char_maps(CMap parsed, const pdf::Object& font, std::uint32_t object_number,
                              const CharMapSelectionOptions& options);

}  // namespace folioscan::fonts::tounicode
