// CallSink: where a tool-server session sends its tool-call events.
//
// In the program this is the interface's `onCall` callback channel; tests give a
// fake that records or answers the events. Kept as a tiny interface so the server
// knows nothing of the framework's channel type.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace commands::mcp {

class CallSink {
 public:
  virtual ~CallSink() = default;
  // Hands one event to the interface; false when it could not be written or delivered.
  // Called from the server's connection threads, so implementations must be thread-safe.
  virtual bool send(const nlohmann::ordered_json& event) = 0;
};

}  // namespace commands::mcp
