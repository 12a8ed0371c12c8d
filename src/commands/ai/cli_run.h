// One-shot runs of the installed agent programs as command-line back-ends, and the
// check whether a kind is installed.
//
// A run's child gets its standard input written while both outputs are read, so a
// program that answers before it has read all of its input cannot deadlock the run.
// A cancel, a refused event or a failed write kills the child's whole process group
// through its handle and reaps it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/ai/ai_state.h"
#include "commands/agent_runs/line_events.h"
#include "commands/harness/harness_kind.h"
#include "commands/harness/harness_state.h"

namespace commands::ai {

// "claude" or "codex", case-sensitive; else "unknown cli kind: {}".
base::Result<harness::HarnessKind, std::string> parse_cli_kind(std::string_view text);

struct CliRun {
  harness::HarnessKind kind = harness::HarnessKind::Claude;
  std::optional<std::filesystem::path> account_folder;
  std::vector<std::string> args;
  std::optional<std::string> stdin_text;
  std::optional<std::map<std::string, std::string>> env;
  std::shared_ptr<CancelSignal> cancel;  // none without a cancel id
  agent_runs::ChannelRoom room;                      // the output waits while the channel is full
};

// The part of spawn_ai_cli after its arguments were accepted: every outcome is sent
// on the channel (lines, then one exit; or one error).
boost::asio::awaitable<void> run_ai_cli(std::shared_ptr<harness::HarnessState> harness, CliRun run,
                                        agent_runs::EventSink events);

// The arguments of a run: the caller's, then for codex the overrides of its config.
std::vector<std::string> cli_arguments(harness::HarnessKind kind, std::vector<std::string> args,
                                       const std::optional<std::filesystem::path>& account_folder);

// The reader of one output stream of a run.
boost::asio::awaitable<bool> pump_cli_output(platform::ChildProcess::Pipe& pipe, const agent_runs::EventSink& events,
                                             agent_runs::OutputStream which, const agent_runs::ChannelRoom& room = {});

// {"installed", "path", "loggedIn": null}; nothing is run.
nlohmann::ordered_json detect_ai_cli(const std::filesystem::path& harness_root, harness::HarnessKind kind);

}  // namespace commands::ai
