// The three kinds of record a research database holds, the six kinds of value a
// column may hold, and each record kind's fixed table of named columns.
//
// The tables are constants in the order rows are written in; the store's queries,
// mutations and exports all take their column names from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace patent_document_model {

enum class DocumentKind : uint8_t { kPatent, kPaper, kStandard };

enum class ValueKind : uint8_t { kText, kDate, kList, kJson, kNumber, kBoolean };

// One entry of a column table.
struct ColumnSpec {
  std::string_view name;
  ValueKind kind;
  friend constexpr bool operator==(const ColumnSpec&, const ColumnSpec&) = default;
};

using ColumnTable = std::span<const ColumnSpec>;

// Names in ascending byte order: the document columns are derived in this order.
inline constexpr std::array<ColumnSpec, 21> kPatentColumnTable = {{
    {"abstract", ValueKind::kText},          {"applicants", ValueKind::kList},
    {"application_date", ValueKind::kDate},  {"application_number", ValueKind::kText},
    {"assignees", ValueKind::kList},         {"citations", ValueKind::kList},
    {"claims", ValueKind::kJson},            {"cpc", ValueKind::kList},
    {"designated_states", ValueKind::kJson}, {"earliest_priority_date", ValueKind::kDate},
    {"extension_states", ValueKind::kJson},  {"family", ValueKind::kList},
    {"figures", ValueKind::kJson},           {"grant_date", ValueKind::kDate},
    {"inventors", ValueKind::kList},         {"language", ValueKind::kText},
    {"legal_events", ValueKind::kList},      {"publication_date", ValueKind::kDate},
    {"status", ValueKind::kText},            {"title", ValueKind::kText},
    {"validation_states", ValueKind::kJson},
}};

inline constexpr std::array<ColumnSpec, 22> kPaperColumnTable = {{
    {"title", ValueKind::kText},          {"abstract", ValueKind::kText},         {"authors", ValueKind::kList},
    {"venue", ValueKind::kText},          {"publication_date", ValueKind::kDate}, {"publication_year", ValueKind::kNumber},
    {"cited_by_count", ValueKind::kNumber}, {"oa_status", ValueKind::kText},      {"is_oa", ValueKind::kBoolean},
    {"institutions", ValueKind::kList},   {"countries", ValueKind::kList},        {"type", ValueKind::kText},
    {"language", ValueKind::kText},       {"license", ValueKind::kText},          {"fwci", ValueKind::kNumber},
    {"citation_percentile", ValueKind::kNumber}, {"doi", ValueKind::kText},       {"topics", ValueKind::kList},
    {"keywords", ValueKind::kList},       {"funders", ValueKind::kList},          {"is_retracted", ValueKind::kBoolean},
    {"referenced_works_count", ValueKind::kNumber},
}};

inline constexpr std::array<ColumnSpec, 23> kStandardColumnTable = {{
    {"designation", ValueKind::kText},     {"title", ValueKind::kText},          {"abstract", ValueKind::kText},
    {"organization", ValueKind::kText},    {"committee", ValueKind::kText},      {"status", ValueKind::kText},
    {"status_native", ValueKind::kText},   {"publication_date", ValueKind::kDate}, {"spec_version", ValueKind::kText},
    {"edition", ValueKind::kNumber},       {"type", ValueKind::kText},           {"series", ValueKind::kText},
    {"release", ValueKind::kText},         {"is_latest_in_release", ValueKind::kBoolean}, {"work_item", ValueKind::kText},
    {"language", ValueKind::kText},        {"effective_date", ValueKind::kDate}, {"withdrawn_date", ValueKind::kDate},
    {"authors", ValueKind::kList},         {"page_count", ValueKind::kNumber},   {"doi", ValueKind::kText},
    {"has_full_text", ValueKind::kBoolean}, {"patents", ValueKind::kList},
}};


// "patent", "paper" or "standard", compared byte for byte; none for any other text.
std::optional<DocumentKind> document_kind_from_name(std::string_view name);

ColumnTable kind_columns(DocumentKind kind);

// The table's names in table order; the views refer to the constant table.
std::vector<std::string_view> kind_column_list(ColumnTable table);

// "text", "date", ... as the tables are written down.
std::string_view value_kind_name(ValueKind kind);

}  // namespace patent_document_model
