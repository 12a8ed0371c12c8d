// Ids of documents, registry folders and tags, and new research databases.
#pragma once

#include <string>

namespace store::localdb {

// "l0c" followed by 29 characters drawn uniformly from a-z and 0-9 (32 in all). Only
// letters and digits, so an id is always a valid path segment.
std::string new_id();

}  // namespace store::localdb
