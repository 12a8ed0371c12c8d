/*
 * Runs a program with "--version" as a captured child and returns its trimmed output, or nullopt
 * when there is none to trust.
 */
#include "commands/harness/version_probe.h"

#include "base/text/unicode_space.h"
#include "base/text/utf8.h"
#include "commands/harness/harness_child.h"
#include "platform/processes/run_captured.h"

namespace commands::ai {

boost::asio::awaitable<std::optional<std::string>> probe_cli_version(std::string program, std::filesystem::path cwd,
                                                                    commands::harness::HarnessKind kind,
                                                                    std::shared_ptr<platform::ProcessGroups> groups) {
  auto options = commands::harness::harness_child(kind, program, {"--version"}, cwd, std::nullopt);
  auto run = co_await platform::run_captured(std::move(options), std::move(groups));
  // A failed start, a timeout and a non-zero exit all look the same to the caller.
  if (!run.ok() || run->status.code != 0) co_return std::nullopt;
  // Lossy conversion keeps the version when the output holds invalid bytes. `text` has to stay
  // alive while the trimmed part is copied out.
  auto text = base::text::lossy_utf8(run->out);
  auto trimmed = base::text::trim_white_space(text);
  if (trimmed.empty()) co_return std::nullopt;
  co_return std::string(trimmed);
}

}  // namespace commands::ai
