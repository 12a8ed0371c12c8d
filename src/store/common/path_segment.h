// The check that every id passes before it becomes part of a file or folder name.
//
// Research-database ids, media names and other texts from the interface end up in
// paths below the store folder; only plain ASCII letters, digits, '-' and '_' may do
// so, which rules out separators, dots, "..", spaces and look-alike characters.
#pragma once

#include <string_view>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"

namespace store {

// Ok, or the io error "invalid path segment: {text}".
Result<void> check_path_segment(std::string_view text);

}  // namespace store
