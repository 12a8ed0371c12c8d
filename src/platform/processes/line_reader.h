// LineReader: reads a child's output stream one line at a time.
//
// Lines end at "\n"; a "\r" just before it is dropped; a last line without "\n" is
// still a line. Reads go through an 8 KiB buffer. A line longer than kMaxLineBytes
// comes out in pieces of at most that size, so a child that never writes a line break
// cannot make us hold its whole output; a piece never ends inside a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace platform {

inline constexpr std::size_t kLineReadBufferBytes = 8 * 1024;
inline constexpr std::size_t kMaxLineBytes = 1024 * 1024;

struct LineRead {
  enum class Kind { kLine, kEnd, kError };
  Kind kind = Kind::kEnd;
  std::string text;  // the line, or the error's description
};

class LineReader {
 public:
  explicit LineReader(boost::asio::posix::stream_descriptor& stream) : stream_(stream) {}

  // The next line; kEnd once the stream has ended (every later call too).
  boost::asio::awaitable<LineRead> next();

 private:
  boost::asio::posix::stream_descriptor& stream_;
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of pending_ known to hold no "\n"
  bool ended_ = false;
};

}  // namespace platform
