// One command call as the transport delivers it, and the handle that answers it.
//
// The transport (the GTK web view's `ipc` scheme, the headless runner, tests) builds
// an InvokeMessage and an InvokeResolver per call. The resolver answers exactly once:
// it is move-only, answering consumes it, and one dropped unanswered rejects the call
// so that the page's promise never hangs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/io/anonymous_file.h"
#include "base/json/command_body.h"

namespace framework {

class Webview;

using Bytes = std::vector<std::uint8_t>;

// The payload: one JSON value (named arguments) or a raw byte string.
using InvokeBody = std::variant<nlohmann::ordered_json, Bytes>;

// Request headers; names compare case-insensitively, values are bytes.
class Headers {
 public:
  Headers() = default;
  void set(std::string name, std::string value);
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct InvokeMessage {
  std::shared_ptr<Webview> webview;
  std::string command;
  InvokeBody body = nlohmann::ordered_json::object();
  Headers headers;
  // The page that sent the call shows local content (the packed interface); set by
  // the transport. Facility commands are admitted only from local pages.
  bool local = false;
  // The long byte lists of a JSON body kept in files (base/json/command_body.h), which
  // live as long as the message; its values name them by index.
  std::vector<std::shared_ptr<const base::json::SpooledList>> spooled;

  bool is_raw() const { return std::holds_alternative<Bytes>(body); }
};

// The answer of a successful call: serialized JSON text, raw bytes, or raw bytes that
// are the whole of an open file (an archive too large to hold), which the transport
// sends as it reads them; or a byte list's JSON text, written as it is sent.
struct InvokeResponseBody {
  struct Json {
    std::string text;
  };
  struct File {
    std::shared_ptr<const base::io::AnonymousFile> file;
    std::uint64_t size = 0;
  };
  // JSON text too: the list of the numbers of `bytes` ("[0,17,255]"), which the
  // transport writes out as it is read instead of holding it as one text.
  struct ByteList {
    Bytes bytes;
  };
  std::variant<Json, Bytes, File, ByteList> value;
};

// Where a resolver's answer goes; implemented by each transport.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void resolve(InvokeResponseBody body) = 0;
  // `error_json` is the compact JSON text of the error value.
  virtual void reject(std::string error_json) = 0;
};

class InvokeResolver {
 public:
  explicit InvokeResolver(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
  InvokeResolver(InvokeResolver&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  InvokeResolver& operator=(InvokeResolver&& other) noexcept;
  InvokeResolver(const InvokeResolver&) = delete;
  InvokeResolver& operator=(const InvokeResolver&) = delete;
  ~InvokeResolver();

  void resolve(InvokeResponseBody body) &&;
  void resolve_json(const nlohmann::ordered_json& value) &&;
  void reject(std::string error_json) &&;
  void reject_text(std::string_view text) &&;  // rejects with the text as a JSON string

  bool answered() const { return sink_ == nullptr; }
  // Lets go without answering: only for a transport that answers the call itself.
  void release() { sink_.reset(); }

 private:
  std::shared_ptr<ReplySink> sink_;
};

// The text a call is rejected with when its resolver is dropped unanswered.
inline constexpr std::string_view kDroppedReplyText = "the command ended without an answer";

// Compact JSON in the command layer's form: no white space, invalid UTF-8 replaced,
// non-finite floats as null (nlohmann writes them as null).
std::string to_compact_json(const nlohmann::ordered_json& value);

}  // namespace framework
