// Dictionary lookups by object reference.
#include "folioscan/detector/object_lookup.h"

namespace folioscan::detector {

std::optional<pdf::Object> get_dictionary_opt(const pdf::Document& doc, pdf::ObjectId id) {
  auto o = doc.object(id);
  if (!o.ok() || !o->is_dictionary()) return std::nullopt;
  return *o;
}

std::optional<pdf::Object> dictionary_entry(const pdf::Object& dict, std::string_view key) {
  auto v = dict.get(key);
  if (!v) return std::nullopt;
  pdf::Object r = v->resolved();
  if (!r.is_dictionary()) return std::nullopt;
  return r;
}

}  // namespace folioscan::detector
