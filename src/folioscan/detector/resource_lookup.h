// Named lookups through a resource list, innermost dictionary first (a form's
// own /Resources before those of the content that draws it): the first
// dictionary that holds the name decides. Every failed lookup, wrongly typed
// value or unreadable object gives nothing; nothing here reports an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// Resource dictionaries, innermost first (each held directly, resolved).
using ResourceList = std::vector<pdf::Object>;

// What a /XObject entry names: a form (its stream and object id) or an image.
struct XObjectKind {
  enum class Type : std::uint8_t { Form, Image };
  Type type = Type::Image;
  pdf::Object stream;  // forms only
  pdf::ObjectId id;    // forms only

  static XObjectKind form(pdf::Object stream, pdf::ObjectId id) { return {Type::Form, std::move(stream), id}; }
  static XObjectKind image() { return {}; }
  bool is_form() const { return type == Type::Form; }
  bool is_image() const { return type == Type::Image; }
};

// The value held directly, or the object a reference points to; nothing for a
// reference that does not resolve (or resolves to null).
std::optional<pdf::Object> resolve_once(const pdf::Document& doc, const pdf::Object& value);

// `value` as a dictionary: held directly or through a reference.
std::optional<pdf::Object> as_dictionary(const pdf::Document& doc, const std::optional<pdf::Object>& value);

// The XObject `name` of the first dictionary whose /XObject holds it. A value
// that is no reference to a Form or Image stream gives nothing without
// looking further.
std::optional<XObjectKind> find_xobject(const pdf::Document& doc, const ResourceList& resources,
                                        std::string_view name);

// The pattern `name` of the first dictionary whose /Pattern holds it: its
// object id and the object; nothing unless the value is a reference that
// resolves.
std::optional<std::pair<pdf::ObjectId, pdf::Object>> find_pattern(const pdf::Document& doc,
                                                                  const ResourceList& resources,
                                                                  std::string_view name);

// A form stream's /Resources when it is a dictionary or a reference to one.
std::optional<pdf::Object> form_resources(const pdf::Document& doc, const pdf::Object& stream);

// The pattern's /PatternType when it is an integer (directly or through a
// reference); a real number gives nothing.
std::optional<std::int64_t> pattern_type(const pdf::Document& doc, const pdf::Object& pattern);

// A stream's bytes within `limit`: decoded when it has a /Filter (a decode
// over the limit gives nothing; another decode failure falls back to the raw
// bytes), else the raw bytes; nothing when the raw bytes exceed the limit.
std::optional<std::string> stream_bytes_within_limit(const pdf::Object& stream, std::size_t limit);

}  // namespace folioscan::detector
