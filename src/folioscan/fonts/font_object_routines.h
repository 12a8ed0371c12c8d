// Small readers of font dictionary values for font loading: a name, a
// reference, a lossy text, and the FontFile3 program reference.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "folioscan/pdf/object.h"
#include "folioscan/pdf/object_id.h"

namespace folioscan::extractor::fonts {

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

}  // namespace folioscan::extractor::fonts
