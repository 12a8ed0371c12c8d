// Steps of the repair of objects whose numbers overflow (oversized numerals):
// the byte window of one object in the file, form streams whose /BBox points
// at a missing object, and the object stream that holds a compressed object.
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "folioscan/pdf/document.h"

namespace folioscan::intake::overlong_numerals {

// An object's window never spans more than this.
inline constexpr std::uint64_t kMaxObjectWindow = 65536;

struct ObjectWindow {
  std::uint32_t number = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ObjectWindow&, const ObjectWindow&) = default;
};

// From the object's offset (relative to `base`) up to the next of the
// `offsets` (absolute, ascending) or the end of the buffer, capped at
// kMaxObjectWindow; none when the offset lies past the buffer.
std::optional<ObjectWindow> object_byte_window(std::uint64_t base, std::uint64_t length,
                                               const std::vector<std::uint64_t>& offsets,
                                               std::pair<std::uint32_t, std::uint32_t> entry);
// Whether the id resolves to the name Form, or to nothing the file holds.
bool subtype_ref_is_form(pdf::ObjectId id, const pdf::Document& doc);
// The object number of a form stream's /BBox reference when the file holds
// no such object.
std::optional<std::uint32_t> filter_bbox_candidates(const pdf::Document& doc, const pdf::Object& object);
// The object stream holding a compressed object.
std::optional<std::uint32_t> lookup_integer_entry(const pdf::Document& doc, std::uint32_t number);

}  // namespace folioscan::intake::overlong_numerals
