// Trash operations: the stamp a removal gives its items, and the trash operation
// document (in `operations`) that lists them, created anew or merged into the open
// trash operation of the same step, kind and page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

// Most display names a trash operation keeps.
inline constexpr std::size_t kMaxTrashNames = 5;

// The member of `trash` that lists the removed ids for a kind ("pages", "charts",
// "attributes", "products", "values", "records", "keys", "folders", "databases");
// an unknown kind lists "records".
std::string_view trash_list_member(std::string_view kind);

// The stamp of a removal: with a step, the deletedAt of the latest open trash
// operation of that step and kind (and page, when given); otherwise `fallback`.
Result<int64_t> trash_deleted_at_for_step(ResearchDbConnection& db, std::string_view kind,
                                          const std::optional<std::string>& page, const std::optional<std::string>& step,
                                          int64_t fallback);

// Records the removal: merges `trash` ({kind, list member, pages/fragments/page}) into
// the open trash operation of the step, kind, stamp and page, or inserts a new one.
// `names` are the display names of the removed items in removal order.
Result<void> record_trash_operation(ResearchDbConnection& db, const Json& trash, const std::vector<std::string>& names,
                                    int64_t stamp, const std::optional<std::string>& step,
                                    const std::optional<std::string>& agent);

// The fragment's position in its list as it stood before the first removal of the
// operation, given the fragments already recorded (sorting fragments keep theirs).
int64_t fragment_original_index(const Json& fragment, const Json& recorded);

}  // namespace store::localdb
