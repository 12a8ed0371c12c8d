// Canonical document text: the store's sorted compact writer.
#include "store/research/canonical_text.h"

#include "base/json/sorted_writer.h"

namespace store::research {

Result<std::string> canonical_text(const nlohmann::ordered_json& doc) {
  auto text = base::json::to_sorted_string(doc);
  if (!text) return base::Err(StoreError::io(text.error()));
  return std::move(*text);
}

}  // namespace store::research
