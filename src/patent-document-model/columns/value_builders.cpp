// List, text and state values of the patent columns.
#include "patent-document-model/columns/value_builders.h"

#include <algorithm>
#include <unordered_map>

namespace patent_document_model::columns {
namespace {

// Used for both joining and splitting, which is what makes a text containing it fall apart into
// several elements.
constexpr std::string_view kListSeparator = " | ";
constexpr std::string_view kEuropeanCountry = "EP";

using Json = nlohmann::ordered_json;

}  // namespace

// Example: {"A | B", "C"} joins to "A | B | C" and splits into ["A", "B", "C"]. Two empty texts
// join to the separator alone and give ["", ""], while {""} and an empty span both join to nothing
// and give [].
Json list_value(std::span<const std::string> texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += kListSeparator;
    joined += texts[i];
  }
  Json out = Json::array();
  // Without this return the final push_back would turn an empty list into [""].
  if (joined.empty()) return out;
  std::string_view rest = joined;
  for (;;) {
    size_t at = rest.find(kListSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(std::string(rest.substr(0, at)));
    rest.remove_prefix(at + kListSeparator.size());
  }
  // What follows the last separator, or the whole text when there is none.
  out.push_back(std::string(rest));
  return out;
}

// Makes an owned string, so the result does not depend on the lifetime of the view.
Json text_value(std::optional<std::string_view> text) { return std::string(text.value_or("")); }

Json state_column(const PatentDocument& document, std::span<const StateEntry> entries,
                  std::span<const std::string_view> countries) {
  Json out = Json::array();
  if (document.country != kEuropeanCountry) return out;
  std::unordered_map<std::string_view, StateStatus> status_of;
  // A plain insert would keep a country's first status instead of its last. The keys are views
  // into the entries, which outlive this local map.
  for (const StateEntry& entry : entries) status_of.insert_or_assign(entry.country, entry.status);
  // Walking the fixed list gives a stable order, which the unordered map would not, and drops
  // entries whose country is not listed.
  for (std::string_view country : countries) {
    auto it = status_of.find(country);
    if (it == status_of.end()) continue;
    Json object = Json::object();
    object["country"] = country;
    object["status"] = to_string(it->second);
    out.push_back(std::move(object));
  }
  return out;
}

// Works on its own copy, or on the caller's value if that is moved in. A value that is not an
// array comes back unchanged, as do elements that are not objects, and a name an element lacks is
// not added.
Json keep_members(Json value, std::span<const std::string_view> names) {
  if (!value.is_array()) return value;
  for (Json& element : value) {
    if (!element.is_object()) continue;
    Json kept = Json::object();
    for (auto it = element.begin(); it != element.end(); ++it) {
      // Moving the member's value out is fine because the emptied element is replaced as soon as
      // the loop ends.
      if (std::find(names.begin(), names.end(), it.key()) != names.end()) kept[it.key()] = std::move(it.value());
    }
    element = std::move(kept);
  }
  return value;
}

}  // namespace patent_document_model::columns
