// Font-dictionary reads shared by the program-derived tables, and the merge of
// program texts into a font's code tables.
#include "folioscan/fonts/font_program_cache.h"

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_face.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {

// Accepts the dictionary itself or a reference to it and returns the resolved object, so callers
// need not resolve it again.
std::optional<pdf::Object> resolve_dict(const pdf::Object& o) {
  pdf::Object r = o.resolved();
  if (!r.is_dictionary()) return std::nullopt;
  return r;
}

std::optional<pdf::Object> resolve_array(const pdf::Object& o) {
  pdf::Object r = o.resolved();
  if (!r.is_array()) return std::nullopt;
  return r;
}

// Despite the name, the argument may be any object that resolves to a stream. The size limit and
// the caller's `memo` are handed on to program_stream_bytes.
std::optional<std::string> stream_bytes_by_id(const pdf::Object& reference, folioscan::fonts::ProgramBytes* memo) {
  pdf::Object s = reference.resolved();
  if (!s.is_stream()) return std::nullopt;
  return folioscan::fonts::program_stream_bytes(s, folioscan::fonts::kMaxFontProgramBytes, memo);
}

std::optional<std::string> base_font_text(const pdf::Object& font) {
  auto n = object_as_name(font.get("BaseFont"));
  if (!n) return std::nullopt;
  return fonts::text::lossy_utf8(*n);
}

std::optional<pdf::Object> font_descriptor(const pdf::Object& font) {
  auto fd = font.get("FontDescriptor");
  if (!fd) return std::nullopt;
  return resolve_dict(*fd);
}

// The program's text replaces what a code had before. A code is kept in only one of the two maps:
// "A" goes to `code_chars` and removes the code's text, while "fi" goes to `code_texts` and
// removes its character.
void merge_program_codes(const std::map<std::uint8_t, std::string>& program_codes,
                         std::map<std::uint8_t, char32_t>& code_chars,
                         std::map<std::uint8_t, std::string>& code_texts) {
  for (const auto& [code, t] : program_codes) {
    // An empty text tells nothing, so the code keeps its earlier entry.
    if (t.empty()) continue;
    std::uint32_t c = fonts::text::single_char(t);
    if (c != 0xFFFFFFFF) {
      code_texts.erase(code);
      code_chars[code] = static_cast<char32_t>(c);
    } else {
      code_chars.erase(code);
      code_texts[code] = t;
    }
  }
}

}  // namespace folioscan::fonts
