// Reading a tagged PDF's structure tree: the tables it declares (Table, TR,
// TH, TD after the role map; THead, TBody, TFoot and other groupings looked
// through) and, for the Markdown stage, the structure type that holds each
// marked-content id of each page.
//
// Only callers that ask for it read the tree; nothing here runs by default.
// The walk never fails: a document without a tree gives nothing, and a broken
// or hostile tree gives what could be read before a cap stopped the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "folioscan/pdf/document.h"
#include "folioscan/tables/detect_struct/struct_table.h"
#include "folioscan/tables/detect_struct/struct_type.h"

namespace folioscan::tables::detect_struct {

// Elements nested deeper than this are not entered (real trees stay within a
// few dozen levels; the walk recurses, so this bounds its stack).
inline constexpr int kMaxStructDepth = 128;
// Kids visited in the whole tree (elements, marked-content ids, references):
// bounds the time a hostile tree can take.
inline constexpr std::size_t kMaxStructNodes = 500000;
// Role-map steps followed from a type name before giving up on a chain.
inline constexpr int kMaxRoleMapSteps = 32;

struct StructTreeRequest {
  bool tables = true;
  bool roles = false;
  std::size_t max_nodes = kMaxStructNodes;
};

struct StructTree {
  std::vector<StructTable> tables;  // in document order; tables without rows are left out
  StructRoles roles;                // only when asked for
  bool truncated = false;           // a cap stopped part of the walk
};

StructTree read_struct_tree(const pdf::Document& doc, StructTreeRequest request);

// Pages one table row is listed under: a real row spans one page, or two
// when it breaks; a row naming hundreds of pages would be copied to each.
inline constexpr std::size_t kMaxRowPages = 8;

// Per page, every table that has marked content on that page, with the rows
// that have content there (a row that breaks over a page end is listed under
// both pages, at most kMaxRowPages).
using PageStructTables = std::map<std::uint32_t, std::vector<StructTable>>;

PageStructTables struct_tables_by_page(const std::vector<StructTable>& tables);
PageStructTables read_struct_tables(const pdf::Document& doc);

}  // namespace folioscan::tables::detect_struct
