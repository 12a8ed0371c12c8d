// The step key under which new operations of an undo step belong: a step whose
// operations were undone continues under a new key for every undone generation
// ("s", then "s~5", then "s~5~9"), so the keys of all generations stay distinct.
#pragma once

#include <string>
#include <string_view>

#include "store/localdb/types.h"

namespace store::localdb {

Result<std::string> effective_step(ResearchDbConnection& db, std::string_view step);

}  // namespace store::localdb
