// The column tables of patents, papers and standards.
#include "patent-document-model/kinds/document_kind.h"

#include <array>
#include <string_view>

namespace patent_document_model {
namespace {

// Answers lookups on the constant column tables: a kind's name to its value, a kind to its table,
// a table to its column names. The tables are handed out as views, so nothing is copied and the
// results stay valid. The names here are indexed by ValueKind and must keep its order.
constexpr std::array<std::string_view, 6> kValueKindNames = {"text", "date", "list", "json", "number", "boolean"};

}  // namespace

std::optional<DocumentKind> document_kind_from_name(std::string_view name) {
  if (name == "patent") return DocumentKind::kPatent;
  if (name == "paper") return DocumentKind::kPaper;
  if (name == "standard") return DocumentKind::kStandard;
  return std::nullopt;
}

ColumnTable kind_columns(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kPatent: return kPatentColumnTable;
    case DocumentKind::kPaper: return kPaperColumnTable;
    case DocumentKind::kStandard: return kStandardColumnTable;
  }
  // Reached only by a number cast to DocumentKind that matches no enumerator; the caller then gets
  // an empty table.
  return {};
}

std::vector<std::string_view> kind_column_list(ColumnTable table) {
  std::vector<std::string_view> names;
  names.reserve(table.size());
  for (const ColumnSpec& column : table) names.push_back(column.name);
  return names;
}

std::string_view value_kind_name(ValueKind kind) { return kValueKindNames[static_cast<size_t>(kind)]; }

}  // namespace patent_document_model
