/*
 * Turns the chunks of a stream into lines, carrying unfinished text from one call to the next.
 * Each pass of next() first looks for an answer in the pending bytes and reads more only when
 * there is none. Calls must not overlap, because they share that state, and the stream must
 * outlive the reader.
 */
#include "platform/processes/line_reader.h"

#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform {

namespace asio = boost::asio;

namespace {

// For "ab\r\n" the length is 3 and 4 bytes are consumed: the line break is erased with the line,
// then the "\r" is taken off, leaving "ab".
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
    // Starting at scanned_ avoids searching a long unfinished line again from its beginning after
    // every read.
    const auto newline = pending_.find('\n', scanned_);
    if (dropping_) {
      // Only the end of the overlong line is looked for; nothing of it is kept.
      if (newline != std::string::npos || ended_) {
        const std::size_t rest = newline == std::string::npos ? pending_.size() : newline;
        const std::size_t length = dropped_ + rest;
        pending_.erase(0, newline == std::string::npos ? pending_.size() : newline + 1);
        scanned_ = 0;
        dropping_ = false;
        dropped_ = 0;
        co_return LineRead{LineRead::Kind::kDropped, {}, length};
      }
      dropped_ += pending_.size();
      pending_.clear();
      scanned_ = 0;
    } else if (newline != std::string::npos) {
      scanned_ = 0;
      // The "\r" before the "\n" is no part of the line's length.
      const std::size_t length = newline > 0 && pending_[newline - 1] == '\r' ? newline - 1 : newline;
      if (length > max_line_bytes_) {
        pending_.erase(0, newline + 1);
        co_return LineRead{LineRead::Kind::kDropped, {}, length};
      }
      co_return LineRead{LineRead::Kind::kLine, take_line(pending_, newline, newline + 1)};
    } else if (pending_.size() > max_line_bytes_ + 1) {
      // Past the bound (and a possible "\r"): the line is lost whatever follows.
      dropping_ = true;
      // With a bound of 10, 11 pending bytes may still be ten and a "\r", so dropping starts at
      // 12.
      dropped_ = pending_.size();
      pending_.clear();
      scanned_ = 0;
      continue;
    } else {
      scanned_ = pending_.size();
    }
    if (ended_) {
      if (pending_.empty()) co_return LineRead{};
      scanned_ = 0;
      // An unfinished last line of 11 bytes passes the check above with a bound of 10, and is
      // dropped here.
      if (pending_.size() > max_line_bytes_) {
        const std::size_t length = pending_.size();
        pending_.clear();
        co_return LineRead{LineRead::Kind::kDropped, {}, length};
      }
      co_return LineRead{LineRead::Kind::kLine, take_line(pending_, pending_.size(), pending_.size())};
    }
    if (!stream_.is_open()) {
      // A closed stream counts as ended; one more pass hands out what is still pending.
      ended_ = true;
      continue;
    }
    auto [error, n] = co_await stream_.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    pending_.append(buffer.data(), n);
    if (error == asio::error::eof) {
      ended_ = true;
    } else if (error) {
      ended_ = true;
      // The unfinished text is discarded, so it cannot follow the error as if it were a line.
      pending_.clear();
      co_return LineRead{LineRead::Kind::kError, error.message()};
    }
  }
}

}  // namespace platform
