// Records added again while they sit in the trash leave it: their record pages come
// back, the view-settings entries taken out because of them are put back where they
// were, and every trash operation of their kind shrinks to the records that remain,
// or goes when none remains.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// One trash operation as it was before the withdrawal and as it is after (none when
// it was deleted). The operations table is not journaled, so a tracked insert keeps
// these in its own undo operation; without them undoing the insert and then the
// removal would leave the records stamped and listed by no trash operation.
struct TrashRewrite {
  std::string id;
  std::string before;
  std::optional<std::string> after;
};

// kind: "patent", "paper" or "standard"; ids as records:insert took them back. Runs
// inside the caller's transaction; the page-settings repairs are kept out of the
// undo operation. Every trash operation rewritten or deleted is appended to
// `rewrites` when given.
Result<void> withdraw_records_from_trash(ResearchDbConnection& db, std::string_view kind,
                                         const std::vector<std::string>& ids,
                                         std::vector<TrashRewrite>* rewrites = nullptr);

}  // namespace store::localdb
