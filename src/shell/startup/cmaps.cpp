#include <cstdlib>
#include <system_error>

#include "folioscan/fonts/builtin_bcmaps.h"
#include "shell/startup/desktop.h"

namespace shell {

namespace {

// One of the character maps every CJK document of the Japanese collection needs.
constexpr std::string_view kProbeCmap = "Adobe-Japan1-UCS2.bcmap";

}  // namespace

CmapSource prepare_cmap_resources(const std::filesystem::path& executable) {
  std::error_code ec;
  // A folder beside the program replaces the built-in maps, as it does for folioscan.
  auto folder = executable.parent_path() / "resources" / "bcmaps";
  if (std::filesystem::is_directory(folder, ec)) {
    ::setenv("FOLIOSCAN_BCMAPS_DIR", folder.c_str(), 1);
    log().info("character maps: {}", folder.string());
    return CmapSource::Folder;
  }
  if (folioscan::fonts::tounicode::builtin_bcmaps_get_entry(kProbeCmap)) {
    log().debug("character maps: the {} built into the program", folioscan::fonts::tounicode::kBuiltinBcmapFileCount);
    return CmapSource::BuiltIn;
  }
  log().warn("bcmaps resource missing; CJK PDF decoding degraded");
  return CmapSource::Missing;
}

}  // namespace shell
