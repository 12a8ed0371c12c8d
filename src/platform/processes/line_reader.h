// LineReader: reads a child's output stream one line at a time.
//
// Lines end at "\n"; a "\r" just before it is dropped; a last line without "\n" is
// still a line. Reads go through an 8 KiB buffer. A line is delivered whole up to the
// reader's bound (kMaxLineBytes unless given): agents write one JSON message a line, and
// a message split in pieces cannot be parsed. A longer line is not held: its bytes are
// counted and thrown away up to its end, and the reader reports the drop (kDropped) in
// its place, so a child that never writes a line break cannot make us hold its output.
#pragma once

#include <cstddef>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace platform {

inline constexpr std::size_t kLineReadBufferBytes = 8 * 1024;
// Large enough for any stream-JSON message an agent writes (a file read back whole, a
// screenshot in base64), small enough that a runaway stream cannot exhaust memory.
inline constexpr std::size_t kMaxLineBytes = 64u * 1024 * 1024;

struct LineRead {
  enum class Kind { kLine, kDropped, kEnd, kError };
  Kind kind = Kind::kEnd;
  std::string text;          // the line, or the error's description
  std::size_t dropped = 0;   // kDropped: the length of the line thrown away
};

class LineReader {
 public:
  explicit LineReader(boost::asio::posix::stream_descriptor& stream, std::size_t max_line_bytes = kMaxLineBytes)
      : stream_(stream), max_line_bytes_(max_line_bytes) {}

  // The next line; kEnd once the stream has ended (every later call too).
  boost::asio::awaitable<LineRead> next();

 private:
  boost::asio::posix::stream_descriptor& stream_;
  std::size_t max_line_bytes_;
  std::string pending_;
  std::size_t scanned_ = 0;   // bytes of pending_ known to hold no "\n"
  bool dropping_ = false;     // inside a line past the bound: its bytes are not kept
  std::size_t dropped_ = 0;   // bytes of that line thrown away so far
  bool ended_ = false;
};

}  // namespace platform
