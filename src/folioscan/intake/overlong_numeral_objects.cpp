// Object windows, form BBox candidates and object-stream lookups.
#include "folioscan/intake/overlong_numeral_objects.h"

#include <algorithm>

namespace folioscan::intake::overlong_numerals {

// With base 0, length 100000 and offsets {100, 5000}, entry {7, 100} gives the window 100 to 5000.
// Without the 5000 the cap would end it at 100 + 65536 = 65636.
std::optional<ObjectWindow> object_byte_window(std::uint64_t base, std::uint64_t length,
                                               const std::vector<std::uint64_t>& offsets,
                                               std::pair<std::uint32_t, std::uint32_t> entry) {
  const std::uint64_t start = base + entry.second;
  if (start >= length) return std::nullopt;
  std::uint64_t end = std::min(length, start + kMaxObjectWindow);
  // upper_bound skips offsets equal to `start`, so the object's own entry does not end its window,
  // and a returned window holds at least one byte.
  const auto next = std::upper_bound(offsets.begin(), offsets.end(), start);
  if (next != offsets.end()) end = std::min(end, *next);
  return ObjectWindow{entry.first, start, end};
}

// An id that cannot be loaded counts as a form: the name may be lost too, and a refusal would drop
// a form that needs the repair.
bool subtype_ref_is_form(pdf::ObjectId id, const pdf::Document& doc) {
  auto o = doc.object(id);
  if (!o.ok()) return true;
  return o->name_bytes() == "Form";
}

std::optional<std::uint32_t> filter_bbox_candidates(const pdf::Document& doc, const pdf::Object& object) {
  if (!object.is_stream()) return std::nullopt;
  pdf::Object dict = object.stream_dict();
  // References are read as stored: the objects they name may be missing.
  if (auto sub_ref = dict.reference_entry("Subtype")) {
    if (!subtype_ref_is_form(*sub_ref, doc)) return std::nullopt;
  } else if (auto sub = dict.get("Subtype"); !sub || sub->name_bytes() != "Form") {
    return std::nullopt;
  }
  auto bbox = dict.reference_entry("BBox");
  // A box written directly in the dictionary has no reference entry and is left out here.
  if (!bbox) return std::nullopt;
  const std::uint32_t n = bbox->number;
  if (doc.object(pdf::ObjectId{n, 0}).ok()) return std::nullopt;
  return n;
}

// Absent entries and entries of types other than compressed give nullopt, as no object stream
// holds them.
std::optional<std::uint32_t> lookup_integer_entry(const pdf::Document& doc, std::uint32_t number) {
  auto e = doc.xref_entry(number);
  if (!e || e->type != pdf::XrefEntryType::Compressed) return std::nullopt;
  return e->stream_number;
}

}  // namespace folioscan::intake::overlong_numerals
