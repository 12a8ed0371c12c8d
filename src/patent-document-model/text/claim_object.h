// The entry of one claim in the claims column: {"number", "text"}, the text being
// the claim's plain text on one line.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "patent-document-model/claims_and_sources.h"

namespace patent_document_model::text::columns {

// Nothing when the claim has no text once its white space is collapsed.
std::optional<nlohmann::ordered_json> claim_object(const Claim& claim);

}  // namespace patent_document_model::text::columns
