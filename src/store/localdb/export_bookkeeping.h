// The per-database SQL around export rebuilds: record kinds, export-dirty markers and
// export versions, the end of a rebuild (marker, finalizing trash operations, new
// version), the records a rebuild reads, the corpus state of patents, and the record
// counts kept in the database document and the registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// "paper" or "standard"; any other kind (none included) is the io error
// "unknown record kind: {}" ("none" for an absent kind).
Result<std::string> record_table_for_kind(const std::optional<std::string>& kind);
// The same, also accepting "patent".
Result<std::string> record_table_for_any_kind(const std::optional<std::string>& kind);

// Every record of a paper or standard table as (id, document), trashed ones included,
// in seq order; a NULL or unreadable doc is null.
Result<std::vector<std::pair<std::string, Json>>> load_records_for_rebuild(ResearchDbConnection& db,
                                                                            const std::optional<std::string>& kind);

struct ExportVersions {
  bool dirty = false;
  int64_t version = 0;
  int64_t dirty_value = 0;
  bool operator==(const ExportVersions&) const = default;
};
// The dirty counter and the export version of a paper or standard export.
Result<ExportVersions> query_export_versions(ResearchDbConnection& db, const std::optional<std::string>& kind);

// The end of a paper or standard rebuild, in one transaction (or the caller's): clears
// the counter when it still equals `dirty_value`, deletes the kind's trash operations
// finalized before `cut_off`, and stores `new_version` in the database document.
Result<void> clear_export_dirty_and_purge(ResearchDbConnection& db, std::string_view database_id,
                                          const std::optional<std::string>& kind, int64_t new_version,
                                          int64_t dirty_value, int64_t cut_off);

Result<bool> query_patent_export_dirty(ResearchDbConnection& db);
// The export version of patents in the database document (0 when absent).
Result<int64_t> query_patent_export_version(ResearchDbConnection& db);
// The end of a patent rebuild, in one transaction (or the caller's): clears the marker
// unless a patent trash operation was finalized at or after `cut_off`, deletes those
// finalized before it, and stores `new_version`.
Result<void> reset_patent_export_dirty(ResearchDbConnection& db, std::string_view database_id, int64_t new_version,
                                       int64_t cut_off);
Result<void> mark_patent_export_dirty(ResearchDbConnection& db);

// Publication numbers of patents waiting for the corpus, trashed ones included.
Result<std::vector<std::string>> query_pending_patents(ResearchDbConnection& db);
// Writes the fetch results, all three lists in one transaction (or the caller's).
Result<void> set_patent_corpus_state(ResearchDbConnection& db, const std::vector<std::string>& cached,
                                     const std::vector<std::string>& missing,
                                     const std::vector<std::string>& unreadable);

// Counts live patents, products, papers and standards and stores them in the database
// document's metadata.counts and in the registry row.
Result<void> refresh_database_counts(ResearchDbConnection& db, sqlite::Connection& registry,
                                     std::string_view database_id);

// The first column of the first row of a parameterless statement.
Result<int64_t> count_rows(ResearchDbConnection& db, std::string_view sql);

}  // namespace store::localdb
