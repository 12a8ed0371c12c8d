/*
 * Publishes the bcmaps folder beside the executable through an environment variable; without that
 * folder it logs a warning and carries on.
 */
#include <cstdlib>
#include <system_error>

#include "shell/app/desktop.h"

namespace shell {

void prepare_cmap_resources(const Desktop& d) {
  std::error_code ec;
  auto bcmaps = d.executable.parent_path() / "resources" / "bcmaps";
  if (std::filesystem::is_directory(bcmaps, ec)) {
    ::setenv("FOLIOSCAN_BCMAPS_DIR", bcmaps.c_str(), 1);
  } else {
    log().warn("bcmaps resource missing; CJK PDF decoding degraded");
  }
}

}  // namespace shell
