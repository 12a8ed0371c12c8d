// Named lookups through resource lists, a form's resources, pattern types and
// stream bytes under a size limit.
#include "folioscan/detector/resource_lookup.h"

namespace folioscan::detector {
namespace {

// The name a value holds directly or through a reference.
std::optional<std::string> name_of(const pdf::Document& doc, const std::optional<pdf::Object>& value) {
  if (!value) return std::nullopt;
  auto v = resolve_once(doc, *value);
  if (!v) return std::nullopt;
  return v->name_bytes();
}

// The entry `name` of the sub-dictionary `category` of one resources
// dictionary; nothing when the category is no dictionary or lacks the name.
std::optional<pdf::Object> category_entry(const pdf::Document& doc, const pdf::Object& resources,
                                          std::string_view category, std::string_view name) {
  auto dict = as_dictionary(doc, resources);
  if (!dict) return std::nullopt;
  auto table = as_dictionary(doc, dict->get(category));
  if (!table) return std::nullopt;
  return table->get(name);
}

}  // namespace

std::optional<pdf::Object> resolve_once(const pdf::Document& doc, const pdf::Object& value) {
  auto id = value.reference_id();
  if (!id) return value;
  auto target = doc.object(*id);
  if (!target.ok() || target->is_null()) return std::nullopt;
  return std::move(target).value();
}

std::optional<pdf::Object> as_dictionary(const pdf::Document& doc, const std::optional<pdf::Object>& value) {
  if (!value) return std::nullopt;
  auto v = resolve_once(doc, *value);
  if (!v || !v->is_dictionary()) return std::nullopt;
  return v;
}

std::optional<XObjectKind> find_xobject(const pdf::Document& doc, const ResourceList& resources,
                                        std::string_view name) {
  for (const auto& res : resources) {
    auto value = category_entry(doc, res, "XObject", name);
    if (!value) continue;
    auto id = value->reference_id();
    if (!id) return std::nullopt;
    auto stream = resolve_once(doc, *value);
    if (!stream || !stream->is_stream()) return std::nullopt;
    auto subtype = name_of(doc, stream->get("Subtype"));
    if (subtype == "Form") return XObjectKind::form(std::move(*stream), *id);
    if (subtype == "Image") return XObjectKind::image();
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::pair<pdf::ObjectId, pdf::Object>> find_pattern(const pdf::Document& doc,
                                                                  const ResourceList& resources,
                                                                  std::string_view name) {
  for (const auto& res : resources) {
    auto value = category_entry(doc, res, "Pattern", name);
    if (!value) continue;
    auto id = value->reference_id();
    if (!id) return std::nullopt;
    auto target = resolve_once(doc, *value);
    if (!target) return std::nullopt;
    return std::pair{*id, std::move(*target)};
  }
  return std::nullopt;
}

std::optional<pdf::Object> form_resources(const pdf::Document& doc, const pdf::Object& stream) {
  if (!stream.is_stream()) return std::nullopt;
  return as_dictionary(doc, stream.get("Resources"));
}

std::optional<std::int64_t> pattern_type(const pdf::Document& doc, const pdf::Object& pattern) {
  auto dict = resolve_once(doc, pattern);
  if (!dict || !(dict->is_dictionary() || dict->is_stream())) return std::nullopt;
  auto value = dict->get("PatternType");
  if (!value) return std::nullopt;
  auto v = resolve_once(doc, *value);
  if (!v) return std::nullopt;
  return v->as_integer();
}

std::optional<std::string> stream_bytes_within_limit(const pdf::Object& stream, std::size_t limit) {
  if (!stream.is_stream()) return std::nullopt;
  if (stream.has("Filter")) {
    auto decoded = stream.stream_data(limit);
    if (decoded.ok()) return std::move(decoded).value();
    if (decoded.error().kind == ErrorKind::LimitExceeded) return std::nullopt;
  }
  auto raw = stream.raw_stream_data(limit);
  if (!raw.ok()) return std::nullopt;
  return std::move(raw).value();
}

ResourceList page_resource_list(const pdf::Document& doc, const pdf::Object& page_dict, pdf::ObjectId page) {
  ResourceList out;
  auto res = doc.page_resources(pdf::Page{0, page, page_dict});
  if (!res.ok()) return out;
  if (res->own) out.push_back(*res->own);
  out.insert(out.end(), res->inherited_dicts.begin(), res->inherited_dicts.end());
  return out;
}

}  // namespace folioscan::detector
