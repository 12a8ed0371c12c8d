// Random ids: document, operation and event ids, and the UUIDs of note paragraphs.
#pragma once

#include <string>

namespace store::localdb {

// "l0c" followed by 29 characters drawn uniformly from a-z and 0-9 (32 in all).
// Not checked against existing ids: 29 draws from 36 make collisions negligible.
std::string new_id();

// A random version-4 UUID, 36 characters, lower-case hex with hyphens.
std::string new_uuid_v4();

}  // namespace store::localdb
