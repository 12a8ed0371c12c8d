// columnar_get_column: the stored bytes of one column, from the cache when the
// generation records it, otherwise fetched, checked and stored first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "columnar/columnar_state.h"
#include "columnar/path_segment.h"

namespace columnar::commands {

struct ColumnRead {
  std::string database;
  std::int64_t export_version = 0;
  std::string attribute;
  std::string key;
  std::optional<std::string> url;
  bool fresh = false;
};

CacheResult<std::vector<std::uint8_t>> columnar_get_column(ColumnarState& state, const ColumnRead& read);

}  // namespace columnar::commands
