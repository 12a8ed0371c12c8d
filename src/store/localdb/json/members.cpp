// JSON member readings and conversions.
#include "store/localdb/json/members.h"

#include <nlohmann/json.hpp>

#include "base/json/command_body.h"
#include "base/json/number_conversions.h"
#include "base/text/unicode_space.h"

namespace store::localdb::json {

using Value = nlohmann::ordered_json;

// Reads members out of JSON values without throwing on an unexpected shape: the type is tested
// before each access, and a mismatch becomes a fallback, an empty result or a null pointer. The
// functions are independent of each other and share no state. Some results are copies, but
// find_member points into the object it was given.
Value drop_null_members(Value value) {
  if (!value.is_object()) return value;
  for (auto it = value.begin(); it != value.end();) {
    if (it->is_null()) {
      // Erasing shifts the later members down, so the returned iterator already stands on the next
      // one; advancing it as well would skip a member.
      it = value.erase(it);
    } else {
      ++it;
    }
  }
  return value;
}

std::string string_member_or(const Value& value, std::string_view key, std::string_view fallback) {
  if (value.is_object()) {
    auto it = value.find(std::string(key));
    // A stored empty string is returned as it is; the fallback covers only a missing member or one
    // of another type.
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(fallback);
}

bool is_empty_value(const Value* value) {
  if (!value || value->is_null()) return true;
  if (value->is_string()) return value->get_ref<const std::string&>().empty();
  if (value->is_array()) return value->empty();
  return false;
}

std::optional<int64_t> get_order_number(const Value& doc) {
  if (!doc.is_object()) return std::nullopt;
  auto it = doc.find("order");
  // A numeric text such as "5" gives no order, as only JSON numbers pass.
  if (it == doc.end() || !it->is_number()) return std::nullopt;
  return base::json::number_to_i64_saturating(*it);
}

std::optional<std::string> opt_trimmed_string(const Value* value) {
  if (!value) return std::nullopt;
  // JSON null lands here too and so clears the member; only a null pointer leaves it alone.
  if (!value->is_string()) return std::string();
  return std::string(base::text::trim_white_space(value->get_ref<const std::string&>()));
}

base::Result<Value, std::string> parse_text(std::string_view text) {
  // Bounded like a command body: a row written before the writer refused deep values
  // must fail its read, not the process.
  return base::json::parse_bounded_json(text);
}

Value texts_json(const std::vector<std::string>& texts) {
  Value out = Value::array();
  for (const auto& text : texts) out.push_back(text);
  return out;
}

const Value* find_member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  // The pointer is good only while the object lives and its members stay in place; adding or
  // erasing one can move the others.
  return it == object.end() ? nullptr : &*it;
}

}  // namespace store::localdb::json
