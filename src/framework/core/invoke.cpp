/*
 * Stores a call's headers and delivers its single answer. An `InvokeResolver` holds the sink until
 * it answers: the JSON and text forms funnel into `resolve` and `reject`, which take the sink out
 * before using it. Destroying an unanswered resolver, or assigning over it, rejects its call.
 */
#include "framework/core/invoke.h"

#include <strings.h>

namespace framework {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

void Headers::set(std::string name, std::string value) {
  for (auto& [n, v] : entries_) {
    if (iequals(n, name)) {
      // The entry keeps its place and the first spelling of its name.
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    // The view points into the entry, so a later `set` can invalidate it.
    if (iequals(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::string to_compact_json(const nlohmann::ordered_json& value) {
  // The default error handler would throw on invalid UTF-8; this one substitutes U+FFFD.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

InvokeResolver& InvokeResolver::operator=(InvokeResolver&& other) noexcept {
  if (this != &other) {
    if (sink_) {
      auto sink = std::exchange(sink_, nullptr);
      sink->reject(to_compact_json(std::string(kDroppedReplyText)));
    }
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

InvokeResolver::~InvokeResolver() {
  if (sink_) {
    try {
      sink_->reject(to_compact_json(std::string(kDroppedReplyText)));
    } catch (...) {
      // A destructor must not throw; the transport's own failure is all we could report.
    }
  }
}

void InvokeResolver::resolve(InvokeResponseBody body) && {
  // The member is null before the sink runs, so the destructor cannot answer again even if the
  // sink throws.
  if (auto sink = std::exchange(sink_, nullptr)) sink->resolve(std::move(body));
}

void InvokeResolver::resolve_json(const nlohmann::ordered_json& value) && {
  std::move(*this).resolve(InvokeResponseBody{InvokeResponseBody::Json{to_compact_json(value)}});
}

void InvokeResolver::reject(std::string error_json) && {
  if (auto sink = std::exchange(sink_, nullptr)) sink->reject(std::move(error_json));
}

void InvokeResolver::reject_text(std::string_view text) && {
  std::move(*this).reject(to_compact_json(std::string(text)));
}

}  // namespace framework
