#include "framework/gtk/byte_list_stream.h"

#include <gio/gunixinputstream.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "base/json/byte_list_text.h"

namespace framework::gtk {
namespace {

// Bytes per piece of text: a few hundred kilobytes of text at most in flight.
constexpr std::size_t kBytesPerPiece = std::size_t{64} << 10;

// False once the reader has gone.
bool send_all(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void write_byte_list(int fd, const Bytes& bytes) {
  base::json::ByteListText list;
  std::string text;
  list.open(text);
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerPiece) {
    list.append(text, std::span<const std::uint8_t>(bytes).subspan(at, std::min(kBytesPerPiece, bytes.size() - at)));
    if (!send_all(fd, text)) return;
    text.clear();
  }
  list.close(text);
  send_all(fd, text);
}

}  // namespace

GInputStream* byte_list_stream(Bytes bytes) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  try {
    std::thread([fd = ends[1], bytes = std::move(bytes)] {
      try {
        write_byte_list(fd, bytes);
      } catch (...) {
        // Out of memory for a piece: the page sees the text end early and fails its parse.
      }
      ::close(fd);
    }).detach();
  } catch (...) {
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  return g_unix_input_stream_new(ends[0], TRUE);
}

}  // namespace framework::gtk
