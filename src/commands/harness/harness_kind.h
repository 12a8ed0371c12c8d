// HarnessKind: which agent program is meant, "claude" or "codex".
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/record_reader.h"
#include "base/result.h"
#include "ipc/call.h"

namespace commands::harness {

enum class HarnessKind { Claude, Codex };

inline constexpr HarnessKind kAllKinds[] = {HarnessKind::Claude, HarnessKind::Codex};

// "claude" / "codex": JSON, folder names and messages.
std::string_view kind_name(HarnessKind kind);
// "Claude" / "Codex": log lines.
std::string_view kind_display(HarnessKind kind);

const base::json::EnumSpec& json_enum_spec(base::json::Tag<HarnessKind>);

// A kind from JSON: its name as a string, or an object holding only the name with a
// null value; any other name fails naming both.
base::Result<HarnessKind, base::json::ReadError> read_kind(const nlohmann::ordered_json& value);

// The optional `kind` argument of the harness commands: missing or null is Claude.
ipc::ArgResult<HarnessKind> kind_arg(const ipc::Call& call);

}  // namespace commands::harness
