// The harness accounts: one folder per account and kind, kept in accounts.json.
//
// The file is indented JSON with "claude" then "codex"; an account's keys are
// "id", "dir", "label", "disabled", "pending", then "email" and "plan" only when
// known. Reading is strict about the document (one value, no repeated keys) and
// lenient about members (unknown ones skipped, everything but "id" and "dir"
// defaulted).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_reader.h"
#include "base/result.h"
#include "commands/harness/harness_kind.h"

namespace commands::harness {

// What a sign-in probe learned about the signed-in user.
struct AccountIdentity {
  std::optional<std::string> email;
  std::optional<std::string> plan;
  bool operator==(const AccountIdentity&) const = default;
};

struct Account {
  std::string id;
  std::string dir;
  std::string label;
  bool disabled = false;
  bool pending = false;
  std::optional<std::string> email;
  std::optional<std::string> plan;
};

struct Registry {
  std::vector<Account> claude;
  std::vector<Account> codex;

  std::vector<Account>& of(HarnessKind kind) { return kind == HarnessKind::Claude ? claude : codex; }
  const std::vector<Account>& of(HarnessKind kind) const { return kind == HarnessKind::Claude ? claude : codex; }
};

const base::json::RecordSpec& json_record_spec(base::json::Tag<Account>);
const base::json::RecordSpec& json_record_spec(base::json::Tag<Registry>);

// {"email":...,"plan":...}, each left out when absent.
nlohmann::ordered_json identity_json(const AccountIdentity& identity);
nlohmann::ordered_json account_json(const Account& account);

base::Result<Registry, base::json::ReadError> parse_accounts_registry(std::string_view bytes);
// The content of accounts.json: two-space indent, no final line break.
std::string write_registry_json(const Registry& registry);

}  // namespace commands::harness
