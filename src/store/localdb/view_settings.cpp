// View settings references and chart list attributes.
#include "store/localdb/view_settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/localdb/json/doc_orderings.h"
#include "store/localdb/documents.h"
#include "store/localdb/journal.h"
#include "store/localdb/json/equality.h"
#include "store/localdb/query_docs.h"

namespace store::localdb {
namespace {

// Finds and strips references to a set of ids in the settings of table pages, and separately works
// out which list attributes a chart uses. prune_view_settings drives the stripping: it reads the
// pages, hands the settings of each live table page to clean_view_settings, which asks
// entry_refers_to about the entries, and writes back the pages that lost something. The removed
// entries travel back to the caller as fragments that record where each one stood. The chart
// functions just read the JSON they are given and touch no database.
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// K: 3 to 22 characters, two capitals then capitals or digits; N: 1 to 4 digits, no
// leading zero.
bool is_claim_column(std::string_view k, std::string_view n) {
  if (k.size() < 3 || k.size() > 22 || !is_upper(k[0]) || !is_upper(k[1])) return false;
  for (char c : k.substr(2)) {
    if (!is_upper(c) && !is_digit(c)) return false;
  }
  if (n.empty() || n.size() > 4 || n[0] == '0') return false;
  return std::all_of(n.begin(), n.end(), is_digit);
}

// The member that carries the id depends on the list the entry comes from, so a new settings field
// needs a case here unless its entries use "id".
std::string_view id_member_of(std::string_view field) {
  if (field == "filters" || field == "mobileFilters") return "columnId";
  if (field == "sorting" || field == "mobileSorting") return "attribute";
  return "id";
}

}  // namespace

bool entry_refers_to(const IdSet& ids, std::string_view field, const Json& entry) {
  if (!entry.is_object()) return false;
  auto member = entry.find(std::string(id_member_of(field)));
  if (member == entry.end() || !member->is_string()) return false;
  std::string_view id = member->get_ref<const std::string&>();
  // The direct match comes first, so an id of the set that itself contains "-claim-" is still
  // found whole.
  if (ids.count(id)) return true;
  constexpr std::string_view kClaim = "-claim-";
  constexpr std::string_view kCombined = "-combined";
  // The id is split at the first "-claim-": "AB1-claim-12-combined" gives k "AB1" and n
  // "12-combined", and with the suffix cut off n is "12". The entry then counts as a reference
  // when "AB1" is in the set.
  std::size_t at = id.find(kClaim);
  if (at == std::string_view::npos) return false;
  std::string_view k = id.substr(0, at);
  std::string_view n = id.substr(at + kClaim.size());
  if (n.size() >= kCombined.size() && n.substr(n.size() - kCombined.size()) == kCombined) {
    n.remove_suffix(kCombined.size());
  }
  // The shape is tested as well as the set, so "AB1-claim-012" is no reference to "AB1" because of
  // the leading zero.
  return is_claim_column(k, n) && ids.count(k);
}

std::pair<Json, std::vector<ViewFragment>> clean_view_settings(const Json& settings, std::string_view page,
                                                               const IdSet& ids) {
  // The work is done on a copy; the caller's settings stay as they were.
  Json cleaned = settings;
  std::vector<ViewFragment> fragments;
  auto fragment = [&](std::string_view field, int64_t index, const Json& entry) {
    ViewFragment f = Json::object();
    f["page"] = page;
    f["field"] = field;
    f["index"] = index;
    f["entry"] = entry;
    fragments.push_back(std::move(f));
  };
  // Settings that are no object come back unchanged with no fragments, which prune_view_settings
  // reads as nothing to write.
  if (!cleaned.is_object()) return {std::move(cleaned), std::move(fragments)};
  for (const char* field : {"columns", "mobileColumns", "filters", "mobileFilters"}) {
    auto member = cleaned.find(field);
    if (member == cleaned.end() || !member->is_array()) continue;
    Json kept = Json::array();
    bool removed = false;
    for (std::size_t i = 0; i < member->size(); ++i) {
      const Json& entry = (*member)[i];
      if (entry_refers_to(ids, field, entry)) {
        // The index is the position in the list before removal, not in the kept list: taking
        // entries 1 and 3 out of five records 1 and 3, not 1 and 2.
        fragment(field, static_cast<int64_t>(i), entry);
        removed = true;
      } else {
        kept.push_back(entry);
      }
    }
    // The list is replaced after the loop, because the loop still reads entries out of it. A list
    // that loses every entry stays as an empty array.
    if (removed) *member = std::move(kept);
  }
  // A sorting is a single entry rather than a list, so its fragment gets index 0 and the whole
  // member goes. The fragment copies the entry before the erase destroys it.
  for (const char* field : {"sorting", "mobileSorting"}) {
    auto member = cleaned.find(field);
    if (member == cleaned.end() || !entry_refers_to(ids, field, *member)) continue;
    fragment(field, 0, *member);
    cleaned.erase(field);
  }
  return {std::move(cleaned), std::move(fragments)};
}

std::optional<Json> clean_view_settings_of(const std::optional<Json>& settings, std::string_view page,
                                           const IdSet& ids) {
  // Absent settings stay absent instead of turning into an empty object.
  if (!settings) return std::nullopt;
  return clean_view_settings(*settings, page, ids).first;
}

std::vector<std::string> chart_list_attributes(const Json& config) {
  std::vector<std::string> out;
  if (!config.is_object()) return out;
  auto member = [&](const char* key) -> const Json* {
    auto it = config.find(key);
    // A null member counts as absent, so the chart code below needs one test for both.
    return it == config.end() || it->is_null() ? nullptr : &*it;
  };
  // A chart that names no source is compared as if its source were "patents".
  Json source = member("source") ? *member("source") : Json("patents");
  bool mixed = false;
  if (const Json* sources = member("columnSources"); sources && sources->is_array()) {
    for (const auto& s : *sources) {
      Json element = s;
      // One column source that differs from the chart's source is enough: with source "patents"
      // and column sources "patents" and "papers" the chart is mixed, and a sankey chart then
      // yields no attributes.
      if (!json::opt_values_equal(&element, &source)) mixed = true;
    }
  }
  // These point into config, so config must not change or go away before the last loop has read
  // them.
  std::vector<const Json*> dimensions;
  auto add = [&](const char* key) {
    if (const Json* d = member(key)) dimensions.push_back(d);
  };
  auto sunburst = [&] {
    add("x");
    add("subdivideBy");
    if (const Json* stages = member("stages"); stages && stages->is_array()) {
      for (const auto& s : *stages) dimensions.push_back(&s);
    }
  };
  const Json* type = member("type");
  std::string t = type && type->is_string() ? type->get<std::string>() : std::string();
  if (t == "bar") {
    // For a bar chart the subdivision takes the place of x; the two are not collected together.
    if (member("subdivideBy")) {
      add("subdivideBy");
    } else {
      add("x");
    }
  } else if (t == "line" || t == "area" || t == "radar") {
    add("subdivideBy");
  } else if (t == "pie" || t == "ring" || t == "donut") {
    add("slice");
  } else if (t == "graph") {
    add("groupBy");
  } else if (t == "funnel") {
    add("x");
  } else if (t == "sunburst" || (t == "sankey" && !mixed)) {
    sunburst();
  }
  for (const Json* d : dimensions) {
    if (!d->is_object()) continue;
    auto kind = d->find("kind");
    auto attribute = d->find("attribute");
    // A dimension counts when its kind is "list" and its attribute is a string; others are passed
    // over without an error.
    if (kind == d->end() || *kind != "list" || attribute == d->end() || !attribute->is_string()) continue;
    std::string id = attribute->get<std::string>();
    // The first occurrence fixes the place of an id, so the result follows the order in which the
    // dimensions were collected.
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

std::optional<Json> colored_attributes(const std::optional<Json>& doc) {
  if (!doc || !doc->is_object()) return std::nullopt;
  auto settings = doc->find("settings");
  if (settings == doc->end() || !settings->is_object()) return std::nullopt;
  auto colored = settings->find("colored");
  if (colored == settings->end() || !colored->is_array()) return std::nullopt;
  return *colored;
}

Result<std::vector<ViewFragment>> prune_view_settings(ResearchDbConnection& db, const IdSet& removed_ids,
                                                      bool sort_and_cap) {
  std::vector<ViewFragment> result;
  // An empty set can match nothing, so the pages are not even read.
  if (removed_ids.empty()) return result;
  TRY_ASSIGN(Json read, query_docs(db, "SELECT doc FROM pages"));
  std::vector<Json> pages;
  if (read.is_array()) pages.assign(read.begin(), read.end());
  // This order decides the order of the fragments when the caller does not ask for sorting: by
  // page creation time, then by field and position within a page.
  json::sort_stable(pages, [](const Json& a, const Json& b) { return json::compare_docs_by_creation_time(a, b); });
  // The pause starts after the read and before the first put_doc, and resume follows the last one,
  // so a new write to the pages belongs between the two.
  TRY_ASSIGN(TrackingPause pause, TrackingPause::begin(db));
  for (auto& page : pages) {
    if (!page.is_object() || !page.contains("type") || page["type"] != "table" || page.contains("deletedAt")) continue;
    auto settings = page.find("settings");
    if (settings == page.end() || !settings->is_object()) continue;
    std::string id = page.contains("_id") && page["_id"].is_string() ? page["_id"].get<std::string>() : std::string();
    auto [cleaned, fragments] = clean_view_settings(*settings, id, removed_ids);
    // A page without references is not rewritten.
    if (fragments.empty()) continue;
    *settings = std::move(cleaned);
    TRY_VOID(put_doc(db, "pages", id, page));
    for (auto& f : fragments) result.push_back(std::move(f));
  }
  TRY_VOID(pause.resume());
  if (sort_and_cap) {
    // Sorting comes before the cut, so the comparison and not the page order decides which
    // fragments survive the cap.
    json::sort_stable(result, [](const Json& a, const Json& b) { return json::compare_view_settings(a, b); });
    if (result.size() > kMaxViewFragments) result.resize(kMaxViewFragments);
  }
  return result;
}

}  // namespace store::localdb
