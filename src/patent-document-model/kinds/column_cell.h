// The cell text of a column value: the value as compact JSON, chosen by the
// column's value kind, with fixed texts for a missing or mistyped value.
//
// Cells of one column are joined by line feeds in the column files, so a cell
// never holds a raw line break: strings are escaped as JSON.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "patent-document-model/kinds/document_kind.h"

namespace patent_document_model {

// value may be null for an absent value. Objects inside list and json values
// are written with their members sorted by key at every depth; the value
// itself is left as it is.
std::string column_cell_json_text(ValueKind kind, const nlohmann::ordered_json* value);

}  // namespace patent_document_model
