// The standard structure types of a tagged PDF's structure tree, as line
// conversion reads them: which lines are headings, list items, captions, code
// or quotes, and which types are only grouping. Any other type name is kept
// as `Other` with its name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace folioscan::markdown {

enum class StructKind : std::uint8_t {
  Document, Part, Art, Sect, Div, BlockQuote, Caption, TOC, TOCI, Index, NonStruct, Private,
  H, H1, H2, H3, H4, H5, H6, P, L, LI, Lbl, LBody, Table, TR, TH, TD, THead, TBody, TFoot,
  Span, Quote, Note, Reference, BibEntry, Code, Link, Annot, Figure, Formula, Form, Ruby,
  RB, RT, RP, Warichu, WT, WP, Other
};

struct StructType {
  StructKind kind = StructKind::Other;
  std::string other;  // the name, for `Other` only

  friend bool operator==(const StructType&, const StructType&) = default;
};

// The standard type of that name, else `Other` carrying the name.
StructType struct_type_from_name(std::string_view name);

// Marked-content id -> type, per page.
using McidRoles = std::unordered_map<std::int64_t, StructType>;
using StructRoles = std::map<std::uint32_t, McidRoles>;

// Types that only group others and are looked through.
bool is_grouping_struct_type(const StructType& type);
// Types whose lines never become style headings.
bool is_excluding_struct_type(const StructType& type);

}  // namespace folioscan::markdown

namespace folioscan::markdown::convert {

// H and H1 -> 1, H2 .. H6 -> 2 .. 6; none for the rest.
std::optional<std::uint32_t> struct_heading_level(const StructType& type);

}  // namespace folioscan::markdown::convert
