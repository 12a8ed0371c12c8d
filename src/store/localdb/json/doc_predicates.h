// Predicates the local database's query and mutation engines apply to store
// documents: whether two documents differ other than in their timestamps, and
// whether an entry of a flattened list is the one for a claim and a kind.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace store::localdb {

// True when a and b differ in a member other than "updated_at" and
// "deletedAt". Members compare strictly: a member present on one side only
// differs (also when it is null), numbers are equal only within the same kind
// (integers by value, floats by value, 3 never equals 3.0), objects by their
// members in any order. Values that are not both objects compare whole.
bool docs_differ_ignoring_timestamps(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

// The value itself when it is an object whose "claim" is the integer claim (a
// float never matches) and whose "kind" is the text kind; else nullptr.
const nlohmann::ordered_json* match_claim_and_kind(int64_t claim, std::string_view kind,
                                                    const nlohmann::ordered_json& value);

// Strict equality of two JSON values as described above.
bool json_values_identical(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace store::localdb
