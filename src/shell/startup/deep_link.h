// Deep links: a start whose arguments are the program path and exactly one URL of a
// registered scheme carries a link for the interface.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

std::optional<std::string> deep_link_from_args(const std::vector<std::string>& args,
                                               const std::vector<std::string>& schemes);

}  // namespace shell
