// Lenient mutation argument readers.
#include "store/mutations/mutation_args.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "store/localdb/trash_reads.h"

namespace store::localdb {

// Reads mutation arguments without failing on odd input. The optional readers, the list readers
// and, through opt_i64_arg, required_i64_arg look members up with arg_member, which returns a
// pointer into the caller's JSON, so args must outlive it. Each reader then applies its own type
// test, and required_i64_arg alone turns absence into an error.
const Json* arg_member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// A member holding JSON null comes back as an engaged optional containing null, so callers can
// tell an explicit null from a missing key.
std::optional<Json> opt_arg(const Json& args, std::string_view key) {
  const Json* value = arg_member(args, key);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<Json> opt_non_null_arg(const Json& args, std::string_view key) {
  const Json* value = arg_member(args, key);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

std::optional<std::string> opt_string_arg(const Json& args, std::string_view key) {
  const Json* value = arg_member(args, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int64_t> opt_i64_arg(const Json& args, std::string_view key) {
  const Json* value = arg_member(args, key);
  if (!value) return std::nullopt;
  return json_i64(*value);
}

Result<int64_t> required_i64_arg(const Json& args, std::string_view key) {
  auto value = opt_i64_arg(args, key);
  // Tests presence, not value, so a given 0 is accepted.
  if (!value) return base::Err(StoreError::io(fmt::format("missing number arg: {}", key)));
  return *value;
}

std::vector<std::string> string_list_arg(const Json& args, std::string_view key) {
  std::vector<std::string> out;
  const Json* value = arg_member(args, key);
  if (!value || !value->is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const auto& element : *value) {
    if (!element.is_string()) continue;
    const auto& text = element.get_ref<const std::string&>();
    // Insertion succeeds only for a text not met before: ["b", "a", 3, "b"] gives ["b", "a"], in
    // input order.
    if (seen.insert(text).second) out.push_back(text);
  }
  return out;
}

std::vector<Json> array_arg(const Json& args, std::string_view key) {
  const Json* value = arg_member(args, key);
  if (!value || !value->is_array()) return {};
  return std::vector<Json>(value->begin(), value->end());
}

bool is_step_list(const Json& steps) {
  // An empty array passes, since all_of holds when there is nothing to test.
  return steps.is_array() && std::all_of(steps.begin(), steps.end(), [](const Json& step) { return step.is_string(); });
}

}  // namespace store::localdb
