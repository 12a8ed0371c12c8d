// The standard structure types of a tagged PDF, and any other type name a
// producer uses (after its role map has been applied).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace folioscan::tables::detect_struct {

// The standard types in their customary order; `Other` is any other name.
enum class StructKind : std::uint8_t {
  Document, Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, NonStruct, Private,
  H, H1, H2, H3, H4, H5, H6, P, L, LI, Lbl, LBody,
  Table, TR, TH, TD, THead, TBody, TFoot,
  Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure, Formula, Form,
  Ruby, RB, RT, RP, Warichu, WT, WP,
  Other,
};

inline constexpr std::size_t kStandardStructKinds = static_cast<std::size_t>(StructKind::Other);

struct StructType {
  StructKind kind = StructKind::Other;
  std::string other_name;  // the name of an `Other` type; empty for a standard one
  friend bool operator==(const StructType&, const StructType&) = default;
};

// The standard kind of a type name; none for any other name.
std::optional<StructKind> standard_struct_kind(std::string_view name);
// The type of a name: its standard kind, or `Other` carrying the name.
StructType struct_type_of(std::string_view name);

// Per page, the structure type of the element that directly holds each
// marked-content id.
using McidRoles = std::unordered_map<std::int64_t, StructType>;
using StructRoles = std::map<std::uint32_t, McidRoles>;

}  // namespace folioscan::tables::detect_struct
