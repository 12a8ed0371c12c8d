// columnar_revalidate: re-asks storage, with conditional requests and one column at
// a time, for the few columns of a cached generation that change after export, and
// replaces those that did. Once per kRevalidateIntervalMs per database unless forced.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "columnar/columnar_state.h"
#include "columnar/commands/columnar_event.h"
#include "columnar/path_segment.h"
#include "columnar/records.h"

namespace columnar::commands {

inline constexpr std::int64_t kRevalidateIntervalMs = 900000;
inline constexpr std::array<std::string_view, 10> kRevalidatedAttributes = {
    "status",           "grant_date",       "legal_events",      "family",    "citations",
    "assignees",        "designated_states", "extension_states", "validation_states", "figures"};

CacheResult<nlohmann::ordered_json> columnar_revalidate(ColumnarState& state, const std::string& database,
                                                        std::int64_t export_version,
                                                        const std::vector<ManifestEntry>& entries, bool force,
                                                        const EventSink& sink);

}  // namespace columnar::commands
