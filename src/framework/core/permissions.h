// The permission table of the framework's own facility commands, fixed when the
// program is built.
//
// Every granted command may be called only from the window labelled "main" while it
// shows local content (the packed interface); the five HTTP commands also carry a URL
// scope of their own, and every opener command the opener's scope. A command that is
// not in the table is refused from every window. The application's own commands are
// not in the table and are admitted without it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace framework {

// The form of a facility command's name: "plugin:<facility>|<command>".
inline constexpr std::string_view kFacilityPrefix = "plugin:";
inline bool is_facility_command(std::string_view name) { return name.starts_with(kFacilityPrefix); }

// What a refused facility call is answered with; nothing of the command runs.
inline constexpr std::string_view kFacilityRefused = "the command is not allowed for this window and content";

enum class ExecutionContext { Local };

struct Grant {
  ExecutionContext context = ExecutionContext::Local;
  std::string_view window_pattern;  // a glob over window labels
  std::uint64_t scope = 0;          // into command_scopes(); 0 = none
};

struct GrantedCommand {
  std::string_view name;
  std::span<const Grant> grants;
};

// One allowed or denied entry: {"url": pattern}.
struct ScopeEntry {
  std::string_view url;
};

struct Scope {
  std::span<const ScopeEntry> allow;
  std::span<const ScopeEntry> deny;
};

struct NumberedScope {
  std::uint64_t number;
  Scope scope;
};

struct FacilityScope {
  std::string_view facility;
  Scope scope;
};

// In ascending byte order of name.
std::span<const GrantedCommand> granted_commands();
// Empty in this program.
std::span<const GrantedCommand> denied_commands();
std::span<const NumberedScope> command_scopes();
std::span<const FacilityScope> facility_scopes();

const GrantedCommand* find_granted(std::string_view name);
const Scope* find_command_scope(std::uint64_t number);
// The scope that covers every command of the facility ("opener").
const Scope* find_facility_scope(std::string_view facility);

// "opener" of "plugin:opener|open_url"; empty when the name is not of that form.
std::string_view facility_of(std::string_view name);

// Glob over labels: '*' any run of characters, '?' one.
bool label_matches(std::string_view pattern, std::string_view label);

// The scope's verdict on a URL: allowed by an allow entry and by no deny entry.
bool scope_allows(const Scope& scope, std::string_view url);

// The grant that admits a call of `name` from the window `window_label`, whose page
// is local or not; none when no grant does.
const Grant* admitting_grant(std::string_view name, std::string_view window_label, bool local);

}  // namespace framework
