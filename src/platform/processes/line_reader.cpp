#include "platform/processes/line_reader.h"

#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform {

namespace asio = boost::asio;

namespace {

std::string take_line(std::string& pending, std::size_t length, std::size_t consumed) {
  std::string line = pending.substr(0, length);
  pending.erase(0, consumed);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

asio::awaitable<LineRead> LineReader::next() {
  std::vector<char> buffer(kLineReadBufferBytes);
  for (;;) {
    auto newline = pending_.find('\n', scanned_);
    if (newline != std::string::npos && newline <= kMaxLineBytes) {
      scanned_ = 0;
      co_return LineRead{LineRead::Kind::kLine, take_line(pending_, newline, newline + 1)};
    }
    scanned_ = newline == std::string::npos ? pending_.size() : 0;
    if (pending_.size() >= kMaxLineBytes) {
      scanned_ = 0;
      std::string piece = pending_.substr(0, kMaxLineBytes);
      pending_.erase(0, kMaxLineBytes);
      co_return LineRead{LineRead::Kind::kLine, std::move(piece)};
    }
    if (ended_) {
      if (pending_.empty()) co_return LineRead{};
      scanned_ = 0;
      co_return LineRead{LineRead::Kind::kLine, take_line(pending_, pending_.size(), pending_.size())};
    }
    if (!stream_.is_open()) {
      ended_ = true;
      continue;
    }
    auto [error, n] = co_await stream_.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    pending_.append(buffer.data(), n);
    if (error == asio::error::eof) {
      ended_ = true;
    } else if (error) {
      ended_ = true;
      pending_.clear();
      co_return LineRead{LineRead::Kind::kError, error.message()};
    }
  }
}

}  // namespace platform
