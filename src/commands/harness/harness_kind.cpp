/*
 * Turns a HarnessKind into its names and reads it back from JSON or from a command's `kind`
 * argument, with kind_arg passing any reading failure on as an error about that argument.
 */
#include "commands/harness/harness_kind.h"

namespace commands::harness {

std::string_view kind_name(HarnessKind kind) { return kind == HarnessKind::Claude ? "claude" : "codex"; }

std::string_view kind_display(HarnessKind kind) { return kind == HarnessKind::Claude ? "Claude" : "Codex"; }

// The names must stand in the order of the enumerators, since read_kind casts the found index
// straight to HarnessKind: "codex" has index 1, which is HarnessKind::Codex.
const base::json::EnumSpec& json_enum_spec(base::json::Tag<HarnessKind>) {
  static const base::json::EnumSpec spec{"HarnessKind", {"claude", "codex"}};
  return spec;
}

base::Result<HarnessKind, base::json::ReadError> read_kind(const nlohmann::ordered_json& value) {
  TRY_ASSIGN(auto index, base::json::read_enum(json_enum_spec(base::json::Tag<HarnessKind>{}), value));
  return static_cast<HarnessKind>(index);
}

ipc::ArgResult<HarnessKind> kind_arg(const ipc::Call& call) {
  auto item = call.item("kind");
  TRY_ASSIGN(const nlohmann::ordered_json* raw, ipc::raw_arg_from_command(item));
  if (raw == nullptr || raw->is_null()) return HarnessKind::Claude;
  auto kind = read_kind(*raw);
  if (!kind.ok()) return base::Err(ipc::arg_error(item, kind.error().message));
  return *kind;
}

}  // namespace commands::harness
