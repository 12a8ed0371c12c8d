// The standard structure types of a tagged PDF's structure tree, as line
// conversion reads them: which lines are headings, list items, captions, code
// or quotes, and which types are only grouping. Any other type name is kept
// as `Other` with its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "folioscan/tables/detect_struct/struct_type.h"

namespace folioscan::markdown {

// One set of structure types for the whole converter: the structure-tree
// reader's, so the roles it reads go to line conversion unchanged.
using tables::detect_struct::McidRoles;
using tables::detect_struct::StructKind;
using tables::detect_struct::StructRoles;
using tables::detect_struct::StructType;

// The standard type of that name, else `Other` carrying the name.
inline StructType struct_type_from_name(std::string_view name) { return tables::detect_struct::struct_type_of(name); }

// Types that only group others and are looked through.
bool is_grouping_struct_type(const StructType& type);
// Types whose lines never become style headings.
bool is_excluding_struct_type(const StructType& type);

}  // namespace folioscan::markdown

namespace folioscan::markdown::convert {

// H and H1 -> 1, H2 .. H6 -> 2 .. 6; none for the rest.
std::optional<std::uint32_t> struct_heading_level(const StructType& type);

}  // namespace folioscan::markdown::convert
