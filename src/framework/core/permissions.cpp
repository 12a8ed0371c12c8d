/*
 * Decides which facility commands a window may call and which URLs they may name. A command name
 * is looked up in a sorted table, and `admitting_grant` picks the grant that fits the window and
 * its content. The grant's number and the facility's name then lead to URL scopes, which
 * `scope_allows` applies after rewriting the URL into one fixed form. Everything here is constant
 * data with static storage, so the returned pointers and spans stay valid and need no lock.
 */
#include "framework/core/permissions.h"

#include <algorithm>
#include <array>
#include <string>

#include <boost/url/parse.hpp>

namespace framework {

namespace {

// Used as a window pattern; having no wildcard, it matches this exact label only.
constexpr std::string_view kMainWindow = "main";
// URLs longer than this are refused before any matching.
constexpr std::size_t kMaxScopedUrlBytes = 64 * 1024;

// The final 0 means the grant carries no URL scope; a facility scope can still apply.
constexpr Grant kMainOnly[] = {{ExecutionContext::Local, kMainWindow, 0}};
// Three window queries were declared twice; the second grant changes nothing.
constexpr Grant kMainOnlyTwice[] = {{ExecutionContext::Local, kMainWindow, 0}, {ExecutionContext::Local, kMainWindow, 0}};
// The last number is a key into kCommandScopes. Each HTTP command has its own, so one command's
// scope can be changed without touching the others. A number without an entry there makes
// `scopes_allow` refuse every URL.
constexpr Grant kHttpStart[] = {{ExecutionContext::Local, kMainWindow, 1}};
constexpr Grant kHttpCancel[] = {{ExecutionContext::Local, kMainWindow, 2}};
constexpr Grant kHttpSend[] = {{ExecutionContext::Local, kMainWindow, 3}};
constexpr Grant kHttpReadBody[] = {{ExecutionContext::Local, kMainWindow, 4}};
constexpr Grant kHttpCancelBody[] = {{ExecutionContext::Local, kMainWindow, 5}};

// The grant arrays have static storage because each table entry holds only a span over one of
// them.
#define MAIN(name) GrantedCommand{name, kMainOnly}
#define MAIN_TWICE(name) GrantedCommand{name, kMainOnlyTwice}

// Sorted by name (checked by the table test).
constexpr GrantedCommand kGranted[] = {
    MAIN("plugin:app|bundle_type"),
    MAIN("plugin:app|framework_version"),
    MAIN("plugin:app|identifier"),
    MAIN("plugin:app|name"),
    MAIN("plugin:app|register_listener"),
    MAIN("plugin:app|remove_listener"),
    MAIN("plugin:app|supports_multiple_windows"),
    MAIN("plugin:app|version"),
    MAIN("plugin:deep-link|get_current"),
    MAIN("plugin:event|emit"),
    MAIN("plugin:event|emit_to"),
    MAIN("plugin:event|listen"),
    MAIN("plugin:event|unlisten"),
    GrantedCommand{"plugin:http|fetch", kHttpStart},
    GrantedCommand{"plugin:http|fetch_cancel", kHttpCancel},
    GrantedCommand{"plugin:http|fetch_cancel_body", kHttpCancelBody},
    GrantedCommand{"plugin:http|fetch_read_body", kHttpReadBody},
    GrantedCommand{"plugin:http|fetch_send", kHttpSend},
    MAIN("plugin:image|from_bytes"),
    MAIN("plugin:image|from_path"),
    MAIN("plugin:image|new"),
    MAIN("plugin:image|rgba"),
    MAIN("plugin:image|size"),
    MAIN("plugin:log|log"),
    MAIN("plugin:menu|append"),
    MAIN("plugin:menu|create_default"),
    MAIN("plugin:menu|get"),
    MAIN("plugin:menu|insert"),
    MAIN("plugin:menu|is_checked"),
    MAIN("plugin:menu|is_enabled"),
    MAIN("plugin:menu|items"),
    MAIN("plugin:menu|new"),
    MAIN("plugin:menu|popup"),
    MAIN("plugin:menu|prepend"),
    MAIN("plugin:menu|remove"),
    MAIN("plugin:menu|remove_at"),
    MAIN("plugin:menu|set_accelerator"),
    MAIN("plugin:menu|set_as_app_menu"),
    MAIN("plugin:menu|set_as_help_menu"),
    MAIN("plugin:menu|set_as_window_menu"),
    MAIN("plugin:menu|set_as_windows_menu"),
    MAIN("plugin:menu|set_checked"),
    MAIN("plugin:menu|set_enabled"),
    MAIN("plugin:menu|set_icon"),
    MAIN("plugin:menu|set_text"),
    MAIN("plugin:menu|text"),
    MAIN("plugin:opener|open_url"),
    MAIN("plugin:opener|reveal_item_in_dir"),
    MAIN("plugin:os|arch"),
    MAIN("plugin:os|exe_extension"),
    MAIN("plugin:os|family"),
    MAIN("plugin:os|hostname"),
    MAIN("plugin:os|locale"),
    MAIN("plugin:os|os_type"),
    MAIN("plugin:os|platform"),
    MAIN("plugin:os|version"),
    MAIN("plugin:path|basename"),
    MAIN("plugin:path|dirname"),
    MAIN("plugin:path|extname"),
    MAIN("plugin:path|is_absolute"),
    MAIN("plugin:path|join"),
    MAIN("plugin:path|normalize"),
    MAIN("plugin:path|resolve"),
    MAIN("plugin:path|resolve_directory"),
    MAIN("plugin:resources|close"),
    MAIN("plugin:tray|get_by_id"),
    MAIN("plugin:tray|new"),
    MAIN("plugin:tray|remove_by_id"),
    MAIN("plugin:tray|set_icon"),
    MAIN("plugin:tray|set_icon_as_template"),
    MAIN("plugin:tray|set_icon_with_as_template"),
    MAIN("plugin:tray|set_menu"),
    MAIN("plugin:tray|set_show_menu_on_left_click"),
    MAIN("plugin:tray|set_temp_dir_path"),
    MAIN("plugin:tray|set_title"),
    MAIN("plugin:tray|set_tooltip"),
    MAIN("plugin:tray|set_visible"),
    MAIN("plugin:webview|get_all_webviews"),
    MAIN("plugin:webview|internal_toggle_devtools"),
    MAIN("plugin:webview|webview_position"),
    MAIN("plugin:webview|webview_size"),
    MAIN("plugin:window|available_monitors"),
    MAIN("plugin:window|center"),
    MAIN("plugin:window|close"),
    MAIN_TWICE("plugin:window|current_monitor"),
    MAIN("plugin:window|cursor_position"),
    MAIN("plugin:window|get_all_windows"),
    MAIN("plugin:window|inner_position"),
    MAIN("plugin:window|inner_size"),
    MAIN("plugin:window|is_always_on_top"),
    MAIN("plugin:window|is_closable"),
    MAIN("plugin:window|is_decorated"),
    MAIN("plugin:window|is_enabled"),
    MAIN("plugin:window|is_focused"),
    MAIN_TWICE("plugin:window|is_fullscreen"),
    MAIN("plugin:window|is_maximizable"),
    MAIN_TWICE("plugin:window|is_maximized"),
    MAIN("plugin:window|is_minimizable"),
    MAIN("plugin:window|is_minimized"),
    MAIN("plugin:window|is_resizable"),
    MAIN("plugin:window|is_visible"),
    MAIN("plugin:window|maximize"),
    MAIN("plugin:window|minimize"),
    MAIN("plugin:window|monitor_from_point"),
    MAIN("plugin:window|outer_position"),
    MAIN("plugin:window|outer_size"),
    MAIN("plugin:window|primary_monitor"),
    MAIN("plugin:window|scale_factor"),
    MAIN("plugin:window|set_fullscreen"),
    MAIN("plugin:window|set_max_size"),
    MAIN("plugin:window|set_min_size"),
    MAIN("plugin:window|set_size"),
    MAIN("plugin:window|set_theme"),
    MAIN("plugin:window|start_dragging"),
    MAIN("plugin:window|start_resize_dragging"),
    MAIN("plugin:window|theme"),
    MAIN("plugin:window|title"),
    MAIN("plugin:window|toggle_maximize"),
    MAIN("plugin:window|unmaximize"),
};

#undef MAIN
#undef MAIN_TWICE

// Any HTTPS address, and plain HTTP to the local machine by name or address, on any
// port and path. Matched against the URL with its port written out.
constexpr ScopeEntry kHttpAllow[] = {{"https://**"}, {"http://localhost:*"}, {"http://127.0.0.1:*"}};
// The empty second list means there are no deny entries.
constexpr Scope kHttpScope{kHttpAllow, {}};
constexpr NumberedScope kCommandScopes[] = {
    {1, kHttpScope}, {2, kHttpScope}, {3, kHttpScope}, {4, kHttpScope}, {5, kHttpScope}};

constexpr ScopeEntry kOpenerAllow[] = {{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}};
// Keyed by facility, so it also covers opener commands whose grant has scope number 0.
constexpr FacilityScope kFacilityScopes[] = {{"opener", Scope{kOpenerAllow, {}}}};

// '*' (and '**') any run of characters, '?' one character. Greedy with one
// backtrack point, so the work is at most |pattern| * |text|.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // `star` is the pattern position just after the last star, and `mark` is the text position where
  // that star's run currently ends.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      star = p;
      mark = t;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries. With "a*bc" on "abbc", the first
      // "b" matches but "c" fails on the second "b"; `mark` moves from 1 to 2 and the rest then
      // matches.
      p = star;
      t = ++mark;
    } else {
      // No star can absorb the mismatch: "main" against "main2" ends here.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up, so any pattern left over after trailing stars is an unmet requirement.
  return p == pattern.size();
}

// ASCII only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The text scopes match against: "scheme://host:port/path?query" from the parsed
// URL, the port written out (the scheme's default when it has none), user
// information left out; a URL without a host keeps its own text after the scheme.
std::optional<std::string> scoped_form(std::string_view url) {
  if (url.size() > kMaxScopedUrlBytes) return std::nullopt;
  auto parsed = boost::urls::parse_uri(url);
  // A text without a scheme, such as "example.com/a", does not parse as a URI and is refused.
  if (!parsed) return std::nullopt;
  const auto& u = *parsed;
  std::string scheme = lower(u.scheme());
  if (!u.has_authority()) return scheme + ":" + std::string(u.encoded_path());
  // Boost.URL 1.81 takes "http://127.0.0.1.example.com/" for the address 127.0.0.1
  // followed by the path ".example.com/": a path after an authority must start with
  // "/", or the URL is not what it seems. Host and port are read from the
  // authority's own text.
  if (!u.encoded_path().empty() && !u.encoded_path().starts_with("/")) return std::nullopt;
  std::string_view authority = u.encoded_authority();
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host_text = authority, port_text;
  // An IPv6 address has colons of its own, so its brackets are handled before the search for a
  // port colon. "[::1]:8080" splits into "[::1]" and "8080".
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host_text = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      // Only a port may follow the closing bracket.
      if (authority[close + 1] != ':') return std::nullopt;
      port_text = authority.substr(close + 2);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host_text = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  }
  for (char c : port_text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string host = lower(host_text);
  if (host.empty()) return std::nullopt;
  std::string port(port_text);
  if (port.empty()) {
    if (scheme == "http") port = "80";
    if (scheme == "https") port = "443";
  }
  std::string out = scheme + "://" + host + (port.empty() ? "" : ":" + port);
  out += u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
  if (u.has_query()) out += "?" + std::string(u.encoded_query());
  return out;
}

}  // namespace

std::span<const GrantedCommand> granted_commands() { return kGranted; }
// `admitting_grant` consults this list first, so an entry here would override any grant.
std::span<const GrantedCommand> denied_commands() { return {}; }
std::span<const NumberedScope> command_scopes() { return kCommandScopes; }
std::span<const FacilityScope> facility_scopes() { return kFacilityScopes; }

const GrantedCommand* find_granted(std::string_view name) {
  // The binary search relies on kGranted being in ascending byte order; a misplaced entry may not
  // be found, and its command would then be refused.
  auto it = std::lower_bound(std::begin(kGranted), std::end(kGranted), name,
                             [](const GrantedCommand& c, std::string_view n) { return c.name < n; });
  // The search gives the first name not less than the wanted one, so equality must be checked:
  // "plugin:app|nam" lands on "plugin:app|name".
  return it != std::end(kGranted) && it->name == name ? &*it : nullptr;
}

// Null for an unknown number, 0 included; callers must test for 0 first if it is to mean no scope.
const Scope* find_command_scope(std::uint64_t number) {
  for (const auto& s : kCommandScopes) {
    if (s.number == number) return &s.scope;
  }
  return nullptr;
}

// Null means the facility has no scope of its own, which `scopes_allow` takes as no further
// restriction.
const Scope* find_facility_scope(std::string_view facility) {
  for (const auto& s : kFacilityScopes) {
    if (s.facility == facility) return &s.scope;
  }
  return nullptr;
}

std::string_view facility_of(std::string_view name) {
  if (!is_facility_command(name)) return {};
  name.remove_prefix(kFacilityPrefix.size());
  auto bar = name.find('|');
  // "plugin:opener" without a bar gives an empty name, which matches no facility scope.
  return bar == std::string_view::npos ? std::string_view{} : name.substr(0, bar);
}

bool label_matches(std::string_view pattern, std::string_view label) { return glob_matches(pattern, label); }

bool scope_allows(const Scope& scope, std::string_view url) {
  auto form = scoped_form(url);
  // A URL that cannot be put into the fixed form is refused even where the patterns are broad.
  if (!form) return false;
  auto hit = [&](const ScopeEntry& e) { return glob_matches(e.url, *form); };
  // A deny match outweighs any allow match, and an empty allow list refuses every URL.
  return std::any_of(scope.allow.begin(), scope.allow.end(), hit) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), hit);
}

const Grant* admitting_grant(std::string_view name, std::string_view window_label, bool local) {
  for (const auto& denied : denied_commands()) {
    if (denied.name == name) return nullptr;
  }
  const GrantedCommand* command = find_granted(name);
  if (!command) return nullptr;
  for (const auto& grant : command->grants) {
    // The first fitting grant wins and its scope number is the one applied, so order matters if a
    // command's grants ever differ in scope. A page that is not local fits none.
    if (grant.context == ExecutionContext::Local && local && label_matches(grant.window_pattern, window_label)) {
      return &grant;
    }
  }
  return nullptr;
}

}  // namespace framework
