// Dictionary lookups by object reference.
#include "folioscan/detector/object_lookup.h"

namespace folioscan::detector {

std::optional<pdf::Object> get_dictionary_opt(const pdf::Document& doc, pdf::ObjectId id) {
  auto o = doc.object(id);
  if (!o.ok() || !o->is_dictionary()) return std::nullopt;
  return *o;
}

}  // namespace folioscan::detector
