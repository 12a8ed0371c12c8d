// Dictionary lookups by object reference for the page classification's scans.
#pragma once

#include <optional>

#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// The object with that reference when it is a dictionary (or a stream's
// dictionary is not wanted); none when it is missing or of another kind. The
// reader's error is dropped.
std::optional<pdf::Object> get_dictionary_opt(const pdf::Document& doc, pdf::ObjectId id);

}  // namespace folioscan::detector
