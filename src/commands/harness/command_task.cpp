/*
 * Runs a command body as a coroutine on a strand of its own and answers the caller once with its
 * outcome. A std::exception from the body is turned into an error first, so it is rejected like an
 * error the body returned.
 */
#include "commands/harness/command_task.h"

#include <boost/asio/io_context.hpp>

namespace commands::harness {

void answer_with(boost::asio::io_context& io, framework::InvokeResolver resolver, CommandCoroutine body) {
  namespace asio = boost::asio;
  // The lambda's captures are const, so the resolver sits behind a pointer through which it can
  // still be moved from when answering.
  auto answer = std::make_shared<framework::InvokeResolver>(std::move(resolver));
  asio::co_spawn(
      asio::make_strand(io),
      [answer, body = std::move(body)]() -> asio::awaitable<void> {
        std::optional<CommandOutcome> outcome;
        try {
          outcome.emplace(co_await body());
        } catch (const std::exception& failure) {
          outcome.emplace(base::Err(std::string(failure.what())));
        }
        try {
          if (outcome->ok()) {
            std::move(*answer).resolve_json(outcome->value());
          } else {
            std::move(*answer).reject_text(outcome->error());
          }
        } catch (...) {
          // The caller's transport has gone: nobody waits for the answer.
        }
      },
      asio::detached);
}

}  // namespace commands::harness
