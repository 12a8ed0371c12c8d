// HttpAnswer and HeaderList: the server-neutral request headers and response that
// the request handlers work with, so they can be tested without sockets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace commands::mcp {

// Request headers in arrival order; names compare case-insensitively.
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(std::initializer_list<std::pair<std::string, std::string>> entries) : entries_(entries) {}
  void add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
  // The first value of the header, bytes as received.
  std::optional<std::string_view> first(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct HttpAnswer {
  unsigned status = 200;
  std::string body;
  bool json = false;        // Content-Type: application/json
  bool allow_post = false;  // allow: POST
};

HttpAnswer unauthorized();
HttpAnswer method_not_allowed();

}  // namespace commands::mcp
