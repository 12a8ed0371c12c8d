// Cell texts by value kind.
#include "patent-document-model/kinds/column_cell.h"

#include <nlohmann/json.hpp>

#include "base/json/json_writer.h"
#include "base/json/sorted_writer.h"

namespace patent_document_model {
namespace {

// Room the cell text starts with; most cells are short.
constexpr size_t kInitialCellBytes = 128;

constexpr std::string_view kEmptyString = "\"\"";
constexpr std::string_view kEmptyArray = "[]";
constexpr std::string_view kNull = "null";

// A value written unsorted (scalars), or "null" should the writer refuse it.
std::string write_plain(const nlohmann::ordered_json& value) {
  std::string out;
  out.reserve(kInitialCellBytes);
  if (!base::json::write_compact_to(value, out).ok()) return std::string(kNull);
  return out;
}

// Arrays and objects: the sorted writer gives the text of a sorted copy without
// making one.
std::string write_sorted(const nlohmann::ordered_json& value) {
  auto text = base::json::to_sorted_string(value);
  if (!text.ok()) return std::string(kNull);
  return std::move(text).value();
}

}  // namespace

std::string column_cell_json_text(ValueKind kind, const nlohmann::ordered_json* value) {
  switch (kind) {
    case ValueKind::kText:
    case ValueKind::kDate:
      if (value == nullptr || !value->is_string()) return std::string(kEmptyString);
      return write_plain(*value);
    case ValueKind::kList:
      if (value == nullptr || !value->is_array()) return std::string(kEmptyArray);
      return write_sorted(*value);
    case ValueKind::kJson:
      if (value == nullptr) return std::string(kEmptyArray);
      if (value->is_structured()) return write_sorted(*value);
      return write_plain(*value);
    case ValueKind::kNumber:
      if (value == nullptr || !value->is_number()) return std::string(kNull);
      return write_plain(*value);
    case ValueKind::kBoolean:
      if (value == nullptr || !value->is_boolean()) return std::string(kNull);
      return write_plain(*value);
  }
  return std::string(kNull);
}

}  // namespace patent_document_model
