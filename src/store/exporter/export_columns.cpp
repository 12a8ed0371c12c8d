// Export column order.
#include "store/exporter/export_columns.h"

#include <array>

namespace store::exporter {
namespace {

// The order here is the order of export. Rows are filled by exact name, so a misspelt entry would
// give a column of "null" cells without any error.
constexpr std::array<std::string_view, 22> kExportColumns = {
    kPublicationNumberColumn, "abstract",     "application_date",  "application_number",
    "applicants",             "assignees",    "claims",            "cpc",
    "family",                 "designated_states", "extension_states", "validation_states",
    "earliest_priority_date", "grant_date",   "inventors",         "language",
    "legal_events",           "citations",    "publication_date",  "status",
    "title",                  "figures",
};

}  // namespace

// The span views a constant with static storage, so it stays valid after the call.
std::span<const std::string_view> export_column_names() { return kExportColumns; }

}  // namespace store::exporter
