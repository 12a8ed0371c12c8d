// Canonical document text through nlohmann's key-sorted json type.
#include "store/research/canonical_text.h"

namespace store::research {

base::Result<std::string, StoreError> canonical_text(const nlohmann::ordered_json& doc) {
  try {
    // nlohmann::json keeps object members in a std::map, i.e. sorted by byte.
    return nlohmann::json(doc).dump();
  } catch (const std::exception& e) {
    return base::Err(StoreError::io(e.what()));
  }
}

}  // namespace store::research
