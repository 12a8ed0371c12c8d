// The provider proxy's reading of an upstream answer: the input is sent as the
// whole response of a loopback server to one proxied GET, so libcurl's framing
// and the proxy's head and body callbacks see it as they would from a provider.
//
// Properties: every event is one JSON object that serialises (header texts are
// UTF-8); the stream is one "status", then "chunk"s, then "done" on success and
// never "done" after a failure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/ai/forward_request.h"

namespace {

using nlohmann::ordered_json;

// How long the server waits on a client that stops talking; a sound run never waits.
constexpr int kSocketTimeoutSeconds = 5;

// A one-thread server on 127.0.0.1: reads a request head, writes the current
// response, ends its half and waits for the client's close.
class ResponseServer {
 public:
  ResponseServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  std::uint16_t port() const { return port_; }

  void set_response(std::string response) {
    std::lock_guard lock(mutex_);
    response_ = std::move(response);
  }

 private:
  void serve() {
    for (;;) {
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      timeval timeout{kSocketTimeoutSeconds, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        auto n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      std::string response;
      {
        std::lock_guard lock(mutex_);
        response = response_;
      }
      std::size_t sent = 0;
      while (sent < response.size()) {
        auto n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(client, SHUT_WR);
      while (::read(client, buffer, sizeof buffer) > 0) {
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::string response_;
};

class RecordingSink : public commands::ai::EventSink {
 public:
  bool send(const ordered_json& event) override {
    (void)event.dump();  // throws on a text that is not UTF-8
    if (!event.is_object() || !event.contains("type")) std::abort();
    types.push_back(event["type"].get<std::string>());
    return true;
  }
  std::vector<std::string> types;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ResponseServer server;
  server.set_response(std::string(reinterpret_cast<const char*>(data), size));
  commands::ai::PreparedRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/messages";
  request.method = "GET";
  request.direct = true;
  RecordingSink sink;
  auto outcome = commands::ai::forward_request(request, sink, nullptr);
  const auto& types = sink.types;
  std::size_t statuses = 0, dones = 0;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (types[i] == "status") {
      if (i != 0) std::abort();
      ++statuses;
    } else if (types[i] == "done") {
      if (i + 1 != types.size()) std::abort();
      ++dones;
    } else if (types[i] != "chunk" || i == 0) {
      std::abort();
    }
  }
  if (outcome.ok() ? statuses != 1 || dones != 1 : dones != 0) std::abort();
  return 0;
}
