// Reading a sign-in program's terminal output: the sign-in address (also inside a
// terminal link) and lines freed of escape sequences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace commands::harness {

// The longest prefix without Unicode white space, BEL or ESC.
std::string text_until_whitespace(std::string_view text);

// The sign-in address of one raw output line, if it holds one.
std::optional<std::string> extract_login_url(std::string_view line);

// The line without control sequences, operating-system commands, other escapes
// and BEL.
std::string strip_ansi(std::string_view line);

}  // namespace commands::harness
