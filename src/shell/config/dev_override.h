// The development channel's environment overrides of the backend settings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Reads an environment variable; none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_env(const char* name);

// In the channel exactly "dev", the variable's value trimmed of Unicode white space
// when it is set, valid UTF-8 and not blank; otherwise the configured text unchanged.
std::string dev_override(std::string_view channel, const char* variable, const std::string& configured,
                         const EnvLookup& env = process_env);

// `text` without leading and trailing Unicode white space; none when `text` is not
// valid UTF-8.
std::optional<std::string> trim_unicode_whitespace(std::string_view text);

}  // namespace shell
