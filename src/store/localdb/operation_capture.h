// Undo operations: folding the journal of one tracked mutation into one operation
// document (net row images and added note snapshots) in table `operations`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/trash_withdraw.h"
#include "store/localdb/types.h"

namespace store::localdb {

// Limits of one operation; past any of them it is stored with `overflow` and no lists.
inline constexpr int64_t kMaxOperationsPerStep = 256;
inline constexpr int64_t kMaxOperationEntries = 4000;
inline constexpr int64_t kMaxOperationJournalBytes = 4 * 1024 * 1024;

// Reads and empties the journal, then stores one operation under `step` unless
// nothing undoable changed. Runs inside the mutation's transaction, tracking off.
// Trash operations the mutation rewrote or deleted become images of table
// "operations" after the journal's own, so undo can put them back.
Result<void> capture_journal_operation(ResearchDbConnection& db, std::string_view step,
                                       const std::optional<std::string>& agent, int64_t operation_time,
                                       const std::vector<TrashRewrite>& trash_rewrites = {});

// "SELECT COUNT(*) FROM operations WHERE doc ->> '$.step' = ?1".
Result<int64_t> count_step_operations(ResearchDbConnection& db, std::string_view step);

// Sets `size` to the length of the canonical text written with size 0 and returns the
// canonical text of the result.
Result<std::string> finalize_operation_text(Json& operation);

// An absent journal text gives null; record images lose their null members.
Result<Json> parse_journal_image(bool record_table, const std::optional<std::string>& text);

// Whether the current document matches the expected subset (loose member equality).
bool docs_loosely_equal(const Json* current, const Json* expected);

}  // namespace store::localdb
