/*
 * Answers three questions about a structure type with separate switches on its kind alone, so the
 * name carried by an `Other` type has no effect. The grouping and the excluding kinds do not
 * overlap, and the heading kinds are in neither list. A kind that a switch does not list falls to
 * its default.
 */
#include "folioscan/markdown/struct_type.h"

namespace folioscan::markdown {

bool is_grouping_struct_type(const StructType& type) {
  switch (type.kind) {
    case StructKind::Document: case StructKind::Part: case StructKind::Art: case StructKind::Sect:
    case StructKind::Div: case StructKind::NonStruct: case StructKind::Private: case StructKind::Span:
      return true;
    default:
      return false;
  }
}

// A new kind counts as not excluding until it is added here, so its lines could still become style
// headings.
bool is_excluding_struct_type(const StructType& type) {
  switch (type.kind) {
    case StructKind::BlockQuote: case StructKind::Caption: case StructKind::TOC: case StructKind::TOCI:
    case StructKind::Index: case StructKind::L: case StructKind::LI: case StructKind::Lbl:
    case StructKind::LBody: case StructKind::Table: case StructKind::TR: case StructKind::TH:
    case StructKind::TD: case StructKind::THead: case StructKind::TBody: case StructKind::TFoot:
    case StructKind::Quote: case StructKind::Note: case StructKind::Reference: case StructKind::BibEntry:
    case StructKind::Code: case StructKind::Formula: case StructKind::Form:
      return true;
    default:
      return false;
  }
}

}  // namespace folioscan::markdown

namespace folioscan::markdown::convert {

// The generic `H` has no depth of its own and shares level 1 with `H1`.
std::optional<std::uint32_t> struct_heading_level(const StructType& type) {
  switch (type.kind) {
    case StructKind::H: case StructKind::H1: return 1;
    case StructKind::H2: return 2;
    case StructKind::H3: return 3;
    case StructKind::H4: return 4;
    case StructKind::H5: return 5;
    case StructKind::H6: return 6;
    default: return std::nullopt;
  }
}

}  // namespace folioscan::markdown::convert
