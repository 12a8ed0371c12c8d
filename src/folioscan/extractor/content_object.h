// ContentObject: one operand value of a content stream, as the content lexer
// reads it.
//
// Content streams hold only direct objects (no references, no streams), so the
// lexer builds these plain values itself instead of going through the PDF
// reader: the interpreter then reads operands without touching the document.
// Arrays and dictionaries own their elements; a dictionary keeps its entries in
// source order (keys without the leading '/', escapes resolved).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folioscan::extractor {

enum class ContentKind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary };

struct ContentObject {
  ContentKind kind = ContentKind::Null;
  bool boolean = false;
  bool hex = false;          // a String written as <...>
  std::int64_t integer = 0;
  float real = 0.0f;
  std::string bytes;         // Name or String payload
  std::vector<ContentObject> items;  // Array elements, or Dictionary values
  std::vector<std::string> keys;     // Dictionary keys, parallel to items

  static ContentObject make_integer(std::int64_t v) {
    ContentObject o;
    o.kind = ContentKind::Integer;
    o.integer = v;
    return o;
  }
  static ContentObject make_real(float v) {
    ContentObject o;
    o.kind = ContentKind::Real;
    o.real = v;
    return o;
  }
  static ContentObject make_name(std::string b) {
    ContentObject o;
    o.kind = ContentKind::Name;
    o.bytes = std::move(b);
    return o;
  }
  static ContentObject make_string(std::string b, bool is_hex) {
    ContentObject o;
    o.kind = ContentKind::String;
    o.bytes = std::move(b);
    o.hex = is_hex;
    return o;
  }
  static ContentObject make_bool(bool v) {
    ContentObject o;
    o.kind = ContentKind::Boolean;
    o.boolean = v;
    return o;
  }

  bool is_number() const { return kind == ContentKind::Integer || kind == ContentKind::Real; }
  bool is_name() const { return kind == ContentKind::Name; }
  bool is_string() const { return kind == ContentKind::String; }
  bool is_array() const { return kind == ContentKind::Array; }
  bool is_dictionary() const { return kind == ContentKind::Dictionary; }

  // The value as a 32-bit float (integers converted); none for other kinds.
  std::optional<float> number() const {
    if (kind == ContentKind::Integer) return static_cast<float>(integer);
    if (kind == ContentKind::Real) return real;
    return std::nullopt;
  }
  // A dictionary entry; none when absent or when this is no dictionary.
  const ContentObject* get(std::string_view key) const {
    if (kind != ContentKind::Dictionary) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &items[i];
    return nullptr;
  }
};

}  // namespace folioscan::extractor
