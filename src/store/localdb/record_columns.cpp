// Record column names.
#include "store/localdb/record_columns.h"

namespace store::localdb {
namespace {

// Holds the fixed column names of patents, papers and standards and hands them out as spans over
// static arrays, so a span stays valid for the whole run of the program. Patents have a function
// of their own, while the other two are picked by kind. The order of the entries is the order
// callers see. The assertion after each array pins its length, so adding or dropping a name stops
// the build until the count is changed with it.
constexpr std::string_view kPatentExport[] = {
    "publication_number", "abstract",          "application_date", "application_number",
    "applicants",         "assignees",         "claims",           "cpc",
    "family",             "designated_states", "extension_states", "validation_states",
    "earliest_priority_date", "grant_date",    "inventors",        "language",
    "legal_events",       "citations",         "publication_date", "status",
    "title",              "figures",
};
// This catches a changed count only; a renamed or swapped entry still compiles.
static_assert(std::size(kPatentExport) == 22);

constexpr std::string_view kPaper[] = {
    "title",    "abstract",     "authors", "venue",   "publication_date", "publication_year",
    "cited_by_count", "oa_status", "is_oa", "institutions", "countries", "type",
    "language", "license",      "fwci",    "citation_percentile", "doi", "topics",
    "keywords", "funders",      "is_retracted", "referenced_works_count",
};
static_assert(std::size(kPaper) == 22);

constexpr std::string_view kStandard[] = {
    "designation",  "title",       "abstract",     "organization",   "committee", "status",
    "status_native", "publication_date", "spec_version", "edition", "type",      "series",
    "release",      "is_latest_in_release", "work_item", "language", "effective_date", "withdrawn_date",
    "authors",      "page_count",  "doi",          "has_full_text",  "patents",
};
static_assert(std::size(kStandard) == 23);

}  // namespace

std::span<const std::string_view> patent_export_column_names() { return kPatentExport; }

std::span<const std::string_view> kind_column_names(std::string_view kind) {
  if (kind == "paper") return kPaper;
  if (kind == "standard") return kStandard;
  // "patent" ends here too, as does "Paper", since the comparison is exact.
  return {};
}

}  // namespace store::localdb
