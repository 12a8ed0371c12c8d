/*
 * Turns a structure type name into its kind by a linear, case-sensitive search of a table whose
 * positions match the enumerators' values. A name found there yields the kind alone, while any
 * other name is carried along as text.
 */
#include "folioscan/tables/detect_struct/struct_type.h"

#include <array>

namespace folioscan::tables::detect_struct {
namespace {

// In the order of StructKind.
constexpr std::array<std::string_view, kStandardStructKinds> kNames = {
    "Document", "Part",     "Art",       "Sect",    "Div",       "BlockQuote", "Caption", "TOC",     "TOCI",
    "Index",    "NonStruct", "Private",  "H",       "H1",        "H2",         "H3",      "H4",      "H5",
    "H6",       "P",        "L",         "LI",      "Lbl",       "LBody",      "Table",   "TR",      "TH",
    "TD",       "THead",    "TBody",     "TFoot",   "Span",      "Quote",      "Note",    "Reference", "BibEntry",
    "Code",     "Link",     "Annot",     "Figure",  "Formula",   "Form",       "Ruby",    "RB",      "RT",
    "RP",       "Warichu",  "WT",        "WP",
};

}  // namespace

std::optional<StructKind> standard_struct_kind(std::string_view name) {
  // The index itself becomes the kind, so table and enum must change together: "P" stands at 19,
  // and StructKind::P is 19.
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<StructKind>(i);
  return std::nullopt;
}

StructType struct_type_of(std::string_view name) {
  if (auto k = standard_struct_kind(name)) return StructType{*k, {}};
  return StructType{StructKind::Other, std::string(name)};
}

}  // namespace folioscan::tables::detect_struct
