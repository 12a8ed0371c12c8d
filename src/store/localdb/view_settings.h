// References to ids in the view settings of table pages (columns, filters, sorting,
// wide and mobile), their removal when the ids go to the trash, and the list
// attributes a chart uses.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

using IdSet = std::set<std::string, std::less<>>;

// A removed entry: {page, field, index, entry}.
using ViewFragment = Json;

// Most fragments one prune keeps when asked to sort and cap.
inline constexpr std::size_t kMaxViewFragments = 4000;

// Whether the entry names an id of the set, directly or as a claim column of it.
bool entry_refers_to(const IdSet& ids, std::string_view field, const Json& entry);

// The settings without the entries that refer to the ids, and the removed entries.
std::pair<Json, std::vector<ViewFragment>> clean_view_settings(const Json& settings, std::string_view page,
                                                               const IdSet& ids);
std::optional<Json> clean_view_settings_of(const std::optional<Json>& settings, std::string_view page,
                                           const IdSet& ids);

// Attribute ids of the chart's list dimensions, without repeats.
std::vector<std::string> chart_list_attributes(const Json& config);

// A copy of /settings/colored when it is an array.
std::optional<Json> colored_attributes(const std::optional<Json>& doc);

// Strips the references from every live table page with the journal paused, so the
// rewrites stay out of the undo operation; returns the stripped entries.
Result<std::vector<ViewFragment>> prune_view_settings(ResearchDbConnection& db, const IdSet& removed_ids,
                                                      bool sort_and_cap);

}  // namespace store::localdb
