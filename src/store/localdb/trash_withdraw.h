// Records added again while they sit in the trash leave it: their record pages come
// back, the view-settings entries taken out because of them are put back where they
// were, and every trash operation of their kind shrinks to the records that remain,
// or goes when none remains.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// kind: "patent", "paper" or "standard"; ids as records:insert took them back. Runs
// inside the caller's transaction; the page-settings repairs are kept out of the
// undo operation.
Result<void> withdraw_records_from_trash(ResearchDbConnection& db, std::string_view kind,
                                         const std::vector<std::string>& ids);

}  // namespace store::localdb
