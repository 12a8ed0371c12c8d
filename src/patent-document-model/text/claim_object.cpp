// Claims as column entries.
#include "patent-document-model/text/claim_object.h"

#include "patent-document-model/text/plain_text.h"
#include "patent-document-model/text/white_space.h"

namespace patent_document_model::text::columns {

std::optional<nlohmann::ordered_json> claim_object(const Claim& claim) {
  // claim_plain_text puts each text element on its own line; collapsing turns those line feeds
  // into spaces, so "a\nb" becomes "a b".
  std::string text = collapse_whitespace(claim_plain_text(claim.content));
  if (text.empty()) return std::nullopt;
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so "number" is written before "text".
  object["number"] = claim.number;
  object["text"] = std::move(text);
  return object;
}

}  // namespace patent_document_model::text::columns
