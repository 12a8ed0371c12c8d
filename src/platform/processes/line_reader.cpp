#include "platform/processes/line_reader.h"

#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kMaxUtf8ContinuationBytes = 3;

// Where a piece of at most `limit` bytes may end: not inside a UTF-8 sequence, so that
// each piece stays text on its own. Only continuation bytes are stepped over (at most
// the three one sequence can hold), so bytes that are no UTF-8 at all cut at the limit.
std::size_t piece_end(const std::string& pending, std::size_t limit) {
  std::size_t end = limit;
  for (std::size_t back = 0; back < kMaxUtf8ContinuationBytes && end > 1; ++back) {
    if ((static_cast<unsigned char>(pending[end]) & 0xC0) != 0x80) return end;
    --end;
  }
  return (static_cast<unsigned char>(pending[end]) & 0xC0) == 0x80 ? limit : end;
}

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
    // A cut needs the bytes just past the limit, to see whether a sequence runs on; a
    // line end beyond the limit, or the stream's end, means they are all here.
    const bool all_here = newline != std::string::npos || ended_;
    if (pending_.size() > kMaxLineBytes + kMaxUtf8ContinuationBytes || (all_here && pending_.size() > kMaxLineBytes)) {
      scanned_ = 0;
      const std::size_t end = piece_end(pending_, kMaxLineBytes);
      std::string piece = pending_.substr(0, end);
      pending_.erase(0, end);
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
