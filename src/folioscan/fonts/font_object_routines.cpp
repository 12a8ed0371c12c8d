// Small readers of font dictionary values.
#include "folioscan/fonts/font_object_routines.h"

#include "folioscan/fonts/mac_glyph_order.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {

std::optional<std::string> object_as_name(const std::optional<pdf::Object>& object) {
  if (!object) return std::nullopt;
  return object->name_bytes();
}

std::optional<pdf::ObjectId> object_as_reference(const std::optional<pdf::Object>& object) {
  if (!object) return std::nullopt;
  return object->reference_id();
}

// Absent bytes stay absent, while present but empty bytes give an empty text, so callers can tell
// the two apart.
std::optional<std::string> optional_lossy_string(const std::optional<std::string_view>& bytes) {
  if (!bytes) return std::nullopt;
  return fonts::text::lossy_utf8(*bytes);
}

std::optional<pdf::ObjectId> font_file3_reference(const std::optional<pdf::ObjectId>& found,
                                                  const pdf::Object& descriptor) {
  // An id already found is passed through and the descriptor is not read, so FontFile3 serves only
  // as the last choice.
  if (found) return found;
  return descriptor.reference_entry("FontFile3");
}

bool embedded_font_has_glyph_name_map(std::optional<std::string> program) {
  if (!program) return false;
  // Moving takes over the buffer instead of copying a whole font program, and it is freed on
  // return.
  const std::string bytes = std::move(*program);
  return fonts::mac_glyph_order::font_follows_mac_glyph_order(bytes);
}

}  // namespace folioscan::fonts
