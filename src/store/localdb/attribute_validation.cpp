// Attribute value validation by type.
#include "store/localdb/attribute_validation.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json/json_writer.h"
#include "base/json/number_conversions.h"
#include "store/localdb/json/members.h"
#include "store/localdb/text/unicode_text.h"

namespace store::localdb {
namespace {

using Message = base::Result<ValueIndex, std::string>;

// The pattern arrives as a plain pointer, so fmt can only check it at run time; a second "{}" in
// it would make fmt throw, as only the name is supplied.
Message fail(const char* pattern, const std::string& name) {
  return base::Err(fmt::format(fmt::runtime(pattern), name));
}

// The pointer leads into `options` and holds only while that vector lives unchanged. Among
// repeated ids the first wins.
const AttributeOption* find_option(const std::vector<AttributeOption>& options, const std::string& id) {
  for (const auto& option : options) {
    if (option.id == id) return &option;
  }
  return nullptr;
}

// All or nothing: one element that is no string gives nullopt, while an empty array gives an empty
// list, so callers can tell a wrong shape from no entries.
std::optional<std::vector<std::string>> string_elements(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::string join_lines(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\n';
    out += parts[i];
  }
  return out;
}

}  // namespace

// Reads config.options and skips what is malformed instead of failing: a missing or wrongly typed
// level gives an empty list, and an element without a string id is left out. With an empty list,
// validation refuses every select value.
std::vector<AttributeOption> attribute_options(const Json& attribute) {
  std::vector<AttributeOption> options;
  if (!attribute.is_object()) return options;
  auto config = attribute.find("config");
  if (config == attribute.end() || !config->is_object()) return options;
  auto list = config->find("options");
  if (list == config->end() || !list->is_array()) return options;
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    auto id = element.find("id");
    if (id == element.end() || !id->is_string()) continue;
    options.push_back({id->get<std::string>(), json::string_member_or(element, "label", "")});
  }
  return options;
}

// An empty id list holds no invalid option, so an empty multi_select value is accepted.
bool has_invalid_option(const std::vector<std::string>& ids, const std::vector<AttributeOption>& options) {
  for (const auto& id : ids) {
    if (!find_option(options, id)) return true;
  }
  return false;
}

// Refuses nothing. An array is searched by its string elements only, so ["a", 1, "b"] gives "a"
// and "b" on two lines; sorting keeps its default whatever the shape.
ValueIndex index_value_by_shape(Json value) {
  ValueIndex index;
  if (value.is_string()) {
    index.search = value.get<std::string>();
  } else if (value.is_array()) {
    std::vector<std::string> texts;
    for (const auto& element : value) {
      if (element.is_string()) texts.push_back(element.get<std::string>());
    }
    index.search = join_lines(texts);
  }
  index.value = std::move(value);
  return index;
}

// The attribute's "type" picks a branch, which checks the value's JSON shape and fills search and
// sorting; the value itself is moved in at the end. Without a usable type the value is indexed by
// shape, so only a recognised type can refuse it.
base::Result<ValueIndex, std::string> validate_attribute_value(const Json* attribute, Json value) {
  if (!attribute || !attribute->is_object()) return index_value_by_shape(std::move(value));
  auto type_member = attribute->find("type");
  if (type_member == attribute->end() || !type_member->is_string()) return index_value_by_shape(std::move(value));
  const std::string& type = type_member->get_ref<const std::string&>();
  std::string name = json::string_member_or(*attribute, "name", "");

  ValueIndex index;
  if (type == "text") {
    if (!value.is_string()) return fail("Attribute \"{}\" expects a string.", name);
    index.search = value.get<std::string>();
    // Sorting uses the lower-cased text, so order ignores case, while search keeps the original
    // spelling.
    index.sorting = Json(to_lower_unicode(*index.search));
  } else if (type == "number" || type == "currency") {
    if (!value.is_number()) return fail("Attribute \"{}\" expects a number.", name);
    auto text = base::json::write_compact(value);
    // A number the writer refuses is still accepted as a value; only its search text becomes
    // empty.
    index.search = text ? std::move(text).value() : std::string();
    // Copied, not moved, because the value is still needed after the branches.
    index.sorting = value;
  } else if (type == "checkbox") {
    if (!value.is_boolean()) return fail("Attribute \"{}\" expects a boolean.", name);
    bool on = value.get<bool>();
    index.search = on ? "true" : "false";
    index.sorting = Json(on ? 1 : 0);
  } else if (type == "date") {
    if (!value.is_number()) return fail("Attribute \"{}\" expects an epoch timestamp.", name);
    // The number becomes a 64-bit integer first. One that gives no date is refused with the same
    // message as a non-number, so the formatter below gets a real date.
    auto date = datetime_from_epoch_ms(base::json::f64_to_i64_saturating(base::json::number_to_f64(value)));
    if (!date) return fail("Attribute \"{}\" expects an epoch timestamp.", name);
    index.search = format_iso_date(*date);
    index.sorting = value;
  } else if (type == "user") {
    // Only the shape is checked; search and sorting keep their defaults.
    if (!value.is_string()) return fail("Attribute \"{}\" expects a user id.", name);
  } else if (type == "multi_user") {
    auto ids = string_elements(value);
    if (!ids) return fail("Attribute \"{}\" expects an array of user ids.", name);
    index.search = "";
    // Sorts by how many users are set: three ids give 3, an empty array 0.
    index.sorting = Json(static_cast<int64_t>(ids->size()));
  } else if (type == "select") {
    if (!value.is_string()) return fail("Attribute \"{}\" expects an option id.", name);
    auto options = attribute_options(*attribute);
    // The result points into `options`, so the list stays in a local until the label has been
    // copied.
    const AttributeOption* option = find_option(options, value.get<std::string>());
    if (!option) return fail("Value is not a valid option of attribute \"{}\".", name);
    index.search = option->label;
  } else if (type == "multi_select") {
    auto ids = string_elements(value);
    if (!ids) return fail("Attribute \"{}\" expects an array of option ids.", name);
    auto options = attribute_options(*attribute);
    if (has_invalid_option(*ids, options)) return fail("Value contains an invalid option of attribute \"{}\".", name);
    std::vector<std::string> labels;
    // The unchecked dereference relies on the test above: by now every id has an option.
    for (const auto& id : *ids) labels.push_back(find_option(options, id)->label);
    index.search = join_lines(labels);
    // Ids are counted as given, so a repeated id counts twice and its label appears twice in the
    // search text.
    index.sorting = Json(static_cast<int64_t>(ids->size()));
  } else if (type == "note") {
    // Notes are refused whatever the value's shape.
    return fail("Attribute \"{}\" is a note; set it with a string or open the note.", name);
  } else {
    return index_value_by_shape(std::move(value));
  }
  index.value = std::move(value);
  return index;
}

}  // namespace store::localdb
