// Bare structure type names: some producers write `/S Table` without the
// slash before the value, which does not parse as a name. This puts the slash
// back before the file is loaded, keeping every byte offset where it was.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace folioscan::intake::structure_tree {

// The bytes unchanged (borrowed) or a patched copy of the same length.
using PatchedBytes = std::variant<std::string_view, std::string>;

PatchedBytes fix_bare_struct_names(std::string_view bytes);

// The view of either form.
std::string_view bytes_of(const PatchedBytes& patched);

}  // namespace folioscan::intake::structure_tree
