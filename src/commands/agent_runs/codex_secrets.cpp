#include "commands/agent_runs/codex_secrets.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace commands::agent_runs {

namespace {

constexpr std::string_view kServerPrefix = "mcp_servers.";
constexpr std::string_view kBearerKey = "bearer_token";
constexpr std::string_view kHeadersKey = "http_headers";

bool is_override_flag(std::string_view arg) { return arg == "-c" || arg == "--config"; }

// A variable name from free text: ASCII letters and digits upper-cased, the rest "_".
std::string variable_part(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      out += '_';
    }
  }
  return out;
}

// A TOML basic string holding `text`.
std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A TOML key: bare when it may be, else quoted.
std::string toml_key(std::string_view key) {
  bool bare = !key.empty();
  for (char c : key) {
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
  }
  return bare ? std::string(key) : toml_string(key);
}

// The value of an override as codex reads it: TOML when it parses, else the text itself.
std::optional<toml::table> parsed_value(std::string_view value) {
  try {
    return toml::parse(fmt::format("v = {}", value));
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

std::optional<std::string> string_value(std::string_view value) {
  auto parsed = parsed_value(value);
  if (!parsed) return std::string(value);  // codex takes it as a literal string
  if (auto text = (*parsed)["v"].value<std::string>()) return *text;
  return std::nullopt;
}

// One override rewritten, with the variables it now names; none when it holds no secret.
std::optional<std::string> moved(std::string_view arg, platform::Environment& env) {
  if (!arg.starts_with(kServerPrefix)) return std::nullopt;
  const auto eq = arg.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = arg.substr(0, eq);
  const std::string_view value = arg.substr(eq + 1);
  const std::string_view rest = key.substr(kServerPrefix.size());
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view server = rest.substr(0, dot);
  const std::string_view field = rest.substr(dot + 1);
  const std::string prefix = fmt::format("{}{}_", kMovedSecretPrefix, variable_part(server));
  const std::string head = fmt::format("{}{}.", kServerPrefix, server);

  if (field == kBearerKey) {
    auto token = string_value(value);
    if (!token) return std::nullopt;
    const std::string variable = prefix + "BEARER_TOKEN";
    env.set(variable, *token);
    return fmt::format("{}bearer_token_env_var={}", head, toml_string(variable));
  }
  if (field.starts_with(kHeadersKey) && field.size() > kHeadersKey.size() + 1 && field[kHeadersKey.size()] == '.') {
    const std::string_view header = field.substr(kHeadersKey.size() + 1);
    auto text = string_value(value);
    if (!text) return std::nullopt;
    const std::string variable = prefix + "HEADER_" + variable_part(header);
    env.set(variable, *text);
    return fmt::format("{}env_http_headers.{}={}", head, header, toml_string(variable));
  }
  if (field == kHeadersKey) {
    auto parsed = parsed_value(value);
    const auto* headers = parsed ? (*parsed)["v"].as_table() : nullptr;
    if (!headers) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> moving;  // variable, value
    std::string names;
    for (const auto& [name, header_value] : *headers) {
      auto text = header_value.value<std::string>();
      if (!text) return std::nullopt;  // not a table of texts: codex will refuse it as it stands
      moving.emplace_back(prefix + "HEADER_" + variable_part(name.str()), *text);
      names += fmt::format("{}{} = {}", names.empty() ? "" : ", ", toml_key(name.str()), toml_string(moving.back().first));
    }
    for (const auto& [variable, text] : moving) env.set(variable, text);
    return fmt::format("{}env_http_headers={{ {} }}", head, names);
  }
  return std::nullopt;
}

}  // namespace

void move_codex_secrets_to_env(std::vector<std::string>& args, platform::Environment& env) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!is_override_flag(args[i - 1])) continue;
    if (auto rewritten = moved(args[i], env)) args[i] = std::move(*rewritten);
  }
}

}  // namespace commands::agent_runs
