// The version probe: the program run with "--version" for at most 15 seconds; its
// trimmed standard output when it exits with 0. A program that hangs is killed with
// its group and reaped.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "commands/harness/harness_kind.h"
#include "platform/processes/process_groups.h"

namespace commands::ai {

boost::asio::awaitable<std::optional<std::string>> probe_cli_version(std::string program,
                                                                    std::filesystem::path cwd,
                                                                    commands::harness::HarnessKind kind,
                                                                    std::shared_ptr<platform::ProcessGroups> groups);

}  // namespace commands::ai
