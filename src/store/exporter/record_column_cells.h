// The cells of one column over the paper or standard records of an export: the
// member of each record's document named like the column, written by the
// column's value kind.
#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patent-document-model/kinds/document_kind.h"

namespace store::exporter {

struct Record {
  std::string id;
  nlohmann::ordered_json document;
};

// A document that is not an object, or lacks the member, gives the kind's empty cell.
std::vector<std::string> record_column_cells(std::span<const Record> records, std::string_view column,
                                             patent_document_model::ValueKind kind);

}  // namespace store::exporter
