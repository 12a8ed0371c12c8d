// Small readers of font dictionary values for font loading: a name, a
// reference, a lossy text, the FontFile3 program reference, and whether an
// embedded program's glyphs can be named by their order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folioscan/pdf/object.h"
#include "folioscan/pdf/object_id.h"

namespace folioscan::fonts {

// The name's bytes (without '/'); none for an absent object or another kind.
std::optional<std::string> object_as_name(const std::optional<pdf::Object>& object);
// The reference's target; none for an absent object or a direct value.
std::optional<pdf::ObjectId> object_as_reference(const std::optional<pdf::Object>& object);
// The bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::optional<std::string> optional_lossy_string(const std::optional<std::string_view>& bytes);
// `found` when present, else the descriptor's "FontFile3" entry when it is
// stored as a reference.
std::optional<pdf::ObjectId> font_file3_reference(const std::optional<pdf::ObjectId>& found,
                                                  const pdf::Object& descriptor);
// Whether the bytes of an embedded TrueType program (consumed) give a glyph
// map through the standard Macintosh glyph order; false without bytes.
bool embedded_font_has_glyph_name_map(std::optional<std::string> program);

}  // namespace folioscan::fonts
