/*
 * Turns one raw command argument into manifest entries, reporting a missing key and an unreadable
 * value as separate argument errors.
 */
#include "columnar/commands/manifest_entries_arg.h"

namespace columnar::commands {

ipc::ArgResult<std::vector<ManifestEntry>> manifest_entries_arg(const ipc::Call& call, std::string_view key) {
  const ipc::CommandArgItem item = call.item(key);
  TRY_ASSIGN(const nlohmann::ordered_json* v, ipc::raw_arg_from_command(item));
  // Must come before the dereference of v below.
  if (!v) return base::Err(ipc::missing_key_error(item));
  auto entries = manifest_entries_from_value(*v);
  if (!entries.ok()) return base::Err(ipc::arg_error(item, entries.error()));
  return std::move(entries).value();
}

}  // namespace columnar::commands
