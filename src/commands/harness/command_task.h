// How the harness commands run: each body is a coroutine on a strand of the
// runtime's io_context, and blocking steps (downloads, unpacking) go to the
// runtime's blocking pool while the coroutine waits without holding a thread.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/core/invoke.h"
#include "framework/core/runtime.h"

namespace commands::harness {

using CommandOutcome = base::Result<nlohmann::ordered_json, std::string>;
using CommandCoroutine = std::function<boost::asio::awaitable<CommandOutcome>()>;

// Runs the body and answers the call: the JSON result, or the error text as a JSON
// string. Whatever the body throws becomes its error.
void answer_with(boost::asio::io_context& io, framework::InvokeResolver resolver, CommandCoroutine body);

// Runs f on the blocking pool; none when f threw. Not a coroutine itself: g++ 12
// mishandles a closure taken by value into a coroutine frame.
template <typename F>
boost::asio::awaitable<std::optional<std::invoke_result_t<F>>> run_blocking(framework::Runtime& runtime, F f) {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
      [&runtime](auto handler, F work) {
        auto executor = asio::get_associated_executor(handler);
        runtime.spawn_blocking([handler = std::move(handler), work = std::move(work), executor]() mutable {
          std::optional<R> result;
          try {
            result.emplace(work());
          } catch (...) {
            // Reported to the caller as a failed task.
          }
          asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
        });
      },
      asio::use_awaitable, std::move(f));
}

}  // namespace commands::harness
