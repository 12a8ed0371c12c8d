// What an exchange gives back: the final response's head, or why it ended without one
// or broke off after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as the response states it
  // The final response's header lines in order: names as sent, values without the
  // white space around them.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string effective_url;  // the address that answered, after any redirects

  // The first value of a header, its name matched without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpFailure {
  enum class Kind {
    kSetup,             // the client could not be set up or refused a setting
    kBadRequest,        // an unusable URL, scheme or argument
    kUnreachable,       // no name lookup or no connection
    kTimedOut,          // a time limit passed (connection, whole exchange, stall)
    kHeadTimedOut,      // head_timeout passed before the final head
    kIdleTimedOut,      // idle_timeout passed between two pieces of the body
    kSendFailed,        // the request could not be sent
    kTooManyRedirects,  // more redirects than allowed
    kTransfer,          // any other failure of the network or the protocol
    kHeadTooLarge,      // the heads passed max_head_bytes
    kBodyTooLarge,      // the stated length or the received body passed max_body_bytes
    kRefusedHead,       // on_head stopped the exchange
    kRefusedBody,       // on_body stopped the exchange
    kHandlerFailed,     // a handler threw; detail holds what it said
    kCancelled,         // the cancel token fired
  };
  Kind kind = Kind::kTransfer;
  std::string text;    // libcurl's text for the code the exchange ended with
  std::string detail;  // libcurl's detailed message, or text when it gave none
  std::optional<HttpHead> head;  // the final head, when it had arrived
  bool connected = false;        // whether a connection was made at all
  bool body_held = false;        // the body was held back for the receiver at the end
};

}  // namespace platform::http
