// Finding the mapping values written before claim values existed (all claims in one
// `value.summaries` document, or a `target` without a claim) and planning, without
// changing anything, how each splits into one claim value per claim with its note.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

struct LegacyClaim {
  std::optional<std::string> note_key;  // where this claim's note content is, if anywhere
  int64_t claim = 0;
  Json entry;  // copy of the summaries entry
};

struct LegacyMappingPlan {
  std::string id;
  std::string record;
  std::string attribute;
  std::string kind;
  std::vector<LegacyClaim> claims;
  std::vector<std::string> stale_keys;  // note keys that belong to no planned claim
  Json doc;
};

// Only reads.
Result<std::vector<LegacyMappingPlan>> plan_legacy_mapping_claims(ResearchDbConnection& db);

}  // namespace store::localdb
