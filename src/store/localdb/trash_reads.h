// Small reads and writes around the trash that the named queries, the named mutations
// and the withdrawal of re-added records share: which ids are in the trash, the stamp
// an item carries now, whether it still carries a given stamp, the id lists of a trash
// operation, and the record pages of records with their stamping.
//
// Table names reach SQL only through fixed lists (record tables, the doc-table
// allow-list), never as given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// Most ids in one batch of trashed ids, so a caller can bind a batch as one list.
inline constexpr std::size_t kTrashedIdBatch = 8000;

// What query_stamp_deleted_at found: no row or document, a live item, or a trashed one
// with its stamp.
struct StampRead {
  enum class State { NotFound, Live, Trashed };
  State state = State::NotFound;
  int64_t stamp = 0;  // only for Trashed

  static StampRead not_found() { return {}; }
  static StampRead live() { return {State::Live, 0}; }
  static StampRead trashed(int64_t at) { return {State::Trashed, at}; }
  bool operator==(const StampRead&) const = default;
};

// The record ids of a kind that are in the trash: those that trash operations of the
// kind list (finalizing ones included), one list per operation, oldest stamp first;
// then the stamped rows that no operation lists, in seq order. Every list is cut into
// batches of at most kTrashedIdBatch. kind "standard" and "paper" read their tables,
// any other kind reads patents.
Result<std::vector<std::vector<std::string>>> trashed_record_ids(ResearchDbConnection& db, std::string_view kind);
// The same batches joined into one list.
Result<std::vector<std::string>> trashed_record_ids_joined(ResearchDbConnection& db, std::string_view kind);

// The ids of the stamped documents of `attributes`, `products` or `pages` (any other
// name reads through the doc-table allow-list).
Result<std::vector<std::string>> trashed_doc_ids(ResearchDbConnection& db, std::string_view table);

// The stamp of one item of a document table (pages, charts, values, products,
// attributes) or record table (patents, papers, standards); any other table is the io
// error "unknown stamp table: {}".
Result<StampRead> query_stamp_deleted_at(ResearchDbConnection& db, std::string_view table, std::string_view id);

// Whether the item still carries exactly this stamp.
Result<bool> count_stamped_record(ResearchDbConnection& db, int64_t stamp, std::string_view table,
                                  std::string_view id);

// The text elements of the document's /trash/{member} array; empty when absent or not
// an array.
std::vector<std::string> trash_list(const Json& operation, std::string_view member);

// The ids of the record pages (type 'record') that show this record or product.
Result<std::vector<std::string>> record_pages(ResearchDbConnection& db, std::string_view record_id);

// Stamps every record page of the records that is not in the trash yet; returns the
// ids of the pages it stamped, in order.
Result<std::vector<std::string>> remove_record_pages(ResearchDbConnection& db, const std::vector<std::string>& record_ids,
                                                     int64_t stamp);

// The integer within the signed 64-bit range, if the value is one.
std::optional<int64_t> json_i64(const Json& value);

}  // namespace store::localdb
