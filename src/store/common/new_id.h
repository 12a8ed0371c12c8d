// Ids of documents, registry folders and tags, and new research databases; UUIDs of
// note paragraphs.
#pragma once

#include <string>

namespace store::localdb {

// "l0c" followed by 29 characters drawn uniformly from a-z and 0-9 (32 in all). Only
// letters and digits, so an id is always a valid path segment.
std::string new_id();

// A random version-4 UUID, 36 characters, lower-case hex with hyphens.
std::string new_uuid_v4();

}  // namespace store::localdb
