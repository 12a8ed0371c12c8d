/*
 * Decides with a non-blocking file lock whether this process is the first of its name, and carries
 * a later start's arguments to that first one as one JSON message per connection. acquire either
 * keeps the lock and leaves a bound, listening socket, or sends the message and returns null.
 * listen then starts the thread that runs serve, which reads a connection to its end, decodes it
 * and calls the handler there. stop wakes that thread through a pipe and joins it; the destructor
 * does so before it closes the descriptors the thread polls. Senders can connect and wait in the
 * backlog even before listen is called.
 */
#include "platform/single_instance/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// A second start may find the lock taken before the first one listens.
constexpr std::chrono::milliseconds kConnectPatience{5000};
// With 50 ms between tries and 5000 ms of patience, a sender makes about 100 attempts before it
// gives up.
constexpr std::chrono::milliseconds kConnectRetry{50};
constexpr int kReadTimeoutMs = 2000;
constexpr int kBacklog = 8;

// Reads errno, so it must run before another call can overwrite it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

base::Result<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string p = path.string();
  // The closing NUL must fit too, hence >=: with the 108 bytes Linux gives sun_path, a path of 107
  // bytes fits and one of 108 is refused.
  if (p.size() >= sizeof addr.sun_path) return base::Err(std::string("socket path too long: ") + p);
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return addr;
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a peer that has gone away into a false return; otherwise SIGPIPE would
    // end the process.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

base::Result<void, std::string> send_hand_over(const std::filesystem::path& path, const HandOver& h) {
  TRY_ASSIGN(auto addr, socket_address(path));
  auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return base::Err(errno_text("socket"));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // Success means the bytes were sent: the receiver gives no answer, and closing the socket
      // marks the end of the message.
      bool ok = write_all(fd, encode_hand_over(h));
      ::close(fd);
      if (!ok) return base::Err(std::string("the running instance did not take the hand-over"));
      return base::Ok();
    }
    // Taken before close, which may change errno.
    std::string failure = errno_text("connect");
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return base::Err(failure);
    std::this_thread::sleep_for(kConnectRetry);
  }
}

}  // namespace

base::Result<std::filesystem::path, std::string> user_runtime_dir() {
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d && *d && std::filesystem::path(d).is_absolute()) {
    return std::filesystem::path(d);
  }
  std::filesystem::path dir = "/tmp/vantrelo-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return base::Err(errno_text("mkdir"));
  struct stat st {};
  // lstat looks at a link itself and not at its target, so a link fails the S_ISDIR test.
  if (::lstat(dir.c_str(), &st) != 0) return base::Err(errno_text("stat"));
  // Someone else's folder (or a link) in /tmp must not be trusted with our socket.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return base::Err("unsafe runtime folder " + dir.string());
  }
  return dir;
}

std::string encode_hand_over(const HandOver& h) {
  nlohmann::ordered_json j;
  j["args"] = h.args;
  j["cwd"] = h.cwd;
  // Arguments and paths may hold invalid UTF-8; the replace handler substitutes it where the
  // default one would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Parses without exceptions: cut-off text yields a discarded value that fails is_object. One
// non-string argument rejects the whole message, a missing cwd stays empty, and out changes only
// on success.
bool decode_hand_over(const std::string& text, HandOver& out) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("args") || !j["args"].is_array()) return false;
  HandOver h;
  for (const auto& a : j["args"]) {
    if (!a.is_string()) return false;
    h.args.push_back(a.get<std::string>());
  }
  if (j.contains("cwd") && j["cwd"].is_string()) h.cwd = j["cwd"].get<std::string>();
  out = std::move(h);
  return true;
}

base::Result<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(const std::filesystem::path& dir,
                                                                                    const std::string& name,
                                                                                    const HandOver& hand_over) {
  auto lock_path = dir / (name + ".lock");
  auto socket_path = dir / (name + ".sock");
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) return base::Err(errno_text("open lock"));
  // The kernel drops the lock when its holder dies, so a crash leaves the lock file behind but not
  // the lock.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd);
    if (errno != EWOULDBLOCK) return base::Err(errno_text("flock"));
    TRY_VOID(send_hand_over(socket_path, hand_over));
    return std::unique_ptr<SingleInstance>();
  }
  // From here self owns the descriptors, so an early return below closes them through the
  // destructor and gives up the lock.
  std::unique_ptr<SingleInstance> self(new SingleInstance());
  self->lock_fd_ = lock_fd;
  self->socket_path_ = socket_path;
  // We hold the lock: a socket file left by a crashed instance is stale.
  ::unlink(socket_path.c_str());
  TRY_ASSIGN(auto addr, socket_address(socket_path));
  self->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (self->listen_fd_ < 0) return base::Err(errno_text("socket"));
  // Takes all rights of group and others off the socket file that bind creates. The mask is
  // process-wide, so it is put back at once.
  mode_t old = ::umask(077);
  int bound = ::bind(self->listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(self->listen_fd_, kBacklog) != 0) return base::Err(errno_text("bind"));
  if (::pipe2(self->wake_fds_, O_CLOEXEC) != 0) return base::Err(errno_text("pipe"));
  return self;
}

SingleInstance::~SingleInstance() {
  stop();
  // The socket file goes before the lock is released; the other way round, a new instance could
  // bind its own socket and then lose the file.
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  for (int fd : wake_fds_) {
    if (fd >= 0) ::close(fd);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void SingleInstance::listen(std::function<void(HandOver)> on_hand_over) {
  on_hand_over_ = std::move(on_hand_over);
  thread_ = std::thread([this] { serve(); });
}

void SingleInstance::stop() {
  if (!thread_.joinable()) return;
  char b = 1;
  (void)!::write(wake_fds_[1], &b, 1);
  // Waits for a running handler to return, so stop must not be called from the handler itself.
  thread_.join();
}

void SingleInstance::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the socket, so a stop wins over connections still waiting.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies the peer's uid, not the sender. A failed query counts as another user,
    // and the connection is closed unread.
    bool same_user = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
    std::string text;
    char buf[4096];
    // The text may pass the limit by at most one buffer, which tells an overlong message from one
    // of exactly the limit.
    while (same_user && text.size() <= kMaxHandOverBytes) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, kReadTimeoutMs) <= 0) break;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    HandOver h;
    if (same_user && text.size() <= kMaxHandOverBytes && decode_hand_over(text, h) && on_hand_over_) {
      try {
        on_hand_over_(std::move(h));
      } catch (...) {
        // A failing hand-over handler must not end the listener.
      }
    }
  }
}

}  // namespace platform
