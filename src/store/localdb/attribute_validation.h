// Checking a cell value against its attribute's type, bringing it into its stored
// form and deriving its `search` text and `sorting` key. Advisory: callers store a
// value that fails, without search and sorting, and log the message.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/localdb/text/calendar.h"
#include "store/localdb/types.h"

namespace store::localdb {

struct AttributeOption {
  std::string id;
  std::string label;
};

struct ValueIndex {
  std::optional<std::string> search;
  Json value;
  std::optional<Json> sorting;
};

// The options of /config/options: objects with a string id, in order.
std::vector<AttributeOption> attribute_options(const Json& attribute);

// True when some id is no option's id.
bool has_invalid_option(const std::vector<std::string>& ids, const std::vector<AttributeOption>& options);

// The derivation for attributes without a handled type: strings and string elements
// of arrays give the search text.
ValueIndex index_value_by_shape(Json value);

// The attribute document is null when the attribute has no row. Fails with the
// message shown to the user.
base::Result<ValueIndex, std::string> validate_attribute_value(const Json* attribute, Json value);

}  // namespace store::localdb
