/*
 * Applies the store's name check with this cache's error type and joins names into cache paths.
 */
#include "columnar/path_segment.h"

#include <string>

#include "store/common/path_segment.h"

namespace columnar {

CacheResult<void> check_path_segment(std::string_view text) {
  // The store's rule is the cache's rule; only the error type differs.
  auto checked = store::check_path_segment(text);
  if (!checked.ok()) return base::Err(ColumnarError::io(checked.error().message));
  return base::Ok();
}

std::filesystem::path generation_dir(const std::filesystem::path& root, std::string_view database,
                                     std::int64_t export_version) {
  // An absolute database would replace root in this join, so the name must have passed
  // check_path_segment first.
  return root / std::string(database) / std::to_string(export_version);
}

std::filesystem::path entry_file(const std::filesystem::path& directory, std::string_view attribute) {
  return directory / (std::string(attribute) + ".deflate");
}

}  // namespace columnar
