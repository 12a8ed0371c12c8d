// The orderings of store documents and of other JSON lists.
//
// Each is an is-less test for a stable sort (sort_stable below): elements the
// rule finds equal keep their input order. All are strict weak orders, so any
// stable sort gives the same result.
//
//   creation-time order: ascending "_creationTime" (absent or not a number is
//     below everything), then ascending "_id" bytes;
//   position order: documents with a numeric "order" first, ascending by it as
//     a saturated integer (2.9 and 2 are equal); the others after them, newest
//     "updated_at" first (strict integer, absent 0);
//   view-setting order: by the kind of "field": sorting changes, then filters,
//     then columns, then everything else;
//   index order: ascending "index" as a saturated integer (absent 0).
#pragma once

#include <algorithm>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace store::localdb::json {

bool compare_docs_by_creation_time(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
bool compare_docs_by_order(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
bool compare_view_settings(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
bool compare_by_index(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
inline bool compare_by_index(const nlohmann::ordered_json* a, const nlohmann::ordered_json* b) {
  return compare_by_index(*a, *b);
}

// 0 for "sorting" and "mobileSorting", 1 for "filters" and "mobileFilters",
// 2 for "columns", 3 for anything else (or no text "field").
int view_setting_rank(const nlohmann::ordered_json& change);

template <typename T, typename Less>
void sort_stable(std::vector<T>& items, Less less) {
  std::stable_sort(items.begin(), items.end(), less);
}

}  // namespace store::localdb::json
