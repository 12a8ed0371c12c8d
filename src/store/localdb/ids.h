// Random ids: new_id (documents, operations, events; from store/common) and the UUIDs
// of note paragraphs.
#pragma once

#include <string>

#include "store/common/new_id.h"

namespace store::localdb {

// A random version-4 UUID, 36 characters, lower-case hex with hyphens.
std::string new_uuid_v4();

}  // namespace store::localdb
